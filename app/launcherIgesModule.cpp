// The IGES module "tarvik-iges.so": the kernel's IGES reader and writer, with
// the libraries they bring, for the conversion program, which loads it only
// when a conversion meets an IGES file.
#include "app/launcherIges.h"

#include "io/IgesFormat.h"

extern "C" __attribute__((visibility("default"))) const tvk::io::IgesFormat* tarvikIgesFormat() {
  return &tvk::io::igesFormatEntries();
}
