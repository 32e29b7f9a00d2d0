// Every import format through the import front end; the suffix is given when
// the target is built.
#include "fuzz/FuzzInput.h"

#include "io/Import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvk::fuzz::initOnce();
  const QString path =
      tvk::fuzz::asFile(tvk::fuzz::bytesOf(data, size), QStringLiteral("eingabe." TVK_FUZZ_SUFFIX));
  (void)tvk::io::importShapes(path);
  return 0;
}
