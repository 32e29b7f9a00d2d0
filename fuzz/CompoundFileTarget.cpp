// OLE compound files: the open, every stream read, every stream decoded as a
// property set with its thumbnail, and the assembly scan of every stream.
#include "fuzz/FuzzInput.h"

#include "io/CompoundFile.h"
#include "io/SolidEdgeAssembly.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvk::fuzz::initOnce();
  tvk::io::CompoundFile file;
  if (!file.open(tvk::fuzz::bytesOf(data, size), nullptr)) return 0;
  (void)file.rootClassId();
  for (std::size_t i = 0; i < file.entries().size(); ++i) {
    const int entry = static_cast<int>(i);
    (void)file.findEntry(file.entryPath(entry));
    const QByteArray stream = file.stream(entry);
    QByteArray preview;
    (void)tvk::io::readPropertySet(stream, &preview);
    (void)tvk::io::scanAttachments(stream, QStringLiteral("/nirgends"));
  }
  return 0;
}
