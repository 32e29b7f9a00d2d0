// What sheet output tests look at: a sink that keeps its calls, a DXF text
// read back as entities, a paint device that keeps the texts a painter draws,
// and the box of the pixels of one kind in an image.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "drawing/SheetSink.h"

namespace tvk::test {

struct RecordedLine {
  QPointF a, b;
  double width = 0;
};

struct RecordedText {
  QPointF at;
  double height = 0;
  QString text;
  int alignment = 0;
  bool bold = false;
  QColor colour;
};

struct RecordedImage {
  QRectF rect;
  QImage image;
};

// Each call goes to the vector of its kind, so order is kept among lines or among texts, but not
// between a line and a text.
class RecordingSink : public drawing::SheetSink {
 public:
  void line(QPointF a, QPointF b, double width) override { lines.push_back({a, b, width}); }
  void polyline(const QPolygonF& points, double width) override { polylines.push_back({points, width}); }
  void circle(QPointF centre, double radius, double width) override {
    circles.push_back({centre, radius, width});
  }
  void polygon(const QPolygonF& points) override { polygons.push_back(points); }
  void text(QPointF at, double height, const QString& text, int alignment, bool bold,
            const QColor& textColour) override {
    texts.push_back({at, height, text, alignment, bold, textColour});
  }
  void image(const QRectF& rect, const QImage& image) override { images.push_back({rect, image}); }

  // The value text drawn right after the label text.
  QString valueOf(const QString& label) const {
    // The first matching label wins. Writing i + 1 < size() instead of i < size() - 1 keeps an
    // empty list from wrapping around, and a label that is the last text yields an empty string.
    for (std::size_t i = 0; i + 1 < texts.size(); ++i)
      if (texts[i].text == label) return texts[i + 1].text;
    return {};
  }

  struct Polyline {
    QPolygonF points;
    double width = 0;
  };
  struct Circle {
    QPointF centre;
    double radius = 0;
    double width = 0;
  };
  std::vector<RecordedLine> lines;
  std::vector<Polyline> polylines;
  std::vector<Circle> circles;
  std::vector<QPolygonF> polygons;
  std::vector<RecordedText> texts;
  std::vector<RecordedImage> images;
};

// One entity of a DXF text; a POLYLINE takes its VERTEX entities along.
struct DxfEntity {
  QByteArray type;
  QByteArray layer;
  // Filled only for a POLYLINE, one point per VERTEX; other entities keep their coordinates in
  // values.
  std::vector<QPointF> vertices;
  // A multimap, because a group code may occur several times in one entity. The lookups below suit
  // codes that occur once, since find does not promise which of several equal keys it returns.
  std::multimap<int, QByteArray> values;

  // A missing code gives NaN, which equals nothing, so a comparison in a test fails instead of
  // passing by chance against 0.
  double number(int code) const {
    const auto it = values.find(code);
    return it == values.end() ? std::nan("") : it->second.toDouble();
  }
  QByteArray text() const {
    const auto it = values.find(1);
    return it == values.end() ? QByteArray() : it->second;
  }
};

// Reads group-code pairs the way a DXF reader does: code line, value line.
inline std::vector<DxfEntity> dxfEntities(const QByteArray& dxf) {
  const QList<QByteArray> lines = dxf.split('\n');
  std::vector<DxfEntity> entities;
  bool inPolyline = false;
  // Line i is the code and line i + 1 its value. The empty piece after a final line feed has no
  // partner and is left out: "0\nEOF\n" splits into three pieces and gives one pair.
  for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
    bool ok = false;
    // Only the code is trimmed. Values are compared as they stand, so the names below match only
    // in a text with plain line feeds.
    const int code = lines[i].trimmed().toInt(&ok);
    if (!ok) {
      // After one bad code the pairing can no longer be relied on, so reading stops here. The test
      // is marked as failed, and the caller still gets the entities read so far.
      ADD_FAILURE() << "not a group code: " << lines[i].constData();
      return entities;
    }
    const QByteArray& value = lines[i + 1];
    if (code == 0) {
      // inPolyline is set only when a POLYLINE has just been appended, so back() exists and is
      // that polyline. A VERTEX outside a polyline falls through and becomes an entity of its own.
      if (value == "VERTEX" && inPolyline) {
        entities.back().vertices.push_back({});
        continue;
      }
      if (value == "SEQEND") {
        inPolyline = false;
        continue;
      }
      // Any other type also ends an open polyline, even without a SEQEND.
      inPolyline = value == "POLYLINE";
      if (value == "SECTION" || value == "ENDSEC" || value == "EOF" || value == "TABLE" ||
          value == "ENDTAB" || value == "LAYER" || value == "LTYPE")
        continue;
      entities.push_back({value, {}, {}, {}});
      continue;
    }
    // Codes before the first entity, such as a section's name, have no owner and are dropped.
    if (entities.empty()) continue;
    DxfEntity& e = entities.back();
    // From the first VERTEX on, codes belong to the newest vertex: 10 sets x, 20 sets y, the rest
    // is dropped. This keeps vertex coordinates and layers from mixing with the polyline's own
    // values, which come before it.
    if (inPolyline && !e.vertices.empty()) {
      if (code == 10) e.vertices.back().setX(value.toDouble());
      if (code == 20) e.vertices.back().setY(value.toDouble());
      continue;
    }
    if (code == 8) e.layer = value;
    e.values.insert({code, value});
  }
  return entities;
}

struct RecordedPaintText {
  QString text;
  int pixelSize = 0;
  int weight = 0;
  QString family;
  QPointF at;
};

// Keeps the texts and the fonts a painter hands to the device.
class RecordingEngine : public QPaintEngine {
 public:
  RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  // Must be true, or QPainter::begin fails and no text arrives.
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& state) override {
    // A font that is set counts even if nothing is drawn with it. One sized in points reports a
    // pixel size of -1, which max passes over.
    if (state.state() & QPaintEngine::DirtyFont)
      largestPixelSize = std::max(largestPixelSize, state.font().pixelSize());
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    texts.push_back({item.text(), item.font().pixelSize(), item.font().weight(), item.font().family(), p});
    largestPixelSize = std::max(largestPixelSize, item.font().pixelSize());
  }
  Type type() const override { return QPaintEngine::User; }

  std::vector<RecordedPaintText> texts;
  int largestPixelSize = 0;
};

class RecordingDevice : public QPaintDevice {
 public:
  // The engine is a member, so the device must outlive its painter. It is mutable because this
  // const method has to hand out a pointer to a non-const engine.
  QPaintEngine* paintEngine() const override { return &engine; }
  mutable RecordingEngine engine;

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
      case PdmHeight:
        return 4000;
      case PdmWidthMM:
      case PdmHeightMM:
        return 1000;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return 1 << 24;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        // Qt divides this metric by the same scale, so the ratio comes out as 1, in agreement with
        // the unscaled one above.
        return int(QPaintDevice::devicePixelRatioFScale());
      default:
        return 0;
    }
  }
};

// The smallest rectangle holding every pixel the predicate picks.
inline QRect inkRect(const QImage& image, const std::function<bool(QRgb)>& pick) {
  // Starts as a null rectangle, which a union ignores, and stays null if no pixel is picked.
  // Pixels (2,3) and (5,4) give x 2, y 3, width 4, height 2.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (pick(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

}  // namespace tvk::test
