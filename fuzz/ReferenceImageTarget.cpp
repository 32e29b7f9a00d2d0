// A sketch's reference picture: a picture file the user picks, and the Base64
// text stored with the sketch in a part file.
#include "fuzz/FuzzInput.h"

#include "app/sketcher/ReferenceImage.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvk::fuzz::initOnce();
  QByteArray bytes = tvk::fuzz::bytesOf(data, size);
  QBuffer file(&bytes);
  if (file.open(QIODevice::ReadOnly)) {
    QString error;
    (void)tvk::app::readReferenceImage(file, &error);
  }
  (void)tvk::app::decodeReferenceImage(QString::fromLatin1(bytes));
  return 0;
}
