// The IGES entry points linked into the program. Only a program that
// registers them pulls this file, and with it the kernel's IGES libraries, in.
#include "io/IgesFormat.h"

namespace tvk::io {

void registerLinkedIgesFormat() {
  registerIgesFormat([]() -> const IgesFormat* { return &igesFormatEntries(); });
}

}  // namespace tvk::io
