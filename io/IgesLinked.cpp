// The IGES entry points linked into the program. A program that loads them
// from a module defines igesFormat itself, and this file stays out of it.
#include "io/IgesFormat.h"

namespace tvk::io {

const IgesFormat* igesFormat() {
  return &igesFormatEntries();
}

}  // namespace tvk::io
