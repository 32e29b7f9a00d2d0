#include "app/sketcher/SketchDragPicture.h"

#include "app/sketcher/SketchEditor.h"
#include "app/sketcher/SketchPaintItems.h"
#include "app/sketcher/SketchScreen.h"
#include "app/theme/Theme.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QRegion>

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace tvk::app {

namespace {

// Room around an item's geometry for its pen, glow, arrow heads and antialiasing.
constexpr double kCurveMargin = 8;      // the glow of a hovered curve is 7.9 px wide, with round caps
constexpr double kPointMargin = 8;      // a hovered point's radius is 4.5 px, its pen 1.4 px
constexpr double kDimensionMargin = 6;  // arrow heads are 6 px wide
// An arrow head is 8 px long: on a dimension line shorter than that it reaches
// past the line's far end.
constexpr double kDimensionLineMargin = 10;
constexpr double kGlyphMargin = 3;  // a glyph's picture has a pixel of margin, its box is rounded
constexpr int kAnyFontSize = 12;    // the label font is told apart by its family
// Where moved items cover more of the view than this, painting everything costs no more.
constexpr double kMovedShareLimit = 0.5;
// The picture is blended in tiles of this many logical pixels square, and only
// where it holds a pixel: blending a transparent one changes nothing.
constexpr int kTile = 16;

// Everything besides the items' own geometry that the picture shows; when
// any of it changes, the picture goes.
struct Setting {
  QSize size;
  double ratio = 1;
  QPainter::RenderHints hints;
  ScreenProjector projector;
  int displayMode = 0;
  int tool = 0;
  // Held, so that no later outline set can take its address and pass for it.
  std::shared_ptr<const SketchRegionOutlines> regions;
  std::uint64_t structure = 0;
  std::uint64_t theme = 0;
  std::set<int> selectedEntities;
  std::set<int> selectedConstraints;
  std::vector<int> picks;
  int hoverKind = HitNone;
  int hoverId = -1;
  std::set<int> unsatisfied;
  std::vector<bool> determined;
  QByteArray imageKey;
  qint64 image = 0;

  bool operator==(const Setting&) const = default;
};

// Per item, what its picture depends on: its geometry and, for labels, text and box.
struct Looks {
  std::vector<std::uint64_t> entities;
  std::vector<std::uint64_t> dimensions;
  std::vector<std::uint64_t> glyphs;

  bool sameCounts(const Looks& o) const {
    return entities.size() == o.entities.size() && dimensions.size() == o.dimensions.size() &&
           glyphs.size() == o.glyphs.size();
  }
};

void addRect(Fingerprint& f, const QRectF& r) {
  for (const double v : {r.x(), r.y(), r.width(), r.height()}) f.add(v);
}

// The ids and kinds of everything and how constraints refer to it: what
// decides colours, icons and labels apart from positions.
std::uint64_t structureOf(const sketch::Sketch& s) {
  Fingerprint f;
  f.add(static_cast<std::uint64_t>(s.entities.size()));
  for (const sketch::Entity& e : s.entities) {
    for (const std::int32_t v : {e.id, e.kind, e.point0, e.point1, e.point2, e.param0, e.param1}) f.add(v);
    f.add(e.construction);
    f.add(e.owned);
    f.add(e.closed);
    for (const std::int32_t p : e.splinePoints) f.add(p);
  }
  f.add(static_cast<std::uint64_t>(s.constraints.size()));
  for (const sketch::Constraint& c : s.constraints) {
    for (const std::int32_t v : {c.id, c.type, c.a, c.b, c.c}) f.add(v);
    f.add(c.driven);
    f.add(c.name);
    f.add(c.expression);
  }
  return f.value();
}

std::uint64_t themeOf() {
  const Theme& t = Theme::instance();
  Fingerprint f;
  for (const QColor* c : {&t.bg0, &t.bg1, &t.bg2, &t.lineBright, &t.text, &t.textDim, &t.textMute, &t.accent,
                          &t.accent3, &t.warning, &t.danger})
    f.add(static_cast<std::uint64_t>(c->rgba()));
  f.add(t.monoFont(kAnyFontSize).family().toStdString());
  return f.value();
}

// The size in the painter's own units: a widget measures in them, an image
// or a pixmap in device pixels.
QSize logicalSize(const QPaintDevice& device) {
  if (const auto* image = dynamic_cast<const QImage*>(&device))
    return image->deviceIndependentSize().toSize();
  if (const auto* pixmap = dynamic_cast<const QPixmap*>(&device))
    return pixmap->deviceIndependentSize().toSize();
  return {device.width(), device.height()};
}

Setting settingOf(const SketchEditor& editor, const QPainter& painter, const SketchScreenCache& screen) {
  const QPaintDevice& device = *painter.device();
  Setting s;
  s.size = logicalSize(device);
  s.ratio = device.devicePixelRatioF();
  s.hints = painter.renderHints();
  s.projector = screen.projector;
  s.displayMode = screen.displayMode;
  s.tool = editor.tool();
  s.regions = editor.paintedRegions();
  s.structure = structureOf(*editor.sketch());
  s.theme = themeOf();
  s.selectedEntities = editor.selectedEntities();
  s.selectedConstraints = editor.selectedConstraints();
  s.picks = editor.picks();
  s.hoverKind = editor.hover().kind;
  s.hoverId = editor.hover().id;
  s.unsatisfied = editor.unsatisfied();
  s.determined = editor.determined();
  s.imageKey = editor.imageKey();
  s.image = editor.imageCache().cacheKey();
  return s;
}

void addGeometry(Fingerprint& f, const sketch::Sketch& s, const EntityLookup& lookup, int entityId) {
  const sketch::Entity* e = lookup.find(entityId);
  if (!e) return;
  for (const std::int32_t i : sketch::entityParamIndices(*e, [&](int id) { return lookup.find(id); }))
    f.add(sketch::paramAt(s.params, i));
  f.add(sketch::paramAt(s.params, e->param0));
  f.add(sketch::paramAt(s.params, e->param1));
}

// The dimensions in sketch order, as the layout's labels are.
std::vector<const sketch::Constraint*> dimensionsOf(const sketch::Sketch& s) {
  std::vector<const sketch::Constraint*> out;
  for (const sketch::Constraint& c : s.constraints)
    if (sketch::isDimensional(c.type)) out.push_back(&c);
  return out;
}

Looks looksOf(const sketch::Sketch& s, const SketchScreenCache& screen,
              const std::vector<const sketch::Constraint*>& dimensions) {
  const EntityLookup& lookup = *screen.lookup;
  Looks looks;
  looks.entities.reserve(s.entities.size());
  for (const sketch::Entity& e : s.entities) {
    Fingerprint f;
    addGeometry(f, s, lookup, e.id);
    looks.entities.push_back(f.value());
  }
  for (size_t i = 0; i < dimensions.size() && i < screen.labels.size(); ++i) {
    const sketch::Constraint& c = *dimensions[i];
    const ScreenLabel& label = screen.labels[i];
    Fingerprint f;
    addRect(f, label.rect);
    f.add(static_cast<std::uint64_t>(qHash(label.text)));
    f.add(c.value);
    f.add(c.labelOffset.x);
    f.add(c.labelOffset.y);
    for (const int id : {c.a, c.b, c.c}) addGeometry(f, s, lookup, id);
    looks.dimensions.push_back(f.value());
  }
  for (const GlyphBox& box : screen.glyphs) {
    Fingerprint f;
    f.add(box.constraintId);
    addRect(f, box.rect);
    looks.glyphs.push_back(f.value());
  }
  return looks;
}

QRect widened(const QRectF& r, double margin) {
  return r.adjusted(-margin, -margin, margin, margin).toAlignedRect();
}

// Where each entity paints, by its index in the sketch's entity list.
std::vector<QRect> entityBounds(const sketch::Sketch& s, const SketchScreenCache& screen) {
  std::vector<QRect> out(s.entities.size());
  for (const ScreenCurve& curve : screen.curves)
    if (curve.index < out.size()) out[curve.index] = widened(curve.bounds, kCurveMargin);
  size_t point = 0;
  for (size_t i = 0; i < s.entities.size() && point < screen.points.size(); ++i)
    if (s.entities[i].kind == sketch::Point)
      out[i] = widened(QRectF(screen.points[point++].position, QSizeF()), kPointMargin);
  return out;
}

// Where a dimension paints: label box, extension and dimension lines, arcs and arrow heads.
QRect dimensionBounds(const SketchEditor& editor, const SketchScreenCache& screen,
                      const sketch::Constraint& c, const ScreenLabel& label) {
  std::vector<QLineF> segments;
  std::vector<QPolygonF> paths;
  editor.dimensionLines(c, meanAnchor(*screen.lookup, c) + c.labelOffset, &segments, &paths);
  QRect out = widened(label.rect, kDimensionMargin);
  for (size_t i = 0; i < segments.size(); ++i)
    out |= widened(QRectF(segments[i].p1(), segments[i].p2()).normalized(),
                   i + 1 == segments.size() ? kDimensionLineMargin : kDimensionMargin);
  for (const QPolygonF& path : paths) out |= widened(path.boundingRect(), kDimensionMargin);
  return out;
}

}  // namespace

struct SketchDragPicture {
  Setting setting;
  // As recorded when the picture was made (or, before, at the drag's first paint).
  Looks looks;
  // The items the picture leaves out: those that moved since the first paint.
  PaintItems left;
  // Where the pictured dimensions paint.
  std::vector<QRect> dimensionBounds;
  QImage image;
  // The tiles of the picture that hold a pixel that is not wholly transparent, in logical pixels.
  QRegion painted;
  bool used = false;
};

namespace {

// Marks the items whose look changed as left out; true when one was not before.
bool leaveOutMoved(const std::vector<std::uint64_t>& now, const std::vector<std::uint64_t>& pictured,
                   std::vector<bool>& left) {
  bool grown = false;
  for (size_t i = 0; i < now.size(); ++i)
    if (!left[i] && now[i] != pictured[i]) left[i] = grown = true;
  return grown;
}

std::vector<bool> inverted(const std::vector<bool>& v) {
  std::vector<bool> out(v.size());
  for (size_t i = 0; i < v.size(); ++i) out[i] = !v[i];
  return out;
}

// Whether any pixel in the rectangle (device pixels) is not wholly transparent:
// a premultiplied pixel is all zero then.
bool holdsPixel(const QImage& image, const QRect& device) {
  for (int y = device.top(); y <= device.bottom(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    for (int x = device.left(); x <= device.right(); ++x)
      if (row[x]) return true;
  }
  return false;
}

// The tiles of the picture that hold a pixel, joined along each row of tiles.
QRegion paintedTiles(const QImage& image, const QSize& size, double ratio) {
  const QRect deviceWhole = image.rect();
  QRegion out;
  for (int top = 0; top < size.height(); top += kTile) {
    int runStart = -1;
    const auto closeRun = [&](int end) {
      if (runStart >= 0) out += QRect(runStart, top, end - runStart, kTile);
      runStart = -1;
    };
    for (int left = 0; left < size.width(); left += kTile) {
      // Every device pixel the tile reaches into, also at a fractional ratio.
      const QRect device =
          QRectF(left * ratio, top * ratio, kTile * ratio, kTile * ratio).toAlignedRect() & deviceWhole;
      if (holdsPixel(image, device)) {
        if (runStart < 0) runStart = left;
      } else {
        closeRun(left);
      }
    }
    closeRun(size.width());
  }
  return out & QRect(QPoint(0, 0), size);
}

void makePicture(SketchEditor& editor, SketchDragPicture& held, const QPainter& target,
                 const SketchScreenCache& screen, const std::vector<const sketch::Constraint*>& dimensions) {
  const double ratio = held.setting.ratio;
  held.image = QImage(held.setting.size * ratio, QImage::Format_ARGB32_Premultiplied);
  held.image.setDevicePixelRatio(ratio);
  held.image.fill(Qt::transparent);
  const PaintItems kept{inverted(held.left.entities), inverted(held.left.dimensions),
                        inverted(held.left.glyphs)};
  QPainter painter(&held.image);
  painter.setRenderHints(painter.renderHints(), false);
  painter.setRenderHints(target.renderHints(), true);
  editor.paintImage(&painter);
  editor.paintSketchItems(&painter, &kept);
  editor.paintDimensionItems(&painter, &kept);
  editor.paintGlyphItems(&painter, &kept);
  painter.end();
  held.painted = paintedTiles(held.image, held.setting.size, ratio);
  held.dimensionBounds.assign(dimensions.size(), QRect());
  for (size_t i = 0; i < dimensions.size(); ++i)
    if (kept.dimensions[i])
      held.dimensionBounds[i] = dimensionBounds(editor, screen, *dimensions[i], screen.labels[i]);
}

// On a fractional pixel ratio the picture's pieces would not meet on whole
// device pixels; a painter that scales or fades would show the picture
// resampled, or faded as one.
bool takesPicture(const QPainter& painter) {
  const QPaintDevice* device = painter.device();
  return device && painter.worldTransform().isIdentity() && !painter.viewTransformEnabled() &&
         device->devicePixelRatioF() == std::round(device->devicePixelRatioF()) &&
         painter.compositionMode() == QPainter::CompositionMode_SourceOver && painter.opacity() == 1;
}

// The bounds of entities, dimensions and glyphs on screen now.
struct ItemBounds {
  const std::vector<QRect>& entities;
  const std::vector<QRect>& dimensions;
  const std::vector<QRect>& glyphs;
};

// Everything that reaches into the moved box, painted anew there in the
// usual order.
void paintMoved(SketchEditor& editor, QPainter* painter, const QRect& moved, const ItemBounds& bounds) {
  const auto reaching = [&moved](const std::vector<QRect>& rects) {
    std::vector<bool> out(rects.size());
    for (size_t i = 0; i < rects.size(); ++i) out[i] = moved.intersects(rects[i]);
    return out;
  };
  const PaintItems near{reaching(bounds.entities), reaching(bounds.dimensions), reaching(bounds.glyphs)};
  painter->save();
  painter->setClipRect(moved, Qt::IntersectClip);
  editor.paintImage(painter);
  editor.paintSketchItems(painter, &near);
  editor.paintDimensionItems(painter, &near);
  editor.paintGlyphItems(painter, &near);
  painter->restore();
}

}  // namespace

bool paintFromDragPicture(SketchEditor& editor, QPainter* painter) {
  std::shared_ptr<SketchDragPicture>& held = editor.dragPicture();
  if (held) held->used = false;
  const sketch::Sketch* s = editor.sketch();
  if (!editor.drag() || editor.rubberBand() || !s || !takesPicture(*painter)) {
    held.reset();
    return false;
  }
  SketchScreenCache* screen = currentScreen(editor);
  if (!screen) {
    held.reset();
    return false;
  }
  Setting setting = settingOf(editor, *painter, *screen);
  const std::vector<const sketch::Constraint*> dimensions = dimensionsOf(*s);
  Looks looks = looksOf(*s, *screen, dimensions);
  if (!held || !(held->setting == setting) || !held->looks.sameCounts(looks) ||
      looks.dimensions.size() != dimensions.size()) {
    // This paint shows everything; the next one, what moved since.
    held = std::make_shared<SketchDragPicture>();
    held->setting = std::move(setting);
    held->left = {std::vector<bool>(looks.entities.size()), std::vector<bool>(looks.dimensions.size()),
                  std::vector<bool>(looks.glyphs.size())};
    held->looks = std::move(looks);
    return false;
  }

  // The set of items left out only grows during a drag: each growth paints the picture anew.
  bool grown = leaveOutMoved(looks.entities, held->looks.entities, held->left.entities);
  grown = leaveOutMoved(looks.dimensions, held->looks.dimensions, held->left.dimensions) || grown;
  grown = leaveOutMoved(looks.glyphs, held->looks.glyphs, held->left.glyphs) || grown;
  if (grown || held->image.isNull()) {
    held->looks = std::move(looks);
    makePicture(editor, *held, *painter, *screen, dimensions);
  }

  // Where the left-out items paint now.
  const std::vector<QRect> entities = entityBounds(*s, *screen);
  std::vector<QRect> dimensionRects = held->dimensionBounds;
  QRect moved;
  for (size_t i = 0; i < entities.size(); ++i)
    if (held->left.entities[i]) moved |= entities[i];
  for (size_t i = 0; i < dimensions.size(); ++i) {
    if (!held->left.dimensions[i]) continue;
    dimensionRects[i] = dimensionBounds(editor, *screen, *dimensions[i], screen->labels[i]);
    moved |= dimensionRects[i];
  }
  std::vector<QRect> glyphs(screen->glyphs.size());
  for (size_t i = 0; i < glyphs.size(); ++i) {
    glyphs[i] = widened(screen->glyphs[i].rect, kGlyphMargin);
    if (held->left.glyphs[i]) moved |= glyphs[i];
  }
  const QRect whole(QPoint(0, 0), held->setting.size);
  moved &= whole;
  if (double(moved.width()) * moved.height() > kMovedShareLimit * whole.width() * whole.height())
    return false;

  // The picture where nothing moved; inside the box of the moved items
  // everything that reaches there is painted anew in the usual order, so that
  // overlaps look exactly as in a full paint. One rectangle keeps clipping on
  // the painter's fast path.
  for (const QRect& part : held->painted.subtracted(moved))
    painter->drawImage(part, held->image,
                       QRectF(part.topLeft() * held->setting.ratio, part.size() * held->setting.ratio));
  if (!moved.isEmpty()) paintMoved(editor, painter, moved, {entities, dimensionRects, glyphs});
  held->used = true;
  return true;
}

bool paintedFromDragPicture(const SketchEditor& editor) {
  return editor.dragPicture() && editor.dragPicture()->used;
}

}  // namespace tvk::app
