// Checking the numbers of a text exchange file before the kernel reads them: a
// number whose exponent lies beyond what a double holds becomes infinite in
// the kernel's parser, and geometry built on it sends the transfer into loops
// that never end (a line through an infinite point, trimmed).
#pragma once

#include <QString>

namespace tvk::io {

// Whether every number written with an exponent in the file (E or D, as STEP
// and IGES write them) is finite. True for a file that cannot be read; the
// reader reports that itself.
bool exponentsFinite(const QString& path);

}  // namespace tvk::io
