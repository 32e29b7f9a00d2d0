// How the command-line steps wait and end: each waits on a single-shot timer
// of its fixed delay, with a window as context so that the timer dies with
// it, and a step that finishes the run ends the process at once with its
// status.
#pragma once

#include <QString>

#include <functional>

class QObject;

namespace tvk::app {

// Status of a run whose output could not be written.
inline constexpr int kOutputFailed = 3;

// Arms a single-shot timer of the delay with the context.
void afterStepDelay(int ms, const QObject* context, std::function<void()> work);

// Ends the process at once, as _exit: no window closes, no destructor runs,
// no setting is written back and nothing is asked. Returns only under a
// test's override.
void endCommandLineRun(int status);

// The line of a step whose writer answers with an empty text or the German
// reason: "<subject>: ok" and status 0, else "<subject>: <reason>" and the
// status of a failed output; then the end.
void endWithWriterAnswer(const QString& subject, const QString& error);

// The cause of a file the step could not write, for its "FEHLER – …" line:
// "„<path>“ konnte nicht geschrieben werden", with the reason where the
// system error code (taken right after the failure) or the folder tells one.
QString notWrittenReason(const QString& path, int error);

// Seams for tests: a factor on every step's delay (1: as given), and a taker
// of the status in place of the end of the process (empty: the process ends).
void setStepDelayFactor(double factor);
void setCommandLineEndOverride(std::function<void(int status)> take);

}  // namespace tvk::app
