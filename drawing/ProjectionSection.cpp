// Section cut, 45° hatching and the drawing-standard representation of
#include "io/KernelGuard.h"
// threads, added to a view's projection.
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <Bnd_Box.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "drawing/Projection.h"
#include "drawing/ProjectionDetail.h"
#include "sketch/Angles.h"

namespace tvk::drawing {

namespace {

// A view from a file may ask for any spacing; more lines than this add
// nothing a reader could see and only cost time.
constexpr long kMaxHatchLines = 10000;
// Loop points of the cut faces; beyond this the hatch is left out rather than
// drawn from part of the loops (which would fill holes).
constexpr std::size_t kMaxLoopPoints = 2000000;

// The view's axes in model space. n points towards the viewer, so a larger dot product with n
// means nearer.
struct Frame {
  gp_XYZ n, x, y;
};

Frame frameOf(int type) {
  const gp_Ax2 axes = viewAxes(type);
  return {axes.Direction().XYZ(), axes.XDirection().XYZ(), axes.YDirection().XYZ()};
}

P2 toView(const gp_XYZ& p, const Frame& f) {
  return {p.Dot(f.x), p.Dot(f.y)};
}
P2 toView(const std::array<double, 3>& p, const Frame& f) {
  return toView(gp_XYZ(p[0], p[1], p[2]), f);
}

// Planar faces facing the viewer or away from it, with their depth along N.
template <class Visit>
void forFacingPlanes(const TopoDS_Shape& shape, const Frame& frame, Visit&& visit) {
  for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
    const TopoDS_Face& face = TopoDS::Face(ex.Current());
    const BRepAdaptor_Surface surface(face, true);
    if (surface.GetType() != GeomAbs_Plane) continue;
    const gp_Pln plane = surface.Plane();
    // Accepts a tilt of up to about 0.8°. The absolute value lets both directions of the plane's
    // axis pass.
    if (std::abs(plane.Axis().Direction().XYZ().Dot(frame.n)) < 0.9999) continue;
    visit(face, plane.Location().XYZ().Dot(frame.n));
  }
}

using Loop = std::vector<P2>;

// False when the loops would exceed the point budget.
bool collectLoops(const TopoDS_Shape& cut, const Frame& frame, std::vector<Loop>& loops) {
  // Two passes: the first finds the depth of the front-most facing plane, the second collects the
  // outlines of the faces at that depth.
  double front = -1e18;
  forFacingPlanes(cut, frame, [&](const TopoDS_Face&, double depth) { front = std::max(front, depth); });
  // No facing plane at all: success with no loops, so nothing is hatched.
  if (front < -1e17) return true;
  std::size_t total = 0;
  bool withinBudget = true;
  forFacingPlanes(cut, frame, [&](const TopoDS_Face& face, double depth) {
    // Faces within 1e-4 mm of the front count as the same plane, so separate cut areas are hatched
    // together. Once the budget is spent the remaining faces are skipped.
    if (!withinBudget || std::abs(depth - front) > 1e-4) return;
    for (TopExp_Explorer wires(face, TopAbs_WIRE); wires.More(); wires.Next()) {
      Loop loop;
      // The wire explorer follows the edges in their connected order, which joining their points
      // into one outline depends on.
      for (BRepTools_WireExplorer edges(TopoDS::Wire(wires.Current()), face); edges.More(); edges.Next()) {
        const BRepAdaptor_Curve curve(edges.Current());
        const GCPnts_TangentialDeflection points(curve, curve.FirstParameter(), curve.LastParameter(), 0.2,
                                                 detail::edgeDeflection(curve, 0.02), 2, 1e-9, 1e-7);
        const int count = points.NbPoints();
        if (count < 2) continue;
        total += static_cast<std::size_t>(count);
        if (total > kMaxLoopPoints) {
          withinBudget = false;
          return;
        }
        // Each edge leaves out the last point in its walking direction, because the next edge
        // starts there. With 5 points a forward edge adds 1 to 4, a reversed one 5 to 2.
        if (edges.Current().Orientation() == TopAbs_REVERSED) {
          for (int i = count; i >= 2; --i) loop.push_back(toView(points.Value(i).XYZ(), frame));
        } else {
          for (int i = 1; i <= count - 1; ++i) loop.push_back(toView(points.Value(i).XYZ(), frame));
        }
      }
      if (loop.size() > 2) loops.push_back(std::move(loop));
    }
  });
  return withinBudget;
}

ViewLine segment(int lineClass, P2 a, P2 b) {
  ViewLine line;
  line.lineClass = lineClass;
  line.points = {a, b};
  return line;
}

// Hatch lines are the lines x - y = c. Each is cut with the loops' edges, and the stretches
// between the crossings are filled in pairs (even-odd), so holes stay empty whichever way their
// loops run.
void hatchLoops(ViewProjection& out, const std::vector<Loop>& loops, double spacing) {
  struct Edge {
    P2 p, q;
    double kp, kq, kmin, kmax;
  };
  std::vector<Edge> edges;
  double lo = 1e300, hi = -1e300;
  for (const Loop& loop : loops) {
    for (std::size_t i = 0; i < loop.size(); ++i) {
      const P2 p = loop[i], q = loop[(i + 1) % loop.size()];
      const double kp = p.x - p.y, kq = q.x - q.y;
      edges.push_back({p, q, kp, kq, std::min(kp, kq), std::max(kp, kq)});
      lo = std::min(lo, kp);
      hi = std::max(hi, kp);
    }
  }
  if (edges.empty()) return;
  // Neighbouring lines x - y = c lie the difference in c divided by √2 apart, so a spacing of 3 mm
  // needs a step of about 4.24 in c.
  double step = spacing * 1.4142135623730951;
  // Too many lines widen the step instead of cutting the hatch short: a range of 50000 at 1 mm
  // spacing would need some 35000 lines, so the step becomes 50000 / 9999, about 5.
  if ((hi - lo) / step >= static_cast<double>(kMaxHatchLines)) step = (hi - lo) / (kMaxHatchLines - 1);
  // Lines sit at whole multiples of the step from the view's origin, not from the outline: lo =
  // -10 with a step of 4 starts at c = -8.
  const double first = std::ceil(lo / step);
  // An infinite step leaves only the line through the origin of the view.
  const auto lineAt = [&](long i) { return first + i == 0 ? 0.0 : (first + i) * step; };

  // A sweep over the lines in ascending c keeps only the edges a line can
  // cross, so the work follows the crossings, not lines × edges.
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.kmin < b.kmin; });
  // Points into edges, which must not be changed or sorted again from here on.
  std::vector<const Edge*> active;
  std::vector<double> crossings;
  std::size_t next = 0;
  for (long i = 0; i < kMaxHatchLines; ++i) {
    const double c = lineAt(i);
    if (!(c <= hi)) break;
    while (next < edges.size() && edges[next].kmin <= c) active.push_back(&edges[next++]);
    // c only grows, so an edge that ends at or below it cannot be crossed by a later line. Edges
    // parallel to the hatch drop out here too.
    std::erase_if(active, [c](const Edge* e) { return e->kmax <= c; });
    crossings.clear();
    for (const Edge* e : active) {
      const double g = e->kp - c, h = e->kq - c;
      // An end exactly on the line counts as lying below it. An outline passing through a vertex
      // on the line thus gives one crossing, not two, and the pairing below stays right.
      if ((g > 0) == (h > 0) || std::abs(g - h) < 1e-12) continue;
      const double t = g / (g - h);
      crossings.push_back(e->p.x + t * (e->q.x - e->p.x) + e->p.y + t * (e->q.y - e->p.y));
    }
    std::sort(crossings.begin(), crossings.end());
    // The crossings are stored as w = x + y, which grows along the hatch line; material lies
    // between the first and second, the third and fourth, and so on.
    for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
      const double w1 = crossings[k], w2 = crossings[k + 1];
      // Solves x - y = c and x + y = w for the end points: c = 2 and w = 6 give (4, 2).
      out.lines.push_back(segment(LineHatch, {(c + w1) / 2, (w1 - c) / 2}, {(c + w2) / 2, (w2 - c) / 2}));
    }
  }
}

// Fills the circle data and a matching polyline of 64 equal angle steps; from 90° to 360° each
// step is about 4.2°.
ViewLine threadArc(P2 c, double r, int lineClass, double start, double end) {
  ViewLine line;
  line.lineClass = lineClass;
  line.arc = true;
  line.center = c;
  line.radius = r;
  line.startAngle = start;
  line.endAngle = end;
  line.points.reserve(65);
  for (int i = 0; i <= 64; ++i) {
    const double a = toRadians(start + i * (end - start) / 64);
    line.points.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return line;
}

}  // namespace

TopoDS_Shape sectionCut(const TopoDS_Shape& shape, int type, QString* message) {
  if (shape.IsNull()) return shape;
  // A failed cut shows the uncut body rather than failing the whole sheet.
  const auto uncut = [&](const QString& why) {
    if (message)
      *message = QStringLiteral("Schnitt nicht möglich, die Ansicht zeigt den ganzen Körper: %1").arg(why);
    return shape;
  };
  try {
    return io::guarded([&] {
      detail::stageReached(detail::Stage::Cut);
      Bnd_Box box;
      BRepBndLib::Add(shape, box);
      if (box.IsVoid()) return shape;
      const gp_XYZ c = (box.CornerMin().XYZ() + box.CornerMax().XYZ()) / 2;
      // At least the box diagonal, so the tool reaches past the body on all sides. A diagonal of
      // 100 mm gives b = 110 and a tool of 220 × 220 × 110.
      const double b = std::sqrt(box.SquareExtent()) + 10.0;
      const Frame f = frameOf(type);
      // This corner lies in the section plane. The tool is centred on c across the view and
      // extends from the plane towards the viewer, so the cut removes the front part.
      const gp_XYZ k = c - b * f.x - b * f.y;
      const TopoDS_Shape tool =
          BRepPrimAPI_MakeBox(gp_Ax2(gp_Pnt(k), gp_Dir(f.n), gp_Dir(f.x)), 2 * b, 2 * b, b).Shape();
      BRepAlgoAPI_Cut cut(shape, tool);
      return cut.IsDone() ? cut.Shape() : uncut(QStringLiteral("Geometriefehler beim Schneiden"));
    });
  } catch (...) {
    return uncut(io::currentFailureText());
  }
}

void hatchSection(ViewProjection& out, const TopoDS_Shape& cut, int type, double spacing) {
  // Written so that a NaN spacing is refused as well.
  if (!(spacing > 0) || cut.IsNull()) return;
  const std::size_t before = out.lines.size();
  try {
    io::guarded([&] {
      detail::stageReached(detail::Stage::Hatch);
      std::vector<Loop> loops;
      if (collectLoops(cut, frameOf(type), loops)) hatchLoops(out, loops, spacing);
    });
  } catch (...) {
    // Works because hatching only appends: cutting back to the old size removes just the lines of
    // the failed attempt.
    out.lines.resize(before);
    out.failures << QStringLiteral("Schraffur fehlt: %1").arg(io::currentFailureText());
  }
}

// Reads the extents and circles already in out, so the projection must be filled in first. Threads
// whose axis is neither along nor across the view direction get no marks.
void viewCallouts(ViewProjection& out, const std::vector<ThreadMark>& marks, int type, bool section) {
  if (type == ViewIso) return;
  const Frame f = frameOf(type);
  const auto along = [&](const ThreadMark& m) { return gp_XYZ(m.axis[0], m.axis[1], m.axis[2]).Dot(f.n); };
  std::map<QString, int> counts;
  for (const ThreadMark& m : marks) {
    const double d = along(m);
    // Counted ahead of drawing, since the first callout of a label already states the total.
    if (std::abs(d) > 0.999 && d < 0) ++counts[m.label];
  }
  std::set<QString> labelled;
  for (const ThreadMark& m : marks) {
    const double d = along(m);
    const P2 c = toView(m.origin, f);
    if (std::abs(d) > 0.999) {
      // The axis points away from the viewer, so a tapped hole opens towards them.
      const bool near = d < 0;
      // The thread's second circle: the major one around a tapped hole, the minor one inside an
      // external thread.
      const double r = (m.internal ? m.majorDiameter : m.minorDiameter) / 2;
      // A near thread gets a three-quarter arc that leaves the upper right quadrant open, a far
      // one a full hidden circle.
      out.lines.push_back(near ? threadArc(c, r, LineThread, 90, 360) : threadArc(c, r, LineHidden, 0, 360));
      for (ViewCircle& circle : out.circles) {
        if (std::hypot(circle.center.x - c.x, circle.center.y - c.y) < 0.0001 &&
            std::abs(2 * circle.radius - m.minorDiameter) < 0.05)
          circle.threadCore = true;
      }
      // The label is recorded last, so a thread on the far side does not use up the one callout
      // its label gets.
      if (!near || m.label.isEmpty() || !labelled.insert(m.label).second) continue;
      const P2 mid{(out.min.x + out.max.x) / 2, (out.min.y + out.max.y) / 2};
      // The leader points away from the middle of the view; a thread in the very middle has no
      // such direction and goes to the lower left.
      double a = std::hypot(c.x - mid.x, c.y - mid.y) < 1e-6 ? toRadians(-135)
                                                             : std::atan2(c.y - mid.y, c.x - mid.x);
      // Turns the leader off the straight outward line: 0° becomes 25°, 180° becomes 155°.
      a += toRadians(std::cos(a) >= 0 ? 25 : -25);
      const P2 dir{std::cos(a), std::sin(a)};
      const int count = counts[m.label];
      const QString text = count < 2 ? m.label : QStringLiteral("%1× %2").arg(count).arg(m.label);
      out.callouts.push_back(
          {{c.x + m.majorDiameter / 2 * dir.x, c.y + m.majorDiameter / 2 * dir.y}, dir, text});
    } else if (std::abs(d) < 0.001) {
      const std::array<double, 3> end{m.origin[0] + m.length * m.axis[0], m.origin[1] + m.length * m.axis[1],
                                      m.origin[2] + m.length * m.axis[2]};
      const P2 a = c, b = toView(end, f);
      const double length = std::hypot(b.x - a.x, b.y - a.y);
      // A thread without length has no direction, and the division below would fail.
      if (length < 1e-9) continue;
      const P2 u{(b.x - a.x) / length, (b.y - a.y) / length};
      const P2 n{-u.y, u.x};
      // An internal thread seen from the side lies inside the material, so its lines are hidden
      // unless the view is a section.
      const bool shown = !m.internal || section;
      const double h = (m.internal ? m.majorDiameter : m.minorDiameter) / 2;
      const double major = m.majorDiameter / 2;
      const int threadClass = shown ? LineThread : LineHidden;
      out.lines.push_back(
          segment(threadClass, {a.x + h * n.x, a.y + h * n.y}, {b.x + h * n.x, b.y + h * n.y}));
      out.lines.push_back(
          segment(threadClass, {a.x - h * n.x, a.y - h * n.y}, {b.x - h * n.x, b.y - h * n.y}));
      // The line across the end of the thread, over the full major diameter.
      out.lines.push_back(segment(shown ? LineVisible : LineHidden, {b.x + major * n.x, b.y + major * n.y},
                                  {b.x - major * n.x, b.y - major * n.y}));
      if (!m.internal && !m.label.isEmpty()) {
        // The leader starts halfway along the thread on its major diameter and leaves at 45°
        // between u and n: a thread along +x gives the direction (0.7, 0.7).
        const P2 anchor{(a.x + b.x) / 2 + major * n.x, (a.y + b.y) / 2 + major * n.y};
        out.callouts.push_back({anchor, {0.7 * (u.x + n.x), 0.7 * (u.y + n.y)}, m.label});
      }
    }
  }
}

}  // namespace tvk::drawing
