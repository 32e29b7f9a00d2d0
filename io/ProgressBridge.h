// Lets the kernel's progress reporting drive a ProgressCallback.
#pragma once

#include "io/ImportResult.h"

#include <Standard_Handle.hxx>

#include <functional>

class Message_ProgressIndicator;

namespace tvk::io {

// An indicator that reports its position as a whole percentage with an empty
// text; it asks the kernel to stop when stop, if given, says so (called on the
// kernel's threads). The callbacks may be empty.
Handle(Message_ProgressIndicator) newProgressBridge(const ProgressCallback& progress,
                                                    const std::function<bool()>& stop = {});

}  // namespace tvk::io
