// An archive, every entry read, and inner archives opened as the readers of
// packaged CAD files do.
#include "fuzz/FuzzInput.h"

#include "io/ZipReader.h"

namespace {

void readAll(const tvk::ZipReader& archive, int depth) {
  for (const tvk::ZipReader::Entry& entry : archive.entries) {
    const QByteArray bytes = archive.readEntry(entry, 1 << 24);
    tvk::ZipReader inner;
    if (depth < 3 && inner.openNested(archive, entry, 1 << 24)) readAll(inner, depth + 1);
    (void)bytes;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvk::fuzz::initOnce();
  tvk::ZipReader archive;
  if (archive.parse(tvk::fuzz::bytesOf(data, size))) readAll(archive, 0);
  return 0;
}
