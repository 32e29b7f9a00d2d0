#include "io/StagedOutput.h"

#include "io/OwnedTemporary.h"
#include "io/WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tvk::io {
namespace {

std::filesystem::path nativePath(const QString& path) {
#ifdef _WIN32
  return std::filesystem::path(path.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Replaces an existing file in one step (rename on POSIX, MoveFileEx with
// replacement on Windows); 0 or the system's error code.
int moveOver(const QString& from, const QString& to) {
  std::error_code failure;
  std::filesystem::rename(nativePath(from), nativePath(to), failure);
  return failure.value();
}

// One file of the scratch folder on its way to its target. A target on
// another file system (a companion's link may name one) cannot be renamed
// onto: its bytes go to a temporary beside it first.
struct Move {
  QString from;
  QString to;
  std::unique_ptr<AtomicFile> across;
};

#ifndef _WIN32
// The device of the folder a path is in; errno when it has none.
bool folderDevice(const QString& path, dev_t* device) {
  struct stat status {};
  if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &status) != 0) return false;
  *device = status.st_dev;
  return true;
}
#endif

QString copyAcross(Move& move) {
  move.across = std::make_unique<AtomicFile>(move.to);
  QString cause;
  QFile source(move.from);
  if (!source.open(QIODevice::ReadOnly)) return writeFailureCause(errno, move.from, 0);
  if (!move.across->open(&cause)) return cause;
  constexpr qint64 kChunk = qint64(1) << 20;
  while (!source.atEnd()) {
    const QByteArray bytes = source.read(kChunk);
    if (bytes.isEmpty() && source.error() != QFileDevice::NoError) return source.errorString();
    if (!move.across->write(bytes, &cause)) return cause;
  }
  return move.across->finish(&cause) ? QString() : cause;
}

// The rules every output target follows, for the main file and each
// companion alike; empty when the file at `from` may replace what `given`
// names, else why not. The file takes the permission bits of the one it replaces.
QString prepareMove(Move& move, const QString& given, const QString& scratch) {
  const OutputTarget target = outputTarget(given);
  if (const QString refusal = notAFileRefusal(target, given); !refusal.isEmpty()) return refusal;
  move.to = target.path;
  if (target.kind == OutputTarget::Kind::File) {
#ifdef _WIN32
    QFile::setPermissions(move.from, QFileInfo(target.path).permissions());
#else
    ::chmod(QFile::encodeName(move.from).constData(), mode_t(target.mode));
#endif
  }
#ifndef _WIN32
  dev_t here = 0, there = 0;
  if (!folderDevice(scratch + QStringLiteral("/."), &here) || !folderDevice(target.path, &there))
    return writeFailureCause(errno, target.path, 0);
  if (here != there) return copyAcross(move);
#else
  Q_UNUSED(scratch);
#endif
  return {};
}

}  // namespace

StagedOutput::StagedOutput(const QString& target, Naming naming)
    : given_(target), target_(outputTarget(target)) {
  refusal_ = notAFileRefusal(target_, target);
  if (!refusal_.isEmpty()) return;
  const QFileInfo info(target_.path);
  scratch_ =
      OwnedTemporary::create(OwnedTemporary::Kind::Folder, info.absolutePath(), info.fileName(), &error_);
  if (!scratch_) return;
  const QString name =
      naming == Naming::AsTarget ? info.fileName() : QStringLiteral("a.") + info.suffix().left(8);
  staged_ = QDir(scratch_->path()).filePath(name);
}

StagedOutput::~StagedOutput() = default;

bool StagedOutput::commit() {
  if (!ok() || !QFileInfo::exists(staged_)) return false;
  // A companion is named as the main file's target is, in its folder.
  const QString folder = target_.path.chopped(QFileInfo(target_.path).fileName().size());
  const QDir scratch(scratch_->path());
  const QString mainName = QFileInfo(staged_).fileName();
  // Every target is looked at before the first file moves: one refused
  // leaves all of them as they were.
  std::vector<Move> moves;
  for (const QString& name : scratch.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
    if (name == mainName) continue;
    moves.push_back({scratch.filePath(name), {}, nullptr});
    refusal_ = prepareMove(moves.back(), folder + name, scratch.path());
    if (!refusal_.isEmpty()) return false;
  }
  moves.push_back({staged_, {}, nullptr});
  refusal_ = prepareMove(moves.back(), given_, scratch.path());
  if (!refusal_.isEmpty()) return false;
  const TerminationHeld held;
  for (Move& move : moves) {
    if (move.across) {
      if (!move.across->commit(&refusal_, false)) return false;
    } else if (const int code = moveOver(move.from, move.to)) {
      refusal_ = writeFailureCause(code, move.to, QFileInfo(move.from).size());
      return false;
    }
  }
  return true;
}

}  // namespace tvk::io
