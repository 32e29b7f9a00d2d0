// The electronics enclosure: an open base with standoffs, screw bosses and
// vent slots, a lid with a locating lip and counterbored screw holes, and the
// board itself, all sized from the board and placed on a plane. Heights are
// local: the underside of the board lies at 0.
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <QJsonArray>
#include <QJsonObject>
#include <TopoDS_Shape.hxx>
#include <gp_Ax3.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/ShapeOps.h"
#include "model/builders/Bodies.h"
#include "model/builders/LocalFrame.h"
#include "model/builders/VentSlots.h"

namespace tvk::model {

namespace {

// Lid screws sit this far from the inner walls.
constexpr double kScrewInset = 2.5;

struct Enclosure {
  double length, width, thickness, above, below, clearance, wall, inset;
  double innerLength() const { return length + 2 * clearance; }
  double innerWidth() const { return width + 2 * clearance; }
  double outerLength() const { return innerLength() + 2 * wall; }
  double outerWidth() const { return innerWidth() + 2 * wall; }
  double innerHeight() const { return below + thickness + above; }
  double rim() const { return thickness + above; }
  // One slot per 8 mm of inner length, at least three.
  int ventCount() const {
    const double n = std::floor(0.125 * innerLength());
    return n < 4 ? 3 : static_cast<int>(std::min(n, 1e9));
  }
};

TopoDS_Shape fused(const TopoDS_Shape& a, const TopoDS_Shape& b) {
  return BRepAlgoAPI_Fuse(a, b).Shape();
}

TopoDS_Shape cutAway(const TopoDS_Shape& a, const TopoDS_Shape& b) {
  return BRepAlgoAPI_Cut(a, b).Shape();
}

TopoDS_Shape buildBase(const LocalFrame& f, const Enclosure& e, bool vents) {
  const double li = e.innerLength(), wi = e.innerWidth(), lo = e.outerLength(), wo = e.outerWidth();
  const double hi = e.innerHeight(), b = e.below, s = e.rim();
  TopoDS_Shape base = cutAway(localBox(f, -lo / 2, -wo / 2, -b - e.wall, lo, wo, hi + e.wall),
                              localBox(f, -li / 2, -wi / 2, -b, li, wi, hi + 1));  // open above the rim

  const double hx = e.length / 2 - e.inset, hy = e.width / 2 - e.inset;
  const double bx = li / 2 - kScrewInset, by = wi / 2 - kScrewInset;
  std::vector<TopoDS_Shape> added, removed;
  for (const double sx : {-1.0, 1.0})
    for (const double sy : {-1.0, 1.0}) {
      added.push_back(localCylinder(f, sx * hx, sy * hy, -b - 0.01, 3.0, b + 0.01));  // board standoff
      removed.push_back(localCylinder(f, sx * hx, sy * hy, 0.5 - b, 1.25, b));
      added.push_back(localCylinder(f, sx * bx, sy * by, -b - 0.01, 3.5, hi + 0.01));  // lid screw boss
      removed.push_back(localCylinder(f, sx * bx, sy * by, s - 12, 1.25, 12.01));
    }
  base = cutAway(fused(base, fuseBodies(added)), fuseBodies(removed));

  if (vents) {
    const int n = e.ventCount();
    std::vector<TopoDS_Shape> slots;
    for (int j = 0; j < n; ++j)
      slots.push_back(localBox(f, -li / 2 + (j + 0.5) * li / n - 1, -wo / 2 - 1, s - 14, 2, wo + 2, 10));
    base = cutAway(base, fuseBodies(slots));
  }
  return base;
}

TopoDS_Shape buildLid(const LocalFrame& f, const Enclosure& e) {
  const double li = e.innerLength(), wi = e.innerWidth(), s = e.rim(), w = e.wall;
  const TopoDS_Shape plate =
      localBox(f, -e.outerLength() / 2, -e.outerWidth() / 2, s, e.outerLength(), e.outerWidth(), w);
  const double k = std::min(0.6 * w, 2.0);  // width of the lip ring
  TopoDS_Shape ring = cutAway(
      localBox(f, -li / 2 + 0.2, -wi / 2 + 0.2, s - 2, li - 0.4, wi - 0.4, 2),
      localBox(f, -li / 2 + 0.2 + k, -wi / 2 + 0.2 + k, s - 2.1, li - 0.4 - 2 * k, wi - 0.4 - 2 * k, 2.2));

  const double bx = li / 2 - kScrewInset, by = wi / 2 - kScrewInset;
  std::vector<TopoDS_Shape> notches, holes;
  for (const double sx : {-1.0, 1.0})
    for (const double sy : {-1.0, 1.0}) {
      notches.push_back(localCylinder(f, sx * bx, sy * by, s - 3, 4.2, 3.5));  // room for the boss
      holes.push_back(localCylinder(f, sx * bx, sy * by, s - 0.1, 1.7, w + 0.2));
      holes.push_back(localCylinder(f, sx * bx, sy * by, s + w - 1.7, 3.2, 1.8));  // counterbore
    }
  ring = cutAway(ring, fuseBodies(notches));
  return cutAway(fused(plate, ring), fuseBodies(holes));
}

TopoDS_Shape buildBoard(const LocalFrame& f, const Enclosure& e) {
  const double hx = e.length / 2 - e.inset, hy = e.width / 2 - e.inset;
  std::vector<TopoDS_Shape> holes;
  for (const double sx : {-1.0, 1.0})
    for (const double sy : {-1.0, 1.0})
      holes.push_back(localCylinder(f, sx * hx, sy * hy, -0.1, 1.6, e.thickness + 0.2));
  return cutAway(localBox(f, -e.length / 2, -e.width / 2, 0, e.length, e.width, e.thickness),
                 fuseBodies(holes));
}

}  // namespace

void execPcbEnclosure(ExecContext& ctx) {
  const gp_Ax3 plane = resolvePlaneRef(ctx, QStringLiteral("plane"));
  Enclosure e{};
  e.length = ctx.number(QStringLiteral("pcbLength"));
  e.width = ctx.number(QStringLiteral("pcbWidth"));
  e.thickness = ctx.number(QStringLiteral("pcbThickness"));
  e.above = ctx.number(QStringLiteral("above"));
  e.below = ctx.number(QStringLiteral("below"));
  e.clearance = ctx.number(QStringLiteral("clearance"));
  e.wall = ctx.number(QStringLiteral("wall"));
  e.inset = ctx.number(QStringLiteral("holeInset"));
  if (e.length <= 2 * e.inset || !(e.wall > 0) || e.width <= 2 * e.inset)
    throw FeatureError("Leiterplatte zu klein für die Befestigungslöcher");
  const bool vents = ctx.flag(QStringLiteral("vents"));
  if (vents) checkSlotCount(e.ventCount());

  const LocalFrame frame = offsetFrame(ctx, plane);
  const TopoDS_Shape base = buildBase(frame, e, vents);
  const TopoDS_Shape lid = buildLid(frame, e);
  const int baseId = addBody(ctx, base, QStringLiteral("Gehäuse Unterteil"));
  const int lidId = addBody(ctx, lid, QStringLiteral("Gehäusedeckel"));
  ctx.state->bodies.at(baseId).info =
      QJsonObject{{"kind", "enclosure"},
                  {"outer", QJsonArray{e.outerLength(), e.outerWidth(), e.innerHeight() + 2 * e.wall}}};
  ctx.state->bodies.at(lidId).info = QJsonObject{{"kind", "enclosure"}};
  if (ctx.flag(QStringLiteral("pcb"))) addBody(ctx, buildBoard(frame, e), QStringLiteral("Leiterplatte"));
}

}  // namespace tvk::model
