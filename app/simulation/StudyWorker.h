// A study run on a thread of its own. The worker touches nothing of the
// window: it reports through a relay object that lives on the GUI thread,
// and whoever listens connects to the relay with itself as context, so that
// a listener deleted during the run simply hears nothing more.
#pragma once

#include "sim/Records.h"
#include "sim/StudyRun.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace tvk::app {

// The engine's run as the panel calls it; tests put synthetic results in
// its place.
using StudyRunner =
    std::function<sim::Result(const sim::Study& study, const QString& folder,
                              const sim::ProgressFunction& progress, const std::atomic<bool>* cancel)>;
// tvk::sim::run, meshing the body itself.
StudyRunner engineRunner();

class RunRelay : public QObject {
  Q_OBJECT

 Q_SIGNALS:
  void progress(const QString& text);
  void finished(std::shared_ptr<sim::Result> result);
};

// One run: its relay (deleted once the thread has ended) and its cancel flag.
struct StudyRunHandle {
  QPointer<RunRelay> relay;
  std::shared_ptr<std::atomic<bool>> cancel;
};

// A new, empty folder for one run below "simulation" in the scratch folder,
// held by this process until the run's thread has ended. The folders of
// runs that have ended are removed first; those another running process
// holds stay. Empty, with the German reason in `error`, when there is no
// safe place for it.
QString newRunFolder(QString& error);

// Starts the run of `study` (already copied off the document) in `folder`.
// `connect` is called with the relay before the thread starts. What the
// runner throws becomes a failed result "Berechnung fehlgeschlagen: …".
StudyRunHandle startStudyRun(sim::Study study, const QString& folder, StudyRunner runner,
                             const std::function<void(RunRelay*)>& connect);

// Runs whose threads have not ended yet.
int studyRunsActive();

}  // namespace tvk::app
