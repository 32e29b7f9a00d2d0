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

// "Auswertung fehlgeschlagen: why" in the colour of errors, escaped.
QString evaluationFailedText(const QString& why);

// Runs work under the kernel's guard; false with `failure` set to the red
// text when it threw.
template <class Work>
bool runGuarded(Work&& work, QString& failure) {
  try {
    io::guarded(std::forward<Work>(work));
    return true;
  } catch (const Standard_Failure& error) {
    failure = evaluationFailedText(io::failureText(error));
  } catch (const std::exception& error) {
    failure = evaluationFailedText(QString::fromLocal8Bit(error.what()));
  }
  return false;
}

}  // namespace tvk::app
