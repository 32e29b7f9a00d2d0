// A macro run on an empty document, with no files touched.
#include "fuzz/FuzzInput.h"

#include "model/Document.h"
#include "model/macro/Macro.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvk::fuzz::initOnce();
  tvk::model::Document document;
  tvk::model::MacroHost host;
  host.exportFile = [](const QString&, QString*) { return true; };
  host.save = [](const QString&, QString*) { return true; };
  host.open = [](const QString&, QString*) { return false; };
  host.log = [](const QString&) {};
  QString error;
  int line = 0;
  (void)tvk::model::runMacro(document, QString::fromUtf8(tvk::fuzz::bytesOf(data, size)), &host, &error,
                             &line);
  return 0;
}
