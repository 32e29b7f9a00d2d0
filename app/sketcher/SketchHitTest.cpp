// Between widget pixels and the sketch plane, and what lies under the cursor.
// Every threshold is in logical pixels after projection, so it does not
// change with zoom.
#include "app/sketcher/SketchScreen.h"
#include "app/theme/Theme.h"
#include "app/view/Viewer.h"
#include "sketch/SketchEdges.h"

#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace tvk::app {

namespace {

constexpr double kPointHitPixels = 8;
constexpr double kCurveHitPixels = 7;
constexpr double kLabelHitMargin = 3;
// Pixel distance between the two probes of pixelsToModel; averaging over several pixels evens out
// the result.
constexpr int kMeasurePixels = 10;
// Goes through pixelsToModel to become the flattening tolerance in model length, so zooming in
// gives finer polylines.
constexpr double kCurveChordPixels = 0.4;
// Chord tolerances this close give the same drawing; the tolerance measured at
// the cursor wobbles in its last digits from pixel to pixel.
constexpr double kToleranceReuse = 0.01;

bool isCurve(const sketch::Entity& e) {
  return e.kind != sketch::Point;
}

// A box in the plane that holds the whole curve.
bool curveBox(const EntityLookup& lookup, const sketch::Entity& e, sketch::Vec2& lo, sketch::Vec2& hi) {
  const auto around = [&](sketch::Vec2 c, double r) {
    lo = c - sketch::Vec2{r, r};
    hi = c + sketch::Vec2{r, r};
  };
  switch (e.kind) {
    case sketch::Line: {
      const sketch::Vec2 a = lookup.pointPos(e.point0);
      const sketch::Vec2 b = lookup.pointPos(e.point1);
      lo = {std::min(a.x, b.x), std::min(a.y, b.y)};
      hi = {std::max(a.x, b.x), std::max(a.y, b.y)};
      return true;
    }
    case sketch::Circle:
    case sketch::Arc:
      // An arc gets the box of its full circle: larger than needed, but it never cuts the curve
      // off.
      around(lookup.pointPos(e.point0), std::abs(lookup.radius(e.id)));
      return true;
    // The larger half axis is used in both directions, so the rotation does not matter: half axes
    // 5 and 3 give a square reaching 5 to each side of the centre.
    case sketch::Ellipse: {
      const sketch::Vec2 c = lookup.pointPos(e.point0);
      const double major = (lookup.pointPos(e.point1) - c).length();
      around(c, std::max(major, std::abs(sketch::paramAt(lookup.sketch().params, e.param0))));
      return true;
    }
    default:
      return false;  // splines: the polyline itself
  }
}

}  // namespace

namespace {

// Everything a label's wording follows from besides the display mode, or 0
// for a reference, whose wording measures the geometry.
std::uint64_t labelTextKey(const sketch::Constraint& c) {
  if (c.driven) return 0;
  Fingerprint f;
  f.add(c.type);
  f.add(c.value);
  f.add(c.name);
  f.add(c.expression);
  // A hash that happens to be 0 becomes 1, since 0 is reserved for references.
  return f.value() ? f.value() : 1;
}

// The editor painting now and the screen its paint found first.
thread_local const SketchEditor* paintingEditor = nullptr;
// Null until the first currentScreen call of the paint fills it.
thread_local SketchScreenCache* paintingScreen = nullptr;

SketchScreenCache* checkedScreen(const SketchEditor& editor);

}  // namespace

// Puts the outer paint's editor and screen aside, so that nested paints each find their own and
// the destructor can restore the outer pair.
OnePaintScreen::OnePaintScreen(const SketchEditor& editor)
    : outerEditor_(std::exchange(paintingEditor, &editor)),
      outerScreen_(std::exchange(paintingScreen, nullptr)) {}

OnePaintScreen::~OnePaintScreen() {
  paintingEditor = outerEditor_;
  paintingScreen = outerScreen_;
}

// Inside a OnePaintScreen of this editor the cache is checked once and then reused, which saves
// fingerprinting the sketch on each call. The sketch, camera and view size must therefore stay
// unchanged while that scope lives. Outside it, each call checks anew.
SketchScreenCache* currentScreen(const SketchEditor& editor) {
  if (paintingEditor != &editor) return checkedScreen(editor);
  if (!paintingScreen) paintingScreen = checkedScreen(editor);
  return paintingScreen;
}

namespace {

// Returns the stored screen if it still fits, otherwise builds and stores a new one; null when the
// sketch has gone.
SketchScreenCache* checkedScreen(const SketchEditor& editor) {
  const sketch::Sketch* s = editor.sketch();
  if (!s) return nullptr;
  const ScreenProjector projector = ScreenProjector::of(*editor.viewer(), editor.plane());
  const double tolerance = editor.pixelsToModel(kCurveChordPixels);
  const int displayMode = SketchEditor::dimDisplayMode();
  const std::uint64_t fingerprint = sketchFingerprint(*s);
  SketchScreenCache* cache = editor.screenCache().get();
  // The tolerance is compared relative to the stored one: a cache built at 0.100 still serves
  // about 0.099 to 0.101. The other three must match exactly.
  if (cache && cache->fingerprint == fingerprint && cache->projector == projector &&
      std::abs(cache->tolerance - tolerance) <= kToleranceReuse * cache->tolerance &&
      cache->displayMode == displayMode) {
    // Equal content may lie in a new entity list (an undo): look it up anew.
    cache->lookup.emplace(*s);
    return cache;
  }

  auto fresh = std::make_shared<SketchScreenCache>();
  fresh->fingerprint = fingerprint;
  fresh->projector = projector;
  fresh->tolerance = tolerance;
  fresh->displayMode = displayMode;
  fresh->lookup.emplace(*s);
  const EntityLookup& lookup = *fresh->lookup;
  // Flags indexed by point id, filled in a pass of their own because a centre point may stand
  // before or after its circle in the entity list. The range checks keep ids outside 0 to nextId
  // from indexing past the end.
  std::vector<bool> centre(size_t(std::max(0, s->nextId)) + 1, false);
  for (const sketch::Entity& e : s->entities)
    if ((e.kind == sketch::Circle || e.kind == sketch::Arc || e.kind == sketch::Ellipse) && e.point0 >= 0 &&
        size_t(e.point0) < centre.size())
      centre[size_t(e.point0)] = true;
  for (size_t i = 0; i < s->entities.size(); ++i) {
    const sketch::Entity& e = s->entities[i];
    if (e.kind == sketch::Point) {
      const bool isCentre = e.id >= 0 && size_t(e.id) < centre.size() && centre[size_t(e.id)];
      fresh->points.push_back({e.id, projector.map(sketch::pointAt(s->params, &e)), isCentre});
      continue;
    }
    ScreenCurve curve;
    curve.id = e.id;
    curve.index = i;
    sketch::Vec2 lo, hi;
    if (curveBox(lookup, e, lo, hi)) {
      curve.bounds = projector.mapBox(lo, hi);
    } else {
      // No box in the plane is available here, so the bounds come from the flattened curve itself.
      const std::vector<QPointF>& polyline = fresh->polyline(curve);
      if (!polyline.empty())
        curve.bounds = QPolygonF(QList<QPointF>(polyline.begin(), polyline.end())).boundingRect();
    }
    fresh->curves.push_back(std::move(curve));
    if (e.kind == sketch::Line) {
      const sketch::Vec2 mid = (lookup.pointPos(e.point0) + lookup.pointPos(e.point1)) * 0.5;
      fresh->midpoints.push_back({e.id, mid, projector.map(mid)});
    }
  }
  fresh->glyphs = layoutGlyphs(lookup, projector);
  // A drag moves a few labels and changes no text but a reference's: the
  // others keep their wording and box size from the layout before.
  fresh->labelFamily = Theme::instance().monoFamily;
  // Points into the old cache, which stays alive until the new one replaces it at the end. Another
  // display mode or font would change wording or box size, so nothing is taken over then.
  const std::vector<ScreenLabel>* before =
      cache && cache->displayMode == displayMode && cache->labelFamily == fresh->labelFamily ? &cache->labels
                                                                                             : nullptr;
  fresh->labels.reserve(before ? before->size() : 0);
  for (const sketch::Constraint& c : s->constraints) {
    if (!sketch::isDimensional(c.type)) continue;
    const QPointF at = projector.map(meanAnchor(lookup, c) + c.labelOffset);
    const std::uint64_t key = labelTextKey(c);
    const size_t index = fresh->labels.size();
    // Labels are matched by position in the list, then by id and key. After the first of the
    // dimensions 5, 6, 7 is deleted, 6 is compared with 5 and the rest are laid out anew.
    // References have key 0 and are always measured again.
    if (key && before && index < before->size() && (*before)[index].id == c.id &&
        (*before)[index].textKey == key) {
      const ScreenLabel& kept = (*before)[index];
      const QSizeF size = kept.rect.size();
      // Only the size is kept; the box is centred on the new position. At (100, 50) with size 40
      // by 16 its top left corner is (80, 42).
      fresh->labels.push_back(
          {c.id, QRectF(at.x() - size.width() / 2, at.y() - size.height() / 2, size.width(), size.height()),
           kept.text, key});
      continue;
    }
    QString text = labelText(s, c, displayMode);
    const QRectF rect = labelRect(text, at);
    fresh->labels.push_back({c.id, rect, std::move(text), key});
  }
  // Replaces the shared cache, so a screen pointer obtained earlier must not be kept across a
  // change of sketch or view.
  editor.screenCache() = std::move(fresh);
  return editor.screenCache().get();
}

}  // namespace

QPointF SketchEditor::toScreen(sketch::Vec2 point) const {
  return ScreenProjector::of(*viewer_, plane_).map(point);
}

bool SketchEditor::planePoint(QPoint widgetPoint, sketch::Vec2& point) const {
  gp_Pnt world;
  // On a miss the caller's point is left as it was.
  if (!viewer_->pointOnPlane(widgetPoint, gp_Pln(plane_), world)) return false;
  point = sketch::worldToPlane(plane_, world);
  return true;
}

// Measures the plane between the cursor and a pixel position to its right, so the result depends
// on where the cursor is. If the two probes lie 2.5 apart, one pixel is 0.25 and n = 0.4 gives
// 0.1. If either ray misses the plane, the viewer's general pixel size is used.
double SketchEditor::pixelsToModel(double n) const {
  sketch::Vec2 p0, p1;
  if (planePoint(mouse_, p0) && planePoint(mouse_ + QPoint(kMeasurePixels, 0), p1))
    return (p1 - p0).length() / kMeasurePixels * n;
  return n * viewer_->pixelSize();
}

// Flattens the curve afresh instead of using the screen cache; empty for points and unknown ids.
std::vector<QPointF> SketchEditor::screenPolyline(int entityId) const {
  const sketch::Sketch* s = sketch();
  if (!s) return {};
  const sketch::Entity* e = s->findEntity(entityId);
  if (!e || !isCurve(*e)) return {};
  const EntityLookup lookup(*s);
  const ScreenProjector projector = ScreenProjector::of(*viewer_, plane_);
  std::vector<QPointF> out;
  for (const sketch::Vec2& p : planePolyline(lookup, *e, pixelsToModel(kCurveChordPixels)))
    out.push_back(projector.map(p));
  return out;
}

// Labels win over glyphs, glyphs over points and points over curves, whatever the distances. A
// point 7 pixels away is thus returned even if a curve runs right under the cursor.
HitResult SketchEditor::hitTest(QPoint widgetPoint, bool withPoints) const {
  SketchScreenCache* screen = currentScreen(*this);
  if (!screen) return {};
  const QPointF p(widgetPoint);
  for (const ScreenLabel& label : screen->labels)
    if (label.rect.adjusted(-kLabelHitMargin, -kLabelHitMargin, kLabelHitMargin, kLabelHitMargin).contains(p))
      return {HitLabel, label.id, 0};
  for (const GlyphBox& glyph : screen->glyphs)
    if (glyph.rect.contains(p)) return {HitGlyph, glyph.constraintId, 0};
  if (withPoints) {
    // The search starts at the threshold with a strict comparison: exactly 8 pixels is a miss, and
    // of two equally near points the first in the list stays.
    HitResult best{HitPoint, -1, kPointHitPixels};
    for (const ScreenPoint& point : screen->points) {
      const double d = std::hypot(p.x() - point.position.x(), p.y() - point.position.y());
      if (d < best.distance) best = {HitPoint, point.id, d};
    }
    if (best.id != -1) return best;
  }
  HitResult best{HitCurve, -1, kCurveHitPixels};
  for (ScreenCurve& curve : screen->curves) {
    // The margin shrinks with the best distance so far. After a hit at 3 pixels, a curve whose box
    // is farther away than that is skipped without going through its polyline.
    if (!curve.bounds.adjusted(-best.distance, -best.distance, best.distance, best.distance).contains(p))
      continue;
    const std::vector<QPointF>& polyline = screen->polyline(curve);
    for (size_t i = 0; i + 1 < polyline.size(); ++i) {
      const double d = segmentDistance(p, polyline[i], polyline[i + 1]);
      if (d < best.distance) best = {HitCurve, curve.id, d};
    }
  }
  if (best.id != -1) return best;
  return {};
}

std::vector<GlyphBox> SketchEditor::glyphRects() const {
  const SketchScreenCache* screen = currentScreen(*this);
  return screen ? screen->glyphs : std::vector<GlyphBox>{};
}

// Tells whether q lies within the ends of an arc or line, judged by angle or projection only; the
// distance from the curve is not tested. Other kinds and unknown ids count as unbounded and give
// true.
bool SketchEditor::pointWithinExtent(int entityId, sketch::Vec2 q) const {
  constexpr double kTwoPi = 2 * std::numbers::pi;
  const sketch::Sketch* s = sketch();
  const sketch::Entity* e = s ? s->findEntity(entityId) : nullptr;
  if (!e) return true;
  if (e->kind == sketch::Arc) {
    const sketch::Vec2 c = s->pointPos(e->point0);
    const sketch::Vec2 start = s->pointPos(e->point1) - c;
    const sketch::Vec2 end = s->pointPos(e->point2) - c;
    // Brings an angle into the range from 0 to a full turn; fmod keeps the sign of its input,
    // hence the correction for negative results.
    const auto wrap = [](double a) {
      a = std::fmod(a, kTwoPi);
      return a < 0 ? a + kTwoPi : a;
    };
    const double a0 = std::atan2(start.y, start.x);
    // Angles are counted counterclockwise from the start, so an arc may cross the zero direction.
    // From 350° to 20° the sweep is 30°; a point at 5° lies 15° in and is inside, one at 340° lies
    // 350° in and is outside.
    const double sweep = wrap(std::atan2(end.y, end.x) - a0);
    const sketch::Vec2 d = q - c;
    return wrap(std::atan2(d.y, d.x) - a0) <= sweep + 1e-9;
  }
  if (e->kind == sketch::Line) {
    const sketch::Vec2 a = s->pointPos(e->point0);
    const sketch::Vec2 d = s->pointPos(e->point1) - a;
    // Position of q's projection along the line, 0 at the start and 1 at the end. For a line from
    // (0, 0) to (4, 0), q = (5, 1) gives 20 / 16 = 1.25, which is outside. The lower limit on the
    // divisor avoids dividing by zero: a line of no length gives t = 0 and counts as containing q.
    const double t = sketch::dot(q - a, d) / std::max(sketch::dot(d, d), 1e-18);
    return t >= -1e-9 && t <= 1 + 1e-9;
  }
  return true;
}

sketch::Vec2 SketchEditor::entityAnchor(int entityId) const {
  const sketch::Sketch* s = sketch();
  return s ? s->anchorPoint(entityId) : sketch::Vec2{};
}

}  // namespace tvk::app
