// The source of the IGES entry points, kept apart from the entries
// themselves so that a program that loads them from a module links none of
// the kernel's IGES libraries.
#include "io/IgesFormat.h"

#include <atomic>

namespace tvk::io {

namespace {

std::atomic<IgesFormatSource> registeredSource{nullptr};

}  // namespace

void registerIgesFormat(IgesFormatSource source) {
  registeredSource.store(source);
}

const IgesFormat* igesFormat() {
  const IgesFormatSource source = registeredSource.load();
  return source ? source() : nullptr;
}

}  // namespace tvk::io
