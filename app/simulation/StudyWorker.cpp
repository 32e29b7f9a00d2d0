#include "app/simulation/StudyWorker.h"

#include "app/platform/Platform.h"

#include <OSD.hxx>
#include <Standard_Failure.hxx>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <exception>

namespace tvk::app {

namespace {

// Folders of runs whose threads still work, GUI thread only.
QSet<QString>& foldersInUse() {
  static QSet<QString> folders;
  return folders;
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
  if (!base.mkpath(QStringLiteral("."))) {
    error = QStringLiteral("Arbeitsordner „%1“ kann nicht angelegt werden").arg(base.absolutePath());
    return {};
  }
  for (const QFileInfo& entry : base.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    const QString path = entry.absoluteFilePath();
    if (foldersInUse().contains(path)) continue;
    if (entry.isDir() && !entry.isSymLink())
      QDir(path).removeRecursively();
    else
      QFile::remove(path);
  }
  QTemporaryDir run(base.absoluteFilePath(QStringLiteral("lauf-XXXXXX")));
  if (!run.isValid()) {
    error = QStringLiteral("Arbeitsordner „%1“ kann nicht angelegt werden").arg(base.absolutePath());
    return {};
  }
  run.setAutoRemove(false);
  return QFileInfo(run.path()).absoluteFilePath();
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
