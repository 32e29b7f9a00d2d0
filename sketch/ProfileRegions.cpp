#include "sketch/ProfileRegions.h"
#include "sketch/KernelGuard.h"

#include <BOPAlgo_Builder.hxx>
#include <BOPAlgo_BuilderFace.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <ElCLib.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Poly_Triangulation.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <algorithm>
#include <cmath>
#include <optional>

#include "sketch/DeepestPoint.h"
#include "sketch/Sketch.h"
#include "sketch/SketchEdges.h"

namespace tvk::sketch {

namespace {

constexpr double kMinArea = 1e-9;
constexpr double kRayChord = 0.005;  // polyline tolerance of curves the ray is tested against

bool segmentCrosses(Vec2 a, Vec2 b, Vec2 p) {
  // Half-open in v: a shared end point on the ray counts for one segment only.
  if ((a.y > p.y) == (b.y > p.y)) return false;
  return a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y) > p.x;
}

// Splits the curves at all their crossings and overlaps; null on failure.
TopoDS_Shape splitEdges(const std::vector<TopoDS_Shape>& edges) {
  if (edges.size() == 1) return edges.front();
  BOPAlgo_Builder builder;
  for (const TopoDS_Shape& e : edges) builder.AddArgument(e);
  builder.SetFuzzyValue(1e-6);
  builder.SetRunParallel(Standard_True);
  builder.Perform();
  if (builder.HasErrors()) return {};
  return builder.Shape();
}

// A square face on the plane reaching well beyond the curves, so that every
// enclosed area becomes a face of its own and the rest touches the frame.
TopoDS_Face frameFace(const TopoDS_Shape& split, const gp_Ax3& plane) {
  Bnd_Box box;
  BRepBndLib::Add(split, box, Standard_True);
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  const Vec2 c = worldToPlane(plane, gp_Pnt((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2));
  const double s = std::max({x1 - x0, y1 - y0, z1 - z0});
  const double h = s < 1 ? 4 : 4 * s;
  return BRepBuilderAPI_MakeFace(new Geom_Plane(plane), c.x - h, c.x + h, c.y - h, c.y + h, 1e-7).Face();
}

// Meshes all regions in one call, spread over the kernel's threads, with the
// Delabella triangulator: the default one slows down steeply on faces with
// hundreds of holes. A face it leaves without triangles gets the default one.
void meshFaces(const std::vector<TopoDS_Shape>& faces) {
  IMeshTools_Parameters params;
  params.Deflection = 0.05;
  params.Angle = 0.3;
  params.Relative = Standard_False;
  params.InParallel = Standard_True;
  params.MeshAlgo = IMeshTools_MeshAlgoType_Delabella;
  BRepMesh_IncrementalMesh(compoundOf(faces), params);
  for (const TopoDS_Shape& f : faces) {
    TopLoc_Location loc;
    const Handle(Poly_Triangulation)& mesh = BRep_Tool::Triangulation(TopoDS::Face(f), loc);
    if (mesh.IsNull() || mesh->NbTriangles() == 0)
      BRepMesh_IncrementalMesh(f, 0.05, Standard_False, 0.3, Standard_False);
  }
}

// Centroid of the largest mesh triangle: well inside even for thin or
// ring-shaped faces, where the centre of mass may lie outside.
gp_Pnt interiorPoint(const TopoDS_Face& face, const gp_Pnt& centreOfMass) {
  TopLoc_Location loc;
  const Handle(Poly_Triangulation)& mesh = BRep_Tool::Triangulation(face, loc);
  if (mesh.IsNull() || mesh->NbTriangles() == 0) return centreOfMass;
  const gp_Trsf trsf = loc.Transformation();
  double best = -1;
  gp_Pnt result = centreOfMass;
  for (int i = 1; i <= mesh->NbTriangles(); ++i) {
    int n1, n2, n3;
    mesh->Triangle(i).Get(n1, n2, n3);
    const gp_Pnt a = mesh->Node(n1).Transformed(trsf);
    const gp_Pnt b = mesh->Node(n2).Transformed(trsf);
    const gp_Pnt c = mesh->Node(n3).Transformed(trsf);
    const double size = gp_Vec(a, b).Crossed(gp_Vec(a, c)).Magnitude();
    if (size > best) {
      best = size;
      result = gp_Pnt((a.XYZ() + b.XYZ() + c.XYZ()) / 3);
    }
  }
  return result;
}

// The integrals of Green's theorem over a boundary of lines and arcs on a
// plane, in its coordinates relative to a point on the boundary (which keeps
// the sums clear of cancellation far from the plane's origin).
class BoundaryIntegrals {
 public:
  explicit BoundaryIntegrals(const gp_Ax3& plane) : plane_(plane) {}

  // A straight piece from a to b.
  void addChord(Vec2 a, Vec2 b) {
    const double twice = cross(a, b);
    area_ += twice / 2;
    moment_ += (a + b) * (twice / 6);
  }

  // The part an arc adds to its chord: the circular segment between them,
  // counted positive where the arc runs counter-clockwise on the plane.
  void addSegment(Vec2 centre, double radius, Vec2 towardsMiddle, double sweep, bool counterClockwise) {
    const double sign = counterClockwise ? 1 : -1;
    const double area = radius * radius / 2 * (sweep - std::sin(sweep));
    const double lever = 2.0 / 3 * std::pow(radius * std::sin(sweep / 2), 3);
    area_ += sign * area;
    moment_ += (centre * area + towardsMiddle * lever) * sign;
  }

  Vec2 at(const gp_Pnt& p) {
    const gp_Vec d(plane_.Location(), p);
    const Vec2 v{d.Dot(gp_Vec(plane_.XDirection())), d.Dot(gp_Vec(plane_.YDirection()))};
    if (!origin_) origin_ = v;
    return v - *origin_;
  }
  Vec2 direction(const gp_Dir& d) const { return {d.Dot(plane_.XDirection()), d.Dot(plane_.YDirection())}; }

  AreaAndCentre result() const {
    const Vec2 c = moment_ / area_ + origin_.value_or(Vec2{});
    return {area_, plane_.Location().Translated(gp_Vec(plane_.XDirection()) * c.x +
                                                gp_Vec(plane_.YDirection()) * c.y)};
  }

 private:
  gp_Ax3 plane_;
  std::optional<Vec2> origin_;
  double area_ = 0;
  Vec2 moment_;
};

// The curve under any trims.
Handle(Geom_Curve) untrimmed(Handle(Geom_Curve) curve) {
  while (const Handle(Geom_TrimmedCurve) t = Handle(Geom_TrimmedCurve)::DownCast(curve))
    curve = t->BasisCurve();
  return curve;
}

// Lines and arcs in the face's plane add their exact share; anything else,
// or a curve off the plane, gives up.
bool addEdge(BoundaryIntegrals& sums, const TopoDS_Edge& edge, const gp_Pln& plane) {
  double first, last;
  const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
  if (curve.IsNull()) return false;
  const bool reversed = edge.Orientation() == TopAbs_REVERSED;
  if (edge.Orientation() != TopAbs_FORWARD && !reversed) return false;
  const Handle(Geom_Curve) basis = untrimmed(curve);
  const double along = std::max(1.0, curve->Value(first).Distance(plane.Location()));
  const gp_Pnt from = curve->Value(reversed ? last : first), to = curve->Value(reversed ? first : last);
  if (plane.Distance(from) > 1e-9 * along || plane.Distance(to) > 1e-9 * along) return false;
  if (Handle(Geom_Line)::DownCast(basis)) {
    const Vec2 a = sums.at(from);
    sums.addChord(a, sums.at(to));
    return true;
  }
  const Handle(Geom_Circle) circle = Handle(Geom_Circle)::DownCast(basis);
  if (circle.IsNull()) return false;
  const gp_Circ circ = circle->Circ();
  if (!circ.Axis().Direction().IsParallel(plane.Axis().Direction(), 1e-12) ||
      plane.Distance(circ.Location()) > 1e-9 * along)
    return false;
  const Vec2 a = sums.at(from);
  sums.addChord(a, sums.at(to));
  const Vec2 e1 = sums.direction(circ.XAxis().Direction()), e2 = sums.direction(circ.YAxis().Direction());
  const double middle = (first + last) / 2;
  const Vec2 towardsMiddle = e1 * std::cos(middle) + e2 * std::sin(middle);
  // The curve runs counter-clockwise on the plane where its own frame does.
  const bool counterClockwise = (cross(e1, e2) > 0) != reversed;
  sums.addSegment(sums.at(circ.Location()), circ.Radius(), towardsMiddle, last - first, counterClockwise);
  return true;
}

// The face measured in closed form where it can be, by the kernel otherwise.
AreaAndCentre measure(const TopoDS_Face& face) {
  if (const std::optional<AreaAndCentre> exact = exactAreaAndCentre(face)) return *exact;
  GProp_GProps props;
  BRepGProp::SurfaceProperties(face, props, Standard_False, Standard_False);
  return {props.Mass(), props.CentreOfMass()};
}

// Curves joined end to end into closed loops that neither cross nor touch one
// another bound one region each (minus the loops directly inside it): no split
// of the curves and no mesh is needed. Decided on polylines of the curves: two
// curves whose polylines keep more than both deviations apart cannot touch.
// Whatever is in doubt takes the general path.
constexpr double kJoin = 1e-6;       // end points this close are one vertex (the split's fuzzy value)
constexpr double kClearance = 1e-5;  // curves closer than this go the general way
constexpr double kCuspAngle = 0.2;   // curves meeting at a sharper angle go the general way
constexpr double kLineCuspAngle = 1e-9;
const double kCuspTangent = std::tan(kCuspAngle);
const double kLineCuspTangent = std::tan(kLineCuspAngle);
constexpr int kMaxCircleSteps = 1 << 16;

struct Polyline {
  std::vector<Vec2> points;
  double deviation = 0;  // of the polyline from the curve
};

Polyline edgePolyline(const TopoDS_Shape& shape, const gp_Ax3& plane) {
  // Forward, so that the first vertex sits at the first curve parameter.
  const TopoDS_Edge edge = TopoDS::Edge(shape.Oriented(TopAbs_FORWARD));
  const BRepAdaptor_Curve curve(edge);
  Polyline result;
  if (curve.GetType() == GeomAbs_Line) {
    result.points = {worldToPlane(plane, curve.Value(curve.FirstParameter())),
                     worldToPlane(plane, curve.Value(curve.LastParameter()))};
  } else if (curve.GetType() == GeomAbs_Circle) {
    // Even steps whose chords keep within the deviation: the same bound as
    // the general sampler's, without its search for where to divide, which
    // was most of finding the regions of a sketch of circles.
    const gp_Circ circle = curve.Circle();
    const double f = curve.FirstParameter(), l = curve.LastParameter();
    const double step = 2 * std::acos(std::max(-1.0, 1 - kRayChord / circle.Radius()));
    // A circle of kilometres gets no more than kMaxCircleSteps: its chords
    // then deviate further, which the checks below are told.
    const double steps = std::ceil((l - f) / step);
    const int n = steps > kMaxCircleSteps ? kMaxCircleSteps : std::max(4, static_cast<int>(steps));
    result.points.reserve(std::size_t(n) + 1);
    for (int i = 0; i <= n; ++i)
      result.points.push_back(worldToPlane(plane, ElCLib::Value(f + (l - f) * i / n, circle)));
    result.deviation = std::max(kRayChord, circle.Radius() * (1 - std::cos((l - f) / (2 * n))));
  } else {
    const GCPnts_QuasiUniformDeflection sampler(curve, kRayChord);
    if (!sampler.IsDone() || sampler.NbPoints() < 2) return {};
    result.points.reserve(sampler.NbPoints());
    for (int i = 1; i <= sampler.NbPoints(); ++i)
      result.points.push_back(worldToPlane(plane, sampler.Value(i)));
    result.deviation = kRayChord;
  }
  // Edges that meet share the very same end point, so that a ray through it
  // is counted by the half-open rule exactly once.
  result.points.front() = worldToPlane(plane, BRep_Tool::Pnt(TopExp::FirstVertex(edge)));
  result.points.back() = worldToPlane(plane, BRep_Tool::Pnt(TopExp::LastVertex(edge)));
  return result;
}

// Shortest distance between two segments; zero when they cross.
double segmentDistance(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  const auto side = [](Vec2 p, Vec2 q, Vec2 r) { return cross(q - p, r - p); };
  const double d1 = side(a, b, c), d2 = side(a, b, d), d3 = side(c, d, a), d4 = side(c, d, b);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return 0;
  const auto toSegment = [](Vec2 p, Vec2 q, Vec2 r) {
    const Vec2 qr = r - q;
    const double len2 = dot(qr, qr);
    const double t = len2 > 0 ? std::clamp(dot(p - q, qr) / len2, 0.0, 1.0) : 0.0;
    return (q + qr * t - p).length();
  };
  return std::min({toSegment(a, c, d), toSegment(b, c, d), toSegment(c, a, b), toSegment(d, a, b)});
}

struct Loop {
  std::vector<std::pair<std::size_t, bool>> edges;  // edge index, run backwards
  std::vector<Vec2> ring;                           // closed: the last point is the first
  std::vector<double> deviation;                    // per ring segment
  double signedArea = 0;                            // of the ring, counter-clockwise positive
  double slack = 0;                                 // how far the ring's area may differ from the curves'
  Vec2 lo, hi;
  int depth = 0;
  int parent = -1;
};

bool ringContains(const Loop& loop, Vec2 p) {
  if (p.x < loop.lo.x || p.x > loop.hi.x || p.y < loop.lo.y || p.y > loop.hi.y) return false;
  int n = 0;
  for (std::size_t i = 1; i < loop.ring.size(); ++i)
    if (segmentCrosses(loop.ring[i - 1], loop.ring[i], p)) ++n;
  return n % 2 == 1;
}

// The curves as closed loops, each end point shared by exactly two curves
// (or a closed curve's own two ends); empty when they do not form such loops.
std::vector<Loop> joinIntoLoops(std::vector<Polyline>& lines) {
  const std::size_t ends = 2 * lines.size();
  const auto endPoint = [&](std::size_t end) -> Vec2& {
    Polyline& l = lines[end / 2];
    return end % 2 == 0 ? l.points.front() : l.points.back();
  };
  std::vector<std::size_t> order(ends);
  for (std::size_t i = 0; i < ends; ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return endPoint(a).x < endPoint(b).x; });
  // Each end point joins the vertex of an earlier one close to it; the
  // vertex's position is taken over exactly.
  std::vector<std::size_t> vertexOf(ends);
  std::vector<std::vector<std::size_t>> vertexEnds;
  for (std::size_t k = 0; k < ends; ++k) {
    const std::size_t end = order[k];
    std::size_t found = vertexEnds.size();
    for (std::size_t j = k; j-- > 0 && endPoint(end).x - endPoint(order[j]).x <= kJoin;)
      if ((endPoint(end) - endPoint(order[j])).length() <= kJoin) found = vertexOf[order[j]];
    if (found == vertexEnds.size())
      vertexEnds.emplace_back();
    else
      endPoint(end) = endPoint(vertexEnds[found].front());
    vertexOf[end] = found;
    vertexEnds[found].push_back(end);
  }
  for (const std::vector<std::size_t>& v : vertexEnds)
    if (v.size() != 2) return {};

  std::vector<Loop> loops;
  std::vector<bool> used(lines.size(), false);
  for (std::size_t first = 0; first < lines.size(); ++first) {
    if (used[first]) continue;
    Loop loop;
    std::size_t edge = first;
    bool backwards = false;
    while (!used[edge]) {
      used[edge] = true;
      loop.edges.emplace_back(edge, backwards);
      const Polyline& l = lines[edge];
      const auto append = [&](Vec2 p) {
        if (!loop.ring.empty()) loop.deviation.push_back(l.deviation);
        loop.ring.push_back(p);
      };
      if (backwards) {
        for (std::size_t i = l.points.size() - (loop.ring.empty() ? 0 : 1); i-- > 0;) append(l.points[i]);
      } else {
        for (std::size_t i = loop.ring.empty() ? 0 : 1; i < l.points.size(); ++i) append(l.points[i]);
      }
      const std::size_t arrival = 2 * edge + (backwards ? 0 : 1);
      const std::vector<std::size_t>& at = vertexEnds[vertexOf[arrival]];
      const std::size_t next = at[0] == arrival ? at[1] : at[0];
      edge = next / 2;
      backwards = next % 2 == 1;
    }
    if (loop.ring.size() < 3 || !(loop.ring.front() == loop.ring.back())) return {};
    loop.lo = loop.hi = loop.ring.front();
    for (std::size_t i = 1; i < loop.ring.size(); ++i) {
      const Vec2 a = loop.ring[i - 1], b = loop.ring[i];
      loop.signedArea += cross(a, b) / 2;
      loop.slack += (b - a).length() * loop.deviation[i - 1];
      loop.lo = {std::min(loop.lo.x, b.x), std::min(loop.lo.y, b.y)};
      loop.hi = {std::max(loop.hi.x, b.x), std::max(loop.hi.y, b.y)};
    }
    loops.push_back(std::move(loop));
  }
  return loops;
}

// No two loops come near each other, and no loop near itself but where its
// neighbouring segments meet.
bool loopsKeepApart(const std::vector<Loop>& loops) {
  struct Segment {
    Vec2 a, b;
    double deviation;
    std::size_t loop, index;
    double lo() const { return std::min(a.x, b.x); }
  };
  std::vector<Segment> segments;
  double widest = 0;
  for (std::size_t l = 0; l < loops.size(); ++l) {
    const Loop& loop = loops[l];
    for (std::size_t i = 1; i < loop.ring.size(); ++i) {
      segments.push_back({loop.ring[i - 1], loop.ring[i], loop.deviation[i - 1], l, i - 1});
      widest = std::max(widest, loop.deviation[i - 1]);
    }
  }
  std::sort(segments.begin(), segments.end(),
            [](const Segment& s, const Segment& t) { return s.lo() < t.lo(); });
  const double reach = 2 * widest + kClearance;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Segment& s = segments[i];
    const double right = std::max(s.a.x, s.b.x) + reach;
    const double bottom = std::min(s.a.y, s.b.y) - reach, top = std::max(s.a.y, s.b.y) + reach;
    for (std::size_t j = i + 1; j < segments.size() && segments[j].lo() <= right; ++j) {
      const Segment& t = segments[j];
      if (std::max(t.a.y, t.b.y) < bottom || std::min(t.a.y, t.b.y) > top) continue;
      const double apart = s.deviation + t.deviation + kClearance;
      const std::size_t n = loops[s.loop].ring.size() - 1;
      const bool sNext = s.loop == t.loop && (s.index + 1) % n == t.index;
      const bool tNext = s.loop == t.loop && (t.index + 1) % n == s.index;
      if (!sNext && !tNext) {
        if (segmentDistance(s.a, s.b, t.a, t.b) <= apart) return false;
        continue;
      }
      // Neighbours meet at one point: they must part there at an angle that
      // leaves no room for touching again within the curves' deviation.
      // The angle between the two is below the limit: a positive dot
      // product and a cross product smaller than the limit's tangent times it
      // (both limits are far below a right angle).
      const double tangent = apart > kClearance ? kCuspTangent : kLineCuspTangent;
      const auto cusp = [&](Vec2 meet, Vec2 u, Vec2 w) {
        const Vec2 a = u - meet, b = w - meet;
        const double along = dot(a, b);
        return along > 0 && std::abs(cross(a, b)) < tangent * along;
      };
      if ((sNext && cusp(s.b, s.a, t.b)) || (tNext && cusp(t.b, t.a, s.b))) return false;
    }
  }
  return true;
}

// Nesting by containment: a loop inside an odd number of others bounds a hole.
void nestLoops(std::vector<Loop>& loops) {
  for (Loop& loop : loops)
    for (const Loop& other : loops)
      if (&other != &loop && ringContains(other, loop.ring.front())) ++loop.depth;
  for (Loop& loop : loops)
    for (std::size_t j = 0; j < loops.size(); ++j)
      if (loops[j].depth == loop.depth - 1 && &loops[j] != &loop && ringContains(loops[j], loop.ring.front()))
        loop.parent = int(j);
}

// The middle of the widest span inside the rings along a few rows across
// them, for areas too thin for the deepest point to stand clear of the
// rings' deviation; nothing when no span is clearly wider than that.
std::optional<Vec2> widestSpanMiddle(const std::vector<const Loop*>& rings) {
  const Loop& outer = *rings.front();
  constexpr int kRows = 7;
  double best = 2 * (kRayChord + kClearance);
  std::optional<Vec2> result;
  std::vector<double> xs;
  for (int row = 1; row <= kRows; ++row) {
    // Off the even fractions, where drawn corners tend to lie.
    const double v = outer.lo.y + (outer.hi.y - outer.lo.y) * (row - 0.5 + 0.0123) / kRows;
    xs.clear();
    for (const Loop* loop : rings)
      for (std::size_t i = 1; i < loop->ring.size(); ++i) {
        const Vec2 a = loop->ring[i - 1], b = loop->ring[i];
        if ((a.y > v) != (b.y > v)) xs.push_back(a.x + (b.x - a.x) * (v - a.y) / (b.y - a.y));
      }
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 1; i < xs.size(); i += 2)
      if (xs[i] - xs[i - 1] > best) {
        best = xs[i] - xs[i - 1];
        result = Vec2{(xs[i] + xs[i - 1]) / 2, v};
      }
  }
  return result;
}

// The deepest point of the area the rings bound (the first one outside,
// the others holes), else the middle of its widest span.
std::optional<Vec2> pointInside(const std::vector<const Loop*>& rings) {
  std::vector<BoundaryPiece> pieces;
  double deviation = 0;
  for (const Loop* loop : rings)
    for (std::size_t i = 1; i < loop->ring.size(); ++i) {
      pieces.push_back({loop->ring[i - 1], loop->ring[i]});
      deviation = std::max(deviation, loop->deviation[i - 1]);
    }
  if (const std::optional<DeepPoint> deep = deepestPoint(pieces, 2 * (deviation + kClearance)))
    return deep->point;
  return widestSpanMiddle(rings);
}

TopoDS_Wire loopWire(const Loop& loop, const std::vector<TopoDS_Shape>& edges, bool counterClockwise) {
  if (loop.edges.size() == 1) {
    // A closed curve of its own, such as a circle: the wire the wire maker
    // would make of it, without its search for connections.
    const TopoDS_Edge& edge = TopoDS::Edge(edges[loop.edges.front().first]);
    if (!BRep_Tool::IsClosed(edge)) return {};
    TopoDS_Wire wire;
    BRep_Builder builder;
    builder.MakeWire(wire);
    builder.Add(wire, edge);
    wire.Closed(Standard_True);
    if ((loop.signedArea > 0) != counterClockwise) wire.Reverse();
    return wire;
  }
  BRepBuilderAPI_MakeWire make;
  for (const auto& [edge, backwards] : loop.edges) make.Add(TopoDS::Edge(edges[edge]));
  if (!make.IsDone()) return {};
  TopoDS_Wire wire = make.Wire();
  if (!BRep_Tool::IsClosed(wire)) return {};
  if ((loop.signedArea > 0) != counterClockwise) wire.Reverse();
  return wire;
}

std::optional<std::vector<ProfileRegion>> disjointLoopRegions(const std::vector<TopoDS_Shape>& edges,
                                                              const gp_Ax3& plane) {
  std::vector<Polyline> lines;
  lines.reserve(edges.size());
  for (const TopoDS_Shape& e : edges) {
    lines.push_back(edgePolyline(e, plane));
    if (lines.back().points.size() < 2) return std::nullopt;
  }
  std::vector<Loop> loops = joinIntoLoops(lines);
  if (loops.empty() || !loopsKeepApart(loops)) return std::nullopt;
  nestLoops(loops);

  const Handle(Geom_Plane) surface = new Geom_Plane(plane);
  std::vector<ProfileRegion> regions;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    std::vector<const Loop*> rings{&loops[i]};
    for (const Loop& inner : loops)
      if (inner.parent == int(i)) rings.push_back(&inner);
    BRepBuilderAPI_MakeFace make(surface, loopWire(loops[i], edges, true), Standard_False);
    double expected = std::abs(loops[i].signedArea), slack = loops[i].slack;
    for (std::size_t k = 1; k < rings.size() && make.IsDone(); ++k) {
      const TopoDS_Wire hole = loopWire(*rings[k], edges, false);
      if (hole.IsNull()) return std::nullopt;
      make.Add(hole);
      expected -= std::abs(rings[k]->signedArea);
      slack += rings[k]->slack;
    }
    if (!make.IsDone()) return std::nullopt;
    const TopoDS_Face face = make.Face();
    const AreaAndCentre measured = measure(face);
    const double area = measured.area;
    // A wrongly turned wire shows as an area far from the rings' own.
    if (!(std::abs(area - expected) <= 2 * slack + 1e-9 * (1 + expected))) return std::nullopt;
    if (!(area >= kMinArea)) continue;
    const std::optional<Vec2> point = pointInside(rings);
    if (!point) return std::nullopt;
    regions.push_back({face, *point, area, loops[i].depth % 2 == 0, measured.centre});
  }
  return regions;
}

std::vector<ProfileRegion> computeRegions(const Sketch& sketch, const gp_Ax3& plane, RegionSearch search) {
  std::vector<TopoDS_Shape> edges;
  for (const Entity& e : sketch.entities) {
    if (e.kind == Point || e.construction) continue;
    TopoDS_Shape edge = entityEdge(sketch, e.id, plane);
    if (!edge.IsNull()) edges.push_back(edge);
  }
  if (edges.empty()) return {};
  if (search != RegionSearch::General) {
    std::optional<std::vector<ProfileRegion>> loops = disjointLoopRegions(edges, plane);
    if (loops || search == RegionSearch::DisjointLoopsOnly)
      return loops ? std::move(*loops) : std::vector<ProfileRegion>{};
  }

  const TopoDS_Shape split = splitEdges(edges);
  if (split.IsNull()) return {};

  TopoDS_Face frame = frameFace(split, plane);
  frame.Orientation(TopAbs_FORWARD);
  TopTools_ListOfShape bounds;
  TopTools_MapOfShape frameEdges;
  for (TopExp_Explorer it(frame, TopAbs_EDGE); it.More(); it.Next()) {
    bounds.Append(it.Current());
    frameEdges.Add(it.Current());
  }
  // An edge shared by the images of two overlapping curves is listed once.
  TopTools_IndexedMapOfShape splitEdgeMap;
  TopExp::MapShapes(split, TopAbs_EDGE, splitEdgeMap);
  for (int i = 1; i <= splitEdgeMap.Extent(); ++i) {
    const TopoDS_Shape& e = splitEdgeMap(i);
    bounds.Append(e.Oriented(TopAbs_FORWARD));
    bounds.Append(e.Oriented(TopAbs_REVERSED));
  }
  BOPAlgo_BuilderFace faces;
  faces.SetFace(frame);
  faces.SetShapes(bounds);
  faces.Perform();
  if (faces.HasErrors()) return {};

  std::vector<TopoDS_Shape> kept;
  std::vector<std::pair<double, gp_Pnt>> measures;  // area and centre of mass
  // Only edges between two different faces can separate material from a hole.
  // A dangling curve, or the part of a curve that sticks out of an outline,
  // has the same face on both sides (the builder keeps it as an internal
  // edge): it bounds nothing, so it must not decide the fill. Every other
  // edge lies between an enclosed face and a neighbour, and counts once
  // however many curves were drawn over it.
  TopTools_IndexedMapOfShape boundary;
  for (TopTools_ListOfShape::Iterator it(faces.Areas()); it.More(); it.Next()) {
    const TopoDS_Face face = TopoDS::Face(it.Value());
    bool outside = false;
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More() && !outside; e.Next())
      outside = frameEdges.Contains(e.Current());
    if (outside) continue;
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
      const TopAbs_Orientation side = e.Current().Orientation();
      if (side == TopAbs_FORWARD || side == TopAbs_REVERSED) boundary.Add(e.Current());
    }
    const AreaAndCentre measured = measure(face);
    const double area = std::abs(measured.area);
    if (!(area >= kMinArea)) continue;
    kept.push_back(face);
    measures.emplace_back(area, measured.centre);
  }
  meshFaces(kept);

  const RayCrossings rays(std::vector<TopoDS_Shape>(boundary.cbegin(), boundary.cend()), plane);
  std::vector<ProfileRegion> regions;
  regions.reserve(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const TopoDS_Face& face = TopoDS::Face(kept[i]);
    std::vector<BoundaryPiece> pieces;
    double deviation = 0;
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
      const TopAbs_Orientation side = e.Current().Orientation();
      const Polyline line = edgePolyline(e.Current(), plane);
      deviation = std::max(deviation, line.deviation);
      for (std::size_t k = 1; k < line.points.size(); ++k)
        pieces.push_back(
            {line.points[k - 1], line.points[k], side == TopAbs_FORWARD || side == TopAbs_REVERSED});
    }
    // The mesh's largest triangle where the area is too thin to tell its
    // deepest point from the polylines' deviation.
    const std::optional<DeepPoint> deep = deepestPoint(pieces, 2 * (deviation + kClearance));
    const Vec2 point = deep ? deep->point : worldToPlane(plane, interiorPoint(face, measures[i].second));
    regions.push_back({kept[i], point, measures[i].first, rays.count(point) % 2 == 1, measures[i].second});
  }
  return regions;
}

}  // namespace

TopoDS_Compound compoundOf(const std::vector<TopoDS_Shape>& shapes) {
  TopoDS_Compound compound;
  BRep_Builder builder;
  builder.MakeCompound(compound);
  for (const TopoDS_Shape& s : shapes)
    if (!s.IsNull()) builder.Add(compound, s);
  return compound;
}

TopoDS_Shape fuseRegions(const std::vector<TopoDS_Shape>& faces) {
  if (faces.empty()) return {};
  if (faces.size() == 1) return faces.front();
  try {
    return guarded([&]() -> TopoDS_Shape {
      TopTools_ListOfShape arguments, tools;
      arguments.Append(faces.front());
      for (std::size_t i = 1; i < faces.size(); ++i) tools.Append(faces[i]);
      BRepAlgoAPI_Fuse fuse;
      fuse.SetArguments(arguments);
      fuse.SetTools(tools);
      fuse.Build();
      if (!fuse.IsDone()) return compoundOf(faces);
      ShapeUpgrade_UnifySameDomain unify(fuse.Shape(), Standard_True, Standard_True, Standard_False);
      unify.Build();
      return unify.Shape();
    });
  } catch (...) {
    // The faces are still a valid profile, only not merged.
    logFailure("Profilbereiche vereinigen");
    return compoundOf(faces);
  }
}

RayCrossings::RayCrossings(const std::vector<TopoDS_Shape>& edges, const gp_Ax3& plane) {
  for (const TopoDS_Shape& shape : edges) {
    const std::vector<Vec2> poly = edgePolyline(shape, plane).points;
    for (std::size_t i = 1; i < poly.size(); ++i) segments_.emplace_back(poly[i - 1], poly[i]);
  }
}

int RayCrossings::count(Vec2 p) const {
  int n = 0;
  for (const auto& [a, b] : segments_)
    if (segmentCrosses(a, b, p)) ++n;
  return n;
}

std::vector<ProfileRegion> profileRegions(const Sketch& sketch, const gp_Ax3& plane, RegionSearch search) {
  try {
    return guarded([&] { return computeRegions(sketch, plane, search); });
  } catch (...) {
    logFailure("Profilbereiche");  // the sketch then has no profile to offer
    return {};
  }
}

std::optional<AreaAndCentre> exactAreaAndCentre(const TopoDS_Shape& shape) {
  if (shape.IsNull() || shape.ShapeType() != TopAbs_FACE || !shape.Location().IsIdentity())
    return std::nullopt;
  const TopoDS_Face face = TopoDS::Face(shape.Oriented(TopAbs_FORWARD));
  TopLoc_Location location;
  const Handle(Geom_Plane) surface = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face, location));
  if (surface.IsNull() || !location.IsIdentity()) return std::nullopt;
  const gp_Pln plane = surface->Pln();
  BoundaryIntegrals sums(plane.Position());
  for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next())
    if (!addEdge(sums, TopoDS::Edge(e.Current()), plane)) return std::nullopt;
  const AreaAndCentre result = sums.result();
  if (!std::isfinite(result.area) || result.area == 0) return std::nullopt;
  return result;
}

bool faceContains(const TopoDS_Shape& face, const gp_Ax3& plane, Vec2 p) {
  if (face.IsNull() || face.ShapeType() != TopAbs_FACE) return false;
  try {
    return guarded([&] {
      BRepClass_FaceClassifier classifier(TopoDS::Face(face), planeToWorld(plane, p), 1e-6, Standard_False,
                                          0.1);
      return classifier.State() == TopAbs_IN;
    });
  } catch (...) {
    logFailure("Punkt in Fläche");
    return false;
  }
}

}  // namespace tvk::sketch
