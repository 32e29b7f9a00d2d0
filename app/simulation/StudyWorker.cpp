#include "app/simulation/StudyWorker.h"

#include "app/platform/Platform.h"
#include "io/WriteFailure.h"

#include <OSD.hxx>
#include <Standard_Failure.hxx>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <map>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace tvk::app {

namespace {

// Folders of runs whose threads still work, GUI thread only.
QSet<QString>& foldersInUse() {
  static QSet<QString> folders;
  return folders;
}

// A run's folder belongs to its process while the run works: the process
// holds an exclusive lock on the folder itself, which the system lets go
// when the process ends in any way, a crash included. Another process's
// start then sees which folders it may clear away. GUI thread only.
#ifdef Q_OS_UNIX
std::map<QString, int>& heldFolders() {
  static std::map<QString, int> held;
  return held;
}

// The handle that locks the folder; -1 when another handle (of this or
// another process) holds it.
int lockFolder(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void unlock(int fd) {
  ::close(fd);
}

void keepLock(const QString& folder, int fd) {
  heldFolders()[folder] = fd;
}

void releaseFolder(const QString& folder) {
  const auto it = heldFolders().find(folder);
  if (it == heldFolders().end()) return;
  unlock(it->second);
  heldFolders().erase(it);
}

// Whether no running process holds the folder.
bool folderAbandoned(const QString& path) {
  const int fd = lockFolder(path);
  if (fd < 0) return false;
  unlock(fd);
  return true;
}
#else
// Without a lock that the system frees at a crash, only this process's own
// finished runs are known to be over.
int lockFolder(const QString&) {
  return 0;
}
void unlock(int) {}
void keepLock(const QString&, int) {}
void releaseFolder(const QString&) {}
bool folderAbandoned(const QString& path) {
  return QFileInfo(path).fileName().startsWith(QLatin1String("lauf-"));
}
#endif

// A new folder is locked before it gets the name other starts clear away;
// one left unnamed by a crash goes once it is an hour old.
const QString kNewPrefix = QStringLiteral(".neu-");
constexpr qint64 kUnnamedAgeMs = 3600 * 1000;

bool removable(const QFileInfo& entry) {
  const QString path = entry.absoluteFilePath();
  if (foldersInUse().contains(path)) return false;
  if (!entry.isDir() || entry.isSymLink()) return true;
  if (entry.fileName().startsWith(kNewPrefix) &&
      entry.lastModified().msecsTo(QDateTime::currentDateTime()) < kUnnamedAgeMs)
    return false;
  return folderAbandoned(path);
}

sim::Result failed(const QString& reason) {
  sim::Result r;
  r.ok = false;
  r.message = QStringLiteral("Berechnung fehlgeschlagen: %1").arg(reason);
  return r;
}

sim::Result guardedRun(const StudyRunner& runner, const sim::Study& study, const QString& folder,
                       const sim::ProgressFunction& progress, const std::atomic<bool>* cancel) {
  try {
    return runner(study, folder, progress, cancel);
  } catch (const Standard_Failure& e) {
    return failed(QString::fromUtf8(e.GetMessageString()));
  } catch (const std::exception& e) {
    return failed(QString::fromUtf8(e.what()));
  } catch (...) {
    return failed(QStringLiteral("unbekannter Fehler"));
  }
}

}  // namespace

StudyRunner engineRunner() {
  return [](const sim::Study& study, const QString& folder, const sim::ProgressFunction& progress,
            const std::atomic<bool>* cancel) { return sim::run(study, folder, progress, nullptr, cancel); };
}

QString newRunFolder(QString& error) {
  const QString scratch = platform::scratchFolder();
  // Removing below an empty or relative path would reach into whatever the
  // working directory happens to be.
  if (scratch.isEmpty() || QFileInfo(scratch).isRelative()) {
    error = QStringLiteral("Kein Ordner für Zwischendateien verfügbar");
    return {};
  }
  QDir base(QDir(scratch).absoluteFilePath(QStringLiteral("simulation")));
  // Said with its cause (a full disk, a missing permission), taken right
  // after the failing call.
  const auto unmade = [&](int cause, const QString& path) {
    error = QStringLiteral("Arbeitsordner „%1“ kann nicht angelegt werden").arg(base.absolutePath());
    if (const QString why = io::writeFailureCause(cause, path, 0); !why.isEmpty())
      error += QStringLiteral(": ") + why;
    return QString();
  };
  std::error_code made;
  std::filesystem::create_directories(QFile::encodeName(base.absolutePath()).toStdString(), made);
  if (made) return unmade(made.value(), base.absolutePath());
  for (const QFileInfo& entry : base.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    if (!removable(entry)) continue;
    if (entry.isDir() && !entry.isSymLink())
      QDir(entry.absoluteFilePath()).removeRecursively();
    else
      QFile::remove(entry.absoluteFilePath());
  }
  const QString pattern = base.absoluteFilePath(kNewPrefix + QStringLiteral("XXXXXX"));
  errno = 0;
  QTemporaryDir fresh(pattern);
  if (!fresh.isValid()) return unmade(errno, pattern);
  const QString unnamed = QFileInfo(fresh.path()).absoluteFilePath();
  const QString path =
      base.absoluteFilePath(QStringLiteral("lauf-") + QFileInfo(unnamed).fileName().mid(kNewPrefix.size()));
  // Renaming keeps the lock: it sits on the folder, not on its name.
  errno = 0;
  const int lock = lockFolder(unnamed);
  if (lock < 0 || !QDir().rename(unnamed, path)) {
    const int cause = errno;
    if (lock >= 0) unlock(lock);
    return unmade(cause, path);
  }
  fresh.setAutoRemove(false);
  keepLock(path, lock);
  return path;
}

StudyRunHandle startStudyRun(sim::Study study, const QString& folder, StudyRunner runner,
                             const std::function<void(RunRelay*)>& connect) {
  auto* relay = new RunRelay;
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  if (connect) connect(relay);
  foldersInUse().insert(folder);
  QThread* thread =
      QThread::create([relay, cancel, folder, study = std::move(study), runner = std::move(runner)] {
        OSD::SetSignal(OSD_SignalMode_SetUnhandled, false);
        const sim::ProgressFunction progress = [relay](const QString& text) { Q_EMIT relay->progress(text); };
        auto result =
            std::make_shared<sim::Result>(guardedRun(runner, study, folder, progress, cancel.get()));
        Q_EMIT relay->finished(std::move(result));
      });
  // The relay outlives every signal the thread emits: it goes only once
  // the thread has ended, on the GUI thread.
  QObject::connect(thread, &QThread::finished, relay, [relay, folder] {
    foldersInUse().remove(folder);
    releaseFolder(folder);
    relay->deleteLater();
  });
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
  return {relay, cancel};
}

int studyRunsActive() {
  return int(foldersInUse().size());
}

}  // namespace tvk::app
