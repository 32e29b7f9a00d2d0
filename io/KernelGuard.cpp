/*
 * Turns kernel failures and the exception currently being handled into error text for the user.
 */
#include "io/KernelGuard.h"

#include "io/GermanCauses.h"

#include <exception>

namespace tvk::io {

QString failureText(const Standard_Failure& failure) {
  return germanKernelCause(failure.DynamicType()->Name(), failure.GetMessageString());
}

QString currentFailureText() {
  try {
    // Rethrowing lets the handlers below sort the exception by type; with none being handled, this
    // ends in std::terminate.
    throw;
  } catch (const Standard_Failure& e) {
    return QStringLiteral("Geometriefehler: %1").arg(failureText(e));
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unbekannter Fehler");
  }
}

}  // namespace tvk::io
