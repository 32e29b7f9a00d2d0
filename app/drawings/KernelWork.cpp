/*
 * Logs a failure as a Qt warning and returns its text, so that kernelFailure can do both in one
 * statement.
 */
#include "app/drawings/KernelWork.h"

#include <QtGlobal>

namespace tvk::app {

QString logDrawingFailure(const QString& what, const QString& text) {
  qWarning("Tarvik: Zeichnung: %s: %s", qUtf8Printable(what), qUtf8Printable(text));
  return text;
}

}  // namespace tvk::app
