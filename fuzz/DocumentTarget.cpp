// A part or assembly file (the suffix is given when the target is built),
// loaded and recomputed.
#include "fuzz/FuzzInput.h"

#include "model/Document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvk::fuzz::initOnce();
  const QString path =
      tvk::fuzz::asFile(tvk::fuzz::bytesOf(data, size), QStringLiteral("eingabe." TVK_FUZZ_SUFFIX));
  tvk::model::Document document;
  QString message;
  if (document.loadDocument(path, &message)) (void)document.recompute();
  return 0;
}
