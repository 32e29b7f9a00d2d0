// Binary B-rep bytes as they arrive inside a shape blob.
#include "fuzz/FuzzInput.h"

#include "io/ShapeBlob.h"

#include <Standard_Failure.hxx>
#include <TopoDS_Shape.hxx>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvk::fuzz::initOnce();
  const QByteArray bytes = tvk::fuzz::bytesOf(data, size);
  try {
    (void)tvk::io::shapeFromBlob(QString::fromLatin1(qCompress(bytes).toBase64()));
  } catch (const Standard_Failure&) {
  }
  return 0;
}
