// Test programs read and write IGES files as the full program does: with the
// linked entry points registered before the first test. Linked as an object,
// it installs itself.
#include "io/IgesFormat.h"

namespace {

const bool registered = [] {
  tvk::io::registerLinkedIgesFormat();
  return true;
}();

}  // namespace
