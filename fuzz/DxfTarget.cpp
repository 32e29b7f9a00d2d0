// A DXF drawing, read and put into a sketch.
#include "fuzz/FuzzInput.h"

#include "io/DxfDrawing.h"
#include "sketch/Sketch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvk::fuzz::initOnce();
  tvk::io::DxfDrawing drawing;
  QString error;
  if (tvk::io::readDxf(tvk::fuzz::bytesOf(data, size), &drawing, &error)) {
    tvk::sketch::Sketch sketch;
    drawing.addToSketch(sketch, 0, 0);
  }
  return 0;
}
