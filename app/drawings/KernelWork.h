// Kernel work of the drawing editor. The kernel may fail on any body (a
// signal, a failed algorithm, memory); the editor then draws what it can and
// the failure's text goes to the log, where a report of a blank view can be
// traced to its cause.
#pragma once

#include <QString>
#include <Standard_Failure.hxx>

#include <exception>
#include <optional>
#include <utility>

#include "io/KernelGuard.h"

namespace tvk::app {

// Writes "what: text" to the log; returns the text.
QString logDrawingFailure(const QString& what, const QString& text);

// Runs work under the kernel's guard: the failure's text when it failed
// (logged under what), nothing when it succeeded. Other exceptions (a
// cancelled wait) pass through.
template <class Work>
std::optional<QString> kernelFailure(const QString& what, Work&& work) {
  try {
    io::guarded(std::forward<Work>(work));
    return std::nullopt;
  } catch (const Standard_Failure& failure) {
    return logDrawingFailure(what, io::failureText(failure));
  } catch (const std::exception& error) {
    return logDrawingFailure(what, QString::fromLocal8Bit(error.what()));
  }
}

}  // namespace tvk::app
