#include "tests/model/GermanLocale.h"

#include "tests/support/TestSupport.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace tvk::test {

namespace {

bool setGerman() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
    if (std::setlocale(LC_ALL, name)) return std::strcmp(std::localeconv()->decimal_point, ",") == 0;
  return false;
}

// Machines without a generated German locale get one compiled into a scratch
// folder that glibc finds through LOCPATH.
bool compileGerman() {
  const QString folder = compiledGermanLocale();
  return !folder.isEmpty() && setenv("LOCPATH", folder.toLocal8Bit().constData(), 1) == 0;
}

}  // namespace

GermanLocale::GermanLocale() {
  if (const char* current = std::setlocale(LC_ALL, nullptr)) previous_ = current;
  active_ = setGerman() || (compileGerman() && setGerman());
}

GermanLocale::~GermanLocale() {
  std::setlocale(LC_ALL, previous_.empty() ? "C" : previous_.c_str());
}

}  // namespace tvk::test
