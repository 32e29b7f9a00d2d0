// Running kernel code under its signal guard. It lives in the lowest library
// so that the sketch geometry guards its kernel calls the same way as every
// layer above; the others reach it as io::guarded.
#pragma once

#include <Standard_ErrorHandler.hxx>

#include <utility>

namespace tvk::sketch {

// Runs f with the kernel's signal guard set in this very frame: a fault inside
// becomes a Standard_Failure thrown from here, which unwinds the caller's
// scopes (locks, scratch folders, documents) normally. A guard set further out
// would jump over them.
template <typename F>
decltype(auto) guarded(F&& f) {
  OCC_CATCH_SIGNALS
  return std::forward<F>(f)();
}

// For a catch-all handler whose caller goes on with a fallback (the faces
// unmerged, a body unhealed, a curve left out): writes `where` and the text of
// the exception being handled (the kernel's type and message) to the log,
// which the program keeps in its protocol file. Call it only inside a catch
// block.
void logFailure(const char* where);

}  // namespace tvk::sketch
