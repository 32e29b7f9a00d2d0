// Running kernel code under its signal guard, and the failure's text.
#pragma once

#include "sketch/KernelGuard.h"

#include <QString>

#include <Standard_Failure.hxx>

namespace tvk::io {

using sketch::guarded;
using sketch::logFailure;

// The failure's message for the user's error text; its type name when it has none.
QString failureText(const Standard_Failure& failure);

// The German text of the exception being handled: a standard exception by its
// message, a kernel failure as "Geometriefehler: …", anything else as
// "Unbekannter Fehler". Call it only inside a catch block; it is how a
// catch-all handler tells the user what failed.
QString currentFailureText();

}  // namespace tvk::io
