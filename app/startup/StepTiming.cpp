/*
 * Keeps the delay factor and the end override for the whole process and routes the steps' waits
 * and ends through them. A step arms its work with afterStepDelay() and finishes through
 * endCommandLineRun(), directly or by endWithWriterAnswer(). Both settings are read at the moment
 * of use, so a new factor leaves timers already armed unchanged.
 */
#include "app/startup/StepTiming.h"
#include "app/startup/GraphicsMode.h"

#include "app/startup/Console.h"
#include "io/WriteFailure.h"

#include <QTimer>

#include <cmath>
#include <cstdio>

#include <unistd.h>

namespace tvk::app {

namespace {

double& delayFactor() {
  static double factor = 1;
  return factor;
}

std::function<void(int)>& endOverride() {
  static std::function<void(int)> take;
  return take;
}

}  // namespace

void afterStepDelay(int ms, const QObject* context, std::function<void()> work) {
  // With a factor of 0.01, a delay of 1500 ms becomes 15 ms.
  const int scaled = int(std::lround(ms * delayFactor()));
  QTimer::singleShot(scaled, context, std::move(work));
}

void endCommandLineRun(int status) {
  if (endOverride()) {
    endOverride()(status);
    return;
  }
  // An orderly end: the start mark of this process is settled on the way.
  endRunNow(status);
}

void endWithWriterAnswer(const QString& subject, const QString& error) {
  printError(subject + QStringLiteral(": ") + (error.isEmpty() ? QStringLiteral("ok") : error));
  endCommandLineRun(error.isEmpty() ? 0 : kOutputFailed);
}

QString notWrittenReason(const QString& path, int error) {
  const QString text = QStringLiteral("„%1“ konnte nicht geschrieben werden").arg(path);
  const QString cause = io::writeFailureCause(error, path, 0);
  return cause.isEmpty() ? text : text + QStringLiteral(": ") + cause;
}

void setStepDelayFactor(double factor) {
  // Zero or a negative factor restores the normal delays.
  delayFactor() = factor > 0 ? factor : 1;
}

void setCommandLineEndOverride(std::function<void(int)> take) {
  endOverride() = std::move(take);
}

}  // namespace tvk::app
