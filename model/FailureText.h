// How a failure caught by a catch-all handler is told to the user.
#pragma once

#include "io/KernelGuard.h"

namespace tvk::model {

// The German text of the exception being handled (io::currentFailureText).
using io::currentFailureText;

}  // namespace tvk::model
