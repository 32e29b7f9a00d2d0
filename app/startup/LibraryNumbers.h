// The numbers of the libraries inside the process.
#pragma once

#include <clocale>

namespace tvk::app {

// The application object sets the C library's locale from the environment, so
// its conversions (printf, strtod, sscanf) write and read a German decimal
// comma for users of a German locale. Tarvik's own code converts numbers
// without them; the libraries it loads (the geometry kernel, the graphics
// driver, the image codecs) are not all known to, and Qt advises the C
// locale's numbers for such libraries. Called right after the application
// object is made; everything else of the user's locale stays.
inline void keepLibraryNumbersInCLocale() {
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace tvk::app
