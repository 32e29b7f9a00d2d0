// A sketch as the part file keeps it, read and solved.
#include "fuzz/FuzzInput.h"

#include "sketch/Sketch.h"
#include "sketch/SketchJson.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvk::fuzz::initOnce();
  const QJsonDocument json = QJsonDocument::fromJson(tvk::fuzz::bytesOf(data, size));
  if (!json.isObject()) return 0;
  tvk::sketch::Sketch sketch;
  tvk::sketch::sketchFromJson(sketch, json.object());
  (void)tvk::sketch::sketchToJson(sketch);
  return 0;
}
