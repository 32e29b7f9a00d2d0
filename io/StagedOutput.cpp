#include "io/StagedOutput.h"

#include "io/OwnedTemporary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>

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
// replacement on Windows).
bool moveOver(const QString& from, const QString& to) {
  std::error_code failure;
  std::filesystem::rename(nativePath(from), nativePath(to), failure);
  return !failure;
}

}  // namespace

StagedOutput::StagedOutput(const QString& target) : target_(outputTarget(target)) {
  refusal_ = notAFileRefusal(target_, target);
  if (!refusal_.isEmpty()) return;
  const QFileInfo info(target_.path);
  scratch_ =
      OwnedTemporary::create(OwnedTemporary::Kind::Folder, info.absolutePath(), info.fileName(), &error_);
  if (scratch_) staged_ = QDir(scratch_->path()).filePath(info.fileName());
}

StagedOutput::~StagedOutput() = default;

bool StagedOutput::commit() {
  if (!ok() || !QFileInfo::exists(staged_)) return false;
  // The writers make new files; the one replaced keeps its permission bits.
  if (target_.kind == OutputTarget::Kind::File) {
#ifdef _WIN32
    QFile::setPermissions(staged_, QFileInfo(target_.path).permissions());
#else
    ::chmod(QFile::encodeName(staged_).constData(), mode_t(target_.mode));
#endif
  }
  const QDir targetDir = QFileInfo(target_.path).absoluteDir();
  const QString mainName = QFileInfo(target_.path).fileName();
  const QDir scratch(scratch_->path());
  const QStringList names = scratch.entryList(QDir::Files | QDir::Hidden);
  const TerminationHeld held;
  for (const QString& name : names) {
    if (name != mainName && !moveOver(scratch.filePath(name), targetDir.filePath(name))) return false;
  }
  return moveOver(staged_, target_.path);
}

}  // namespace tvk::io
