// Kernel work started from a panel or dialog of the analyses: a fault of the
// kernel or of the library ends as a red sentence in the result text instead
// of unwinding through the event loop.
#pragma once

#include "io/KernelGuard.h"

#include <Standard_Failure.hxx>

#include <QString>

#include <exception>
#include <utility>

namespace tvk::app {

// Plain text in the colour of errors, escaped.
QString errorHtml(const QString& text);

// "Auswertung fehlgeschlagen: why" as plain text, and in the colour of errors.
QString evaluationFailedReason(const QString& why);
QString evaluationFailedText(const QString& why);

// Runs work under the kernel's guard; false with `failure` set to the red
// text when it threw, and `reason` (when given) to the same words as plain
// text, for a line on a terminal.
template <class Work>
bool runGuarded(Work&& work, QString& failure, QString* reason = nullptr) {
  QString why;
  try {
    io::guarded(std::forward<Work>(work));
    return true;
  } catch (const Standard_Failure& error) {
    why = io::failureText(error);
  } catch (const std::exception& error) {
    why = QString::fromLocal8Bit(error.what());
  }
  failure = evaluationFailedText(why);
  if (reason) *reason = evaluationFailedReason(why);
  return false;
}

}  // namespace tvk::app
