// Tests build main windows as the program does: with every module of the
// window registered before the first one. Linked as an object, it installs
// itself.
#include "app/WindowModules.h"

namespace {

const bool registered = [] {
  tvk::app::registerWindowModules();
  return true;
}();

}  // namespace
