// Bodies pasted from the clipboard, where any program can put data under the
// program's format: the data read into an import feature and built, as a
// paste does before it commits.
#include "fuzz/FuzzInput.h"

#include "app/automation/ClipboardBodies.h"
#include "model/Document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvk::fuzz::initOnce();
  const std::optional<QJsonObject> params = tvk::app::pastedImportParams(tvk::fuzz::bytesOf(data, size));
  if (!params) return 0;
  tvk::model::Document document;
  document.addFeature(QStringLiteral("import"), *params, -1);
  (void)document.recompute();
  return 0;
}
