// What the sketch looks like on screen: the projection of plane points into
// widget pixels, an id lookup that does not scan the entity list, curve
// polylines, and the screen layout that hit testing and snapping reuse while
// sketch, camera and view size stay the same.
#pragma once

#include "app/sketcher/SketchEditor.h"
#include "sketch/Sketch.h"

#include <Graphic3d_Vec4.hxx>

#include <QPointF>
#include <QRectF>
#include <QString>

#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvk::app {

class Viewer;

// Plane point to widget pixels through the camera: one affine map in clip
// space followed by the perspective division.
struct ScreenProjector {
  Graphic3d_Vec4d origin;
  Graphic3d_Vec4d xAxis;
  Graphic3d_Vec4d yAxis;
  double width = 0;
  double height = 0;

  static ScreenProjector of(const Viewer& viewer, const gp_Ax3& plane);
  QPointF map(sketch::Vec2 p) const;
  // The screen box of a plane box; everything when a corner lies behind the eye.
  QRectF mapBox(sketch::Vec2 lo, sketch::Vec2 hi) const;
  bool operator==(const ScreenProjector& o) const;
};

// Entities by id in one vector, so that lookups inside walks over the whole
// sketch stay constant-time.
class EntityLookup {
 public:
  explicit EntityLookup(const sketch::Sketch& sketch);

  const sketch::Entity* find(int id) const;
  sketch::Vec2 pointPos(int id) const;
  // As Sketch::anchorPoint and Sketch::radius.
  sketch::Vec2 anchor(int id) const;
  double radius(int id) const;
  const sketch::Sketch& sketch() const { return *sketch_; }

 private:
  const sketch::Sketch* sketch_;
  std::vector<const sketch::Entity*> byId_;
};

// The polyline of a curve in plane coordinates; ellipses and splines at the
// chord tolerance. Empty for points and missing entities.
std::vector<sketch::Vec2> planePolyline(const EntityLookup& lookup, const sketch::Entity& entity,
                                        double tolerance);

// Sketch::tessellate of one ellipse or spline without scanning the whole sketch.
std::vector<sketch::Vec2> tessellateCurve(const EntityLookup& lookup, const sketch::Entity& entity,
                                          double tolerance);

// Mean of the anchors of a constraint's first two entities (ids ≥ 0 only).
sketch::Vec2 meanAnchor(const EntityLookup& lookup, const sketch::Constraint& constraint);

// Distance from p to the segment a-b; a zero-length segment measures to a.
double segmentDistance(QPointF p, QPointF a, QPointF b);

// Cheap and order-sensitive; enough to tell one drawn state from the next.
class Fingerprint {
 public:
  void add(std::uint64_t word) { hash_ = (std::rotl(hash_, 5) ^ word) * 0x9E3779B97F4A7C15ull; }
  void add(double value) { add(std::bit_cast<std::uint64_t>(value)); }
  void add(std::int32_t value) { add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(value))); }
  void add(bool value) { add(static_cast<std::uint64_t>(value ? 1 : 0)); }
  void add(const std::string& text) { add(static_cast<std::uint64_t>(std::hash<std::string_view>{}(text))); }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

// Changes whenever anything drawn of the sketch changes.
std::uint64_t sketchFingerprint(const sketch::Sketch& sketch);

// A curve's screen box comes with the layout; its polyline only when a query
// comes near it, so that a changed sketch costs little until then.
struct ScreenCurve {
  int id = -1;
  size_t index = 0;  // in the sketch's entity list
  QRectF bounds;     // may be larger than the polyline, never smaller
  bool ready = false;
  std::vector<QPointF> polyline;
};

struct ScreenLabel {
  int id = -1;
  QRectF rect;
  QString text;  // kept so that painting does not format the value again
  // What the text follows from when it does not measure the geometry; 0 when it does.
  std::uint64_t textKey = 0;
};

struct ScreenPoint {
  int id = -1;
  QPointF position;
  bool centre = false;  // the centre of a circle, arc or ellipse
};

struct ScreenMidpoint {
  int line = -1;
  sketch::Vec2 position;
  QPointF screen;
};

struct SketchScreenCache {
  std::uint64_t fingerprint = 0;
  ScreenProjector projector;
  double tolerance = 0;
  int displayMode = 0;
  QString labelFamily;  // the label font the label boxes were measured in
  // Bound to the present sketch on every use.
  std::optional<EntityLookup> lookup;

  std::vector<ScreenPoint> points;        // sketch order
  std::vector<ScreenCurve> curves;        // sketch order
  std::vector<ScreenMidpoint> midpoints;  // lines, sketch order
  std::vector<GlyphBox> glyphs;           // glyph order
  std::vector<ScreenLabel> labels;        // dimensions, sketch order

  // Projected on first use.
  const std::vector<QPointF>& polyline(ScreenCurve& curve) const;
};

// Glyph boxes of the constraints, stacked per 4 × 4 px cell.
std::vector<GlyphBox> layoutGlyphs(const EntityLookup& lookup, const ScreenProjector& projector);

// A dimension's label text in a display mode (0 value, 1 name, 2 name = value).
QString labelText(const sketch::Sketch* sketch, const sketch::Constraint& dimension, int mode);

// The label box of a text centred on a screen point, in the label font.
QRectF labelRect(const QString& text, QPointF centre);
// The advance of a label text in the label font.
double labelAdvance(const QString& text);

// The editor's screen layout for the present sketch, camera and view size,
// rebuilt only when one of them changed. Null without a sketch.
SketchScreenCache* currentScreen(const SketchEditor& editor);

// While it lives, currentScreen gives the editor the screen it found first
// without checking the sketch again: one paint reads the screen for every
// layer and changes nothing the screen depends on.
class OnePaintScreen {
 public:
  explicit OnePaintScreen(const SketchEditor& editor);
  ~OnePaintScreen();
  OnePaintScreen(const OnePaintScreen&) = delete;
  OnePaintScreen& operator=(const OnePaintScreen&) = delete;

 private:
  const SketchEditor* outerEditor_;
  SketchScreenCache* outerScreen_;
};

}  // namespace tvk::app
