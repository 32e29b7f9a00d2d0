// Running kernel code under its signal guard, and the failure's text.
#pragma once

#include "sketch/KernelGuard.h"

#include <QString>

#include <Standard_Failure.hxx>

namespace tvk::io {

using sketch::guarded;

// The failure's message for the user's error text; its type name when it has none.
QString failureText(const Standard_Failure& failure);

}  // namespace tvk::io
