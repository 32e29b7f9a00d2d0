#include "io/StagedOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <signal.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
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

// Scratch folders are named after the process that writes through them, so
// that the folder of a process that was killed can be told from one in use.
const QString kPrefix = QStringLiteral(".tarvik-export-");

bool processRuns(qint64 pid) {
#if defined(Q_OS_UNIX)
  return pid > 0 && (kill(pid_t(pid), 0) == 0 || errno == EPERM);
#elif defined(Q_OS_WIN)
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
#else
  Q_UNUSED(pid);
  return true;
#endif
}

// Removes the scratch folders that killed exports left in the folder.
void removeStaleFolders(const QDir& folder) {
  const QStringList names =
      folder.entryList({kPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    bool numeric = false;
    const qint64 pid = name.mid(kPrefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&numeric);
    if (numeric && pid != QCoreApplication::applicationPid() && !processRuns(pid))
      QDir(folder.filePath(name)).removeRecursively();
  }
}

// The name pattern of a new scratch folder beside target, after the stale ones
// there are gone.
QString scratchTemplate(const QString& target) {
  const QDir folder = QFileInfo(target).absoluteDir();
  removeStaleFolders(folder);
  return folder.filePath(kPrefix + QString::number(QCoreApplication::applicationPid()) +
                         QStringLiteral("-XXXXXX"));
}

}  // namespace

StagedOutput::StagedOutput(const QString& target)
    : target_(QFileInfo(target).absoluteFilePath()), dir_(scratchTemplate(target_)) {
  if (dir_.isValid()) staged_ = QDir(dir_.path()).filePath(QFileInfo(target_).fileName());
}

bool StagedOutput::commit() {
  if (!ok() || !QFileInfo::exists(staged_)) return false;
  const QDir targetDir = QFileInfo(target_).absoluteDir();
  const QString mainName = QFileInfo(target_).fileName();
  const QStringList names = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
  for (const QString& name : names) {
    if (name != mainName && !moveOver(QDir(dir_.path()).filePath(name), targetDir.filePath(name)))
      return false;
  }
  return moveOver(staged_, target_);
}

}  // namespace tvk::io
