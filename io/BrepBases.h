// The kernel's text B-rep reader builds trimmed and offset curves, surfaces of
// extrusion and revolution and trimmed and offset surfaces on the basis it
// has just read, without looking whether it could read that basis. A basis of
// an unknown type or one whose construction fails thus becomes a null handle
// that the constructor reads through.
#pragma once

#include <istream>

namespace tvk::io {

// Walks the geometry tables of a text B-rep exactly as the kernel's reader
// will, from the stream's current position, and tells whether any such
// geometry would be built on a basis that cannot be read. Failures of the
// stream reach the caller as the stream's exceptions, as they would from the
// kernel. A stream that is no B-rep the kernel would read counts as sound: the
// reader refuses it by itself.
bool brepBasesReadable(std::istream& stream);

}  // namespace tvk::io
