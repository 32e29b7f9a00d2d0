/*
 * Turns sketch geometry in plane coordinates into what is drawn and tested in widget pixels. A
 * projector folds camera and sketch plane into three clip-space vectors, and an id table resolves
 * the points that entities refer to. Curve polylines are built in the plane from that table and
 * then mapped point by point, while constraint glyphs are placed by mapping an anchor and stacking
 * boxes that share a screen cell. The id table holds raw pointers into the sketch's entity list,
 * so it has to be built again once that list changes. The fingerprint condenses the sketch into
 * one number by which such a change can be noticed.
 */
#include "app/sketcher/SketchScreen.h"

#include "app/view/Viewer.h"

#include <Graphic3d_Camera.hxx>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <string_view>
#include <unordered_map>

namespace tvk::app {

namespace {

// Segments for a full turn, 3.75 degrees each; arcs get a share in proportion to their sweep.
constexpr int kCirclePolylineSegments = 96;
constexpr int kArcMinSegments = 8;
constexpr double kGlyphCell = 4;
// Joins a cell's column and row into one map key, so rows must stay well below this factor to keep
// cells apart.
constexpr double kGlyphCellKey = 100000;
constexpr double kGlyphDx = 8;
constexpr double kGlyphDy = 6;
constexpr double kGlyphPitch = 19;
constexpr double kGlyphSize = 17;
// Cosine and sine of 45 degrees: puts a glyph at the upper right of a circle instead of at its
// centre.
constexpr double kHalfSqrt2 = 0.7071;

Graphic3d_Vec4d times(const Graphic3d_Mat4d& m, double x, double y, double z, double w) {
  return m * Graphic3d_Vec4d(x, y, z, w);
}

}  // namespace

// Without a view the three vectors stay zero, so w is 0 for every point and map answers with its
// far-away position.
ScreenProjector ScreenProjector::of(const Viewer& viewer, const gp_Ax3& plane) {
  ScreenProjector p;
  p.width = viewer.width();
  p.height = viewer.height();
  if (viewer.view.IsNull()) return p;
  const Handle(Graphic3d_Camera)& camera = viewer.view->Camera();
  // Matrices act on column vectors: orientation takes world to eye space first, then projection
  // takes that to clip space.
  const Graphic3d_Mat4d m = camera->ProjectionMatrix() * camera->OrientationMatrix();
  const gp_Pnt o = plane.Location();
  const gp_Dir x = plane.XDirection();
  const gp_Dir y = plane.YDirection();
  p.origin = times(m, o.X(), o.Y(), o.Z(), 1);
  // A weight of 0 keeps the camera's translation out of the directions; it is already in origin.
  // By linearity origin + x * xAxis + y * yAxis then equals the fully transformed plane point.
  p.xAxis = times(m, x.X(), x.Y(), x.Z(), 0);
  p.yAxis = times(m, y.X(), y.Y(), y.Z(), 0);
  return p;
}

QPointF ScreenProjector::map(sketch::Vec2 p) const {
  const Graphic3d_Vec4d c = origin + xAxis * p.x + yAxis * p.y;
  // Behind the eye of a perspective camera, or without a camera: far away.
  if (!(std::abs(c.w()) > 1e-300)) return {1e9, 1e9};
  const double nx = c.x() / c.w();
  const double ny = c.y() / c.w();
  // Normalized coordinates run from -1 to 1 with y up, widget pixels from 0 with y down. In an 800
  // x 600 view (0.5, 0.5) becomes (600, 150).
  return {width * (nx + 1) / 2, height * (1 - ny) / 2};
}

// Four corners are enough: with w positive at all of them the projection keeps straight lines
// straight, so the mapped box stays inside their hull.
QRectF ScreenProjector::mapBox(sketch::Vec2 lo, sketch::Vec2 hi) const {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const sketch::Vec2 corner : {lo, hi, sketch::Vec2{lo.x, hi.y}, sketch::Vec2{hi.x, lo.y}}) {
    const Graphic3d_Vec4d c = origin + xAxis * corner.x + yAxis * corner.y;
    // Dividing by a negative w would mirror the corner to the wrong side and make the box too
    // small, so a huge box stands in. The negated test also catches NaN and the zero projector.
    if (!(c.w() > 1e-300)) return QRectF(-1e12, -1e12, 2e12, 2e12);
    const QPointF q = map(corner);
    x0 = std::min(x0, q.x());
    y0 = std::min(y0, q.y());
    x1 = std::max(x1, q.x());
    y1 = std::max(y1, q.y());
  }
  return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

// Fills the curve passed in, not the cache itself, and returns a reference into that curve. The
// lookup must be set, and the curve's index must belong to the sketch it is bound to.
const std::vector<QPointF>& SketchScreenCache::polyline(ScreenCurve& curve) const {
  if (curve.ready) return curve.polyline;
  // Set before the work, so that a stale index or an empty polyline is not tried again on each
  // query.
  curve.ready = true;
  const std::vector<sketch::Entity>& entities = lookup->sketch().entities;
  if (curve.index >= entities.size()) return curve.polyline;
  const std::vector<sketch::Vec2> plane = planePolyline(*lookup, entities[curve.index], tolerance);
  curve.polyline.reserve(plane.size());
  for (const sketch::Vec2& p : plane) curve.polyline.push_back(projector.map(p));
  return curve.polyline;
}

// Compares exactly, without a tolerance: even the slightest camera movement makes two projectors
// differ.
bool ScreenProjector::operator==(const ScreenProjector& o) const {
  return origin == o.origin && xAxis == o.xAxis && yAxis == o.yAxis && width == o.width && height == o.height;
}

// Builds a table indexed directly by id. With ids 3 and 7 and nextId 8 it has 9 slots, and find(5)
// gives null. Negative ids are left out.
EntityLookup::EntityLookup(const sketch::Sketch& sketch) : sketch_(&sketch) {
  int top = std::max(0, sketch.nextId);
  for (const sketch::Entity& e : sketch.entities) top = std::max(top, e.id);
  byId_.assign(size_t(top) + 1, nullptr);
  // The first of equal ids wins, as in Sketch::findEntity.
  for (auto it = sketch.entities.rbegin(); it != sketch.entities.rend(); ++it)
    if (it->id >= 0) byId_[size_t(it->id)] = &*it;
}

const sketch::Entity* EntityLookup::find(int id) const {
  return id >= 0 && size_t(id) < byId_.size() ? byId_[size_t(id)] : nullptr;
}

// A missing id or one that is not a point gives the plane origin, which callers cannot tell from a
// real point there.
sketch::Vec2 EntityLookup::pointPos(int id) const {
  const sketch::Entity* e = find(id);
  return e && e->kind == sketch::Point ? sketch::pointAt(sketch_->params, e) : sketch::Vec2{};
}

sketch::Vec2 EntityLookup::anchor(int id) const {
  const sketch::Entity* e = find(id);
  if (!e) return {};
  switch (e->kind) {
    case sketch::Point:
      return sketch::pointAt(sketch_->params, e);
    case sketch::Circle:
    case sketch::Arc:
    case sketch::Ellipse:
      return pointPos(e->point0);
    case sketch::Line:
      return (pointPos(e->point0) + pointPos(e->point1)) * 0.5;
    case sketch::Spline: {
      if (e->splinePoints.empty()) return {};
      sketch::Vec2 sum;
      for (std::int32_t p : e->splinePoints) sum += pointPos(p);
      return sum / static_cast<double>(e->splinePoints.size());
    }
    default:
      return {};
  }
}

// An arc stores no radius of its own here: it follows from the distance between centre and start
// point. Ellipses and splines give 0, which layoutGlyphs relies on.
double EntityLookup::radius(int id) const {
  const sketch::Entity* e = find(id);
  if (!e) return 0;
  if (e->kind == sketch::Circle) return sketch::paramAt(sketch_->params, e->param0);
  if (e->kind == sketch::Arc) return (pointPos(e->point1) - pointPos(e->point0)).length();
  return 0;
}

std::vector<sketch::Vec2> tessellateCurve(const EntityLookup& lookup, const sketch::Entity& entity,
                                          double tolerance) {
  // A sketch of this curve alone: the model's own tessellation, without its
  // lookups walking every entity of a large sketch.
  sketch::Sketch alone;
  // Points get new ids in the temporary sketch, so positions are resolved through the lookup
  // first. The parameter is likewise read from the source sketch, as its index means nothing in
  // the new one.
  if (entity.kind == sketch::Ellipse) {
    const int centre = alone.addPoint(lookup.pointPos(entity.point0));
    const int major = alone.addPoint(lookup.pointPos(entity.point1));
    const int id = alone.addEllipse(centre, major, sketch::paramAt(lookup.sketch().params, entity.param0));
    return alone.tessellate(id, tolerance);
  }
  if (entity.kind == sketch::Spline) {
    std::vector<std::int32_t> ids;
    ids.reserve(entity.splinePoints.size());
    for (std::int32_t p : entity.splinePoints) ids.push_back(alone.addPoint(lookup.pointPos(p)));
    const int id = alone.addSpline(ids, entity.closed);
    return alone.tessellate(id, tolerance);
  }
  return {};
}

// The tolerance affects only ellipses and splines; circles and arcs have a fixed angular step at
// any zoom.
std::vector<sketch::Vec2> planePolyline(const EntityLookup& lookup, const sketch::Entity& e,
                                        double tolerance) {
  constexpr double kTwoPi = 2 * std::numbers::pi;
  switch (e.kind) {
    case sketch::Line:
      return {lookup.pointPos(e.point0), lookup.pointPos(e.point1)};
    case sketch::Circle: {
      // Every circle has the same directions: computed once.
      static const std::vector<sketch::Vec2> unit = [] {
        // One more direction than segments: the last repeats the first and closes the ring.
        std::vector<sketch::Vec2> directions(kCirclePolylineSegments + 1);
        for (int i = 0; i <= kCirclePolylineSegments; ++i) {
          const double a = i * kTwoPi / kCirclePolylineSegments;
          directions[size_t(i)] = {std::cos(a), std::sin(a)};
        }
        return directions;
      }();
      const sketch::Vec2 c = lookup.pointPos(e.point0);
      const double r = sketch::paramAt(lookup.sketch().params, e.param0);
      std::vector<sketch::Vec2> out(unit.size());
      for (size_t i = 0; i < unit.size(); ++i) out[i] = c + unit[i] * r;
      return out;
    }
    case sketch::Arc: {
      const sketch::Vec2 c = lookup.pointPos(e.point0);
      // The start point alone sets the radius. The end point gives only a direction, so the
      // polyline ends on that ray even if the point lies nearer or farther.
      const sketch::Vec2 s = lookup.pointPos(e.point1) - c;
      const sketch::Vec2 t = lookup.pointPos(e.point2) - c;
      const double r = s.length();
      const double a0 = std::atan2(s.y, s.x);
      // Brings the sweep into a counter-clockwise turn: from 170 to -170 degrees the difference is
      // -340, which becomes 20. Coinciding directions count as a full circle, not as an empty arc.
      double sweep = std::fmod(std::atan2(t.y, t.x) - a0, kTwoPi);
      if (sweep < 0) sweep += kTwoPi;
      if (sweep < 1e-9) sweep = kTwoPi;
      // A quarter turn gets 24 segments; 20 degrees would get 5 and is raised to 8.
      const int n = std::max(kArcMinSegments, static_cast<int>(sweep / kTwoPi * kCirclePolylineSegments));
      std::vector<sketch::Vec2> out(size_t(n) + 1);
      for (int i = 0; i <= n; ++i) {
        const double a = a0 + i * sweep / n;
        out[size_t(i)] = c + sketch::Vec2{std::cos(a), std::sin(a)} * r;
      }
      return out;
    }
    case sketch::Ellipse:
    case sketch::Spline:
      return tessellateCurve(lookup, e, tolerance);
    default:
      return {};
  }
}

// An id that is not negative but unknown still counts, with the origin as its anchor. With both
// ids negative the empty sum is returned, avoiding a division by zero.
sketch::Vec2 meanAnchor(const EntityLookup& lookup, const sketch::Constraint& c) {
  sketch::Vec2 sum;
  int count = 0;
  for (const int id : {c.a, c.b}) {
    if (id < 0) continue;
    sum += lookup.anchor(id);
    ++count;
  }
  return count > 0 ? sum / count : sum;
}

double segmentDistance(QPointF p, QPointF a, QPointF b) {
  const QPointF d = b - a;
  const double length2 = QPointF::dotProduct(d, d);
  if (length2 <= 0) return std::hypot(p.x() - a.x(), p.y() - a.y());
  // Clamping keeps the foot on the segment. For a = (0, 0) and b = (10, 0), the point (5, 3) has t
  // = 0.5 and distance 3, while (14, 3) is held at t = 1 and has distance 5.
  const double t = std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0);
  const QPointF foot = a + d * t;
  return std::hypot(p.x() - foot.x(), p.y() - foot.y());
}

// A new field that influences the drawing must be added here as well, or changing it leaves the
// value as it was. List sizes go in before the elements, so that neighbouring lists cannot run
// into each other.
std::uint64_t sketchFingerprint(const sketch::Sketch& sketch) {
  Fingerprint f;
  f.add(static_cast<std::uint64_t>(sketch.params.size()));
  for (const double v : sketch.params) f.add(v);
  f.add(static_cast<std::uint64_t>(sketch.entities.size()));
  for (const sketch::Entity& e : sketch.entities) {
    f.add(e.id);
    f.add(e.kind);
    f.add(e.construction);
    f.add(e.point0);
    f.add(e.point1);
    f.add(e.point2);
    f.add(e.param0);
    f.add(e.param1);
    f.add(e.owned);
    f.add(e.closed);
    f.add(static_cast<std::uint64_t>(e.splinePoints.size()));
    for (const std::int32_t p : e.splinePoints) f.add(p);
  }
  f.add(static_cast<std::uint64_t>(sketch.constraints.size()));
  for (const sketch::Constraint& c : sketch.constraints) {
    f.add(c.id);
    f.add(c.type);
    f.add(c.a);
    f.add(c.b);
    f.add(c.c);
    f.add(c.value);
    f.add(c.name);
    f.add(c.expression);
    f.add(c.driven);
    f.add(c.labelOffset.x);
    f.add(c.labelOffset.y);
  }
  return f.value();
}

std::vector<GlyphBox> layoutGlyphs(const EntityLookup& lookup, const ScreenProjector& projector) {
  std::vector<GlyphBox> boxes;
  // Glyphs placed per screen cell; only counted, never walked in order, and
  // laid out anew on every move of a drag.
  std::unordered_map<double, int> stacked;
  // A constraint places at most two glyphs, so the map never needs to rehash during the layout.
  stacked.reserve(lookup.sketch().constraints.size() * 2);
  const auto place = [&](int entityId, int constraintId) {
    const sketch::Entity* e = lookup.find(entityId);
    if (!e) return false;
    sketch::Vec2 anchor = lookup.anchor(entityId);
    // Circles and arcs move their glyph from the centre onto the curve. Ellipses and splines have
    // radius 0 here and keep their anchor.
    if (e->kind != sketch::Point && e->kind != sketch::Line) {
      const double r = lookup.radius(entityId);
      anchor += sketch::Vec2{kHalfSqrt2 * r, kHalfSqrt2 * r};
    }
    const QPointF at = projector.map(anchor);
    // A glyph at (123, 57) falls into column 30, row 14, key 3000014.
    const double key = std::trunc(at.x() / kGlyphCell) * kGlyphCellKey + std::trunc(at.y() / kGlyphCell);
    // NaN never equals itself, so as a key it would add a new entry each time; non-finite
    // positions share cell 0 instead.
    int& n = stacked[std::isfinite(key) ? key : 0.0];
    // Each further glyph in a cell moves 19 px to the right, leaving 2 px between boxes of 17.
    boxes.push_back({QRectF(at.x() + kGlyphDx + kGlyphPitch * n, at.y() + kGlyphDy, kGlyphSize, kGlyphSize),
                     constraintId});
    ++n;
    return true;
  };
  for (const sketch::Constraint& c : lookup.sketch().constraints) {
    if (sketch::isDimensional(c.type) || c.type == sketch::Coincident) continue;
    // If the first entity is missing, the second gets no glyph either.
    if (!place(c.a, c.id)) continue;
    // These types show one glyph, at their first entity. Others show one at each of two entities,
    // both carrying the same constraint id.
    const bool single = c.type == sketch::PointOnCurve || c.type == sketch::Midpoint ||
                        c.type == sketch::Symmetric || c.type == sketch::Fixed;
    if (!single && c.b >= 0) place(c.b, c.id);
  }
  return boxes;
}

}  // namespace tvk::app
