#include "model/builders/CombineBodies.h"
#include "io/KernelGuard.h"

#include <BOPAlgo_PaveFiller.hxx>
#include <BOPDS_DS.hxx>
#include <BOPDS_Iterator.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <ShapeFix_Shape.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_TShape.hxx>
#include <TopoDS_Vertex.hxx>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Feature.h"
#include "model/FeatureError.h"
#include "model/ShapeOps.h"
#include "model/builders/Bodies.h"
#include "model/builders/SkinCheck.h"

namespace tvk::model {

namespace {

// Bodies whose boxes come this close to the tool's box are candidates, and
// shapes this close to each other touch.
constexpr double kReach = 1e-6;

// How many points of each solid a contact test classifies before it measures
// the distance between the shapes.
constexpr int kProbePoints = 24;

// How many tool shapes each thread remembers as checked.
constexpr std::size_t kRememberedTools = 64;

std::atomic<std::uint64_t> toolChecks{0};

std::atomic<bool> separateApartPairs{true};
std::atomic<std::uint64_t> separatedPairs{0};

// The kernel's shape check of a tool, once per shape: a tool that comes back
// (one a builder keeps, a body combined again) is answered from the last
// check. A shape is the same when its own topology, placement and orientation
// are; holding the topology keeps it from being freed and its address reused.
bool passesCheck(const TopoDS_Shape& tool) {
  struct Checked {
    Handle(TopoDS_TShape) topology;
    TopLoc_Location location;
    TopAbs_Orientation orientation;
    bool valid;
  };
  thread_local std::deque<Checked> recent;
  for (const Checked& c : recent)
    if (c.topology == tool.TShape() && c.location.IsEqual(tool.Location()) &&
        c.orientation == tool.Orientation())
      return c.valid;
  ++toolChecks;
  const bool valid = BRepCheck_Analyzer(tool, Standard_True, Standard_False).IsValid();
  recent.push_back({tool.TShape(), tool.Location(), tool.Orientation(), valid});
  if (recent.size() > kRememberedTools) recent.pop_front();
  return valid;
}

TopoDS_Shape repaired(const TopoDS_Shape& tool, ToolCheck check) {
  if (check == ToolCheck::Trusted || (check == ToolCheck::Skin && evidentlyValidSkin(tool))) return tool;
  if (passesCheck(tool)) return tool;
  ShapeFix_Shape fix(tool);
  fix.Perform();
  return fix.Shape();
}

// Points of each solid of the shape that a contact test tries: its first
// vertex, then points spread along its edges, at most kProbePoints in all.
std::vector<gp_Pnt> probePoints(const TopoDS_Shape& solid) {
  std::vector<gp_Pnt> points;
  TopExp_Explorer vertex(solid, TopAbs_VERTEX);
  if (vertex.More()) points.push_back(BRep_Tool::Pnt(TopoDS::Vertex(vertex.Current())));
  TopTools_IndexedMapOfShape edges;
  TopExp::MapShapes(solid, TopAbs_EDGE, edges);
  const int perEdge = edges.IsEmpty() ? 0 : std::max(1, kProbePoints / edges.Extent());
  for (int i = 1; i <= edges.Extent() && int(points.size()) < kProbePoints; ++i) {
    const TopoDS_Edge& edge = TopoDS::Edge(edges(i));
    if (BRep_Tool::Degenerated(edge)) continue;
    const BRepAdaptor_Curve curve(edge);
    const double first = curve.FirstParameter(), last = curve.LastParameter();
    for (int k = 1; k <= perEdge && int(points.size()) < kProbePoints; ++k)
      points.push_back(curve.Value(first + (last - first) * k / (perEdge + 1)));
  }
  return points;
}

// Whether a point of a solid of `probe` lies inside a solid of `container`.
// Only points in the solid's box are classified, and a solid is prepared for
// classifying only when one is.
bool holdsPointOf(const TopoDS_Shape& container, const TopoDS_Shape& probe) {
  std::vector<gp_Pnt> points;
  for (TopExp_Explorer part(probe, TopAbs_SOLID); part.More(); part.Next()) {
    const std::vector<gp_Pnt> more = probePoints(part.Current());
    points.insert(points.end(), more.begin(), more.end());
  }
  for (TopExp_Explorer solid(container, TopAbs_SOLID); solid.More(); solid.Next()) {
    Bnd_Box box;
    addToBox(solid.Current(), box);
    std::optional<BRepClass3d_SolidClassifier> classifier;
    for (const gp_Pnt& p : points) {
      if (box.IsOut(p)) continue;
      if (!classifier) classifier.emplace(solid.Current());
      classifier->Perform(p, kReach);
      if (classifier->State() == TopAbs_IN) return true;
    }
  }
  return false;
}

// Evaluation work of a curve: poles times the terms of each pole's basis
// function, and a small constant for an analytic curve.
double curveWork(const Adaptor3d_Curve& curve) {
  switch (curve.GetType()) {
    case GeomAbs_BSplineCurve:
    case GeomAbs_BezierCurve:
      return double(curve.NbPoles()) * (curve.Degree() + 1);
    case GeomAbs_OffsetCurve:
    case GeomAbs_OtherCurve:
      return 100;
    default:
      return 2;
  }
}

// A rough measure of what classifying points inside the shape costs the
// kernel: it samples every face it casts a ray at, and a freeform face costs
// by its poles and degrees. A coil spring's single swept face (degree 11 along
// eight turns) outweighs a gear's forty extruded flanks by far.
double classifyingWork(const TopoDS_Shape& shape) {
  double work = 0;
  for (TopExp_Explorer face(shape, TopAbs_FACE); face.More(); face.Next()) {
    const BRepAdaptor_Surface surface(TopoDS::Face(face.Current()), Standard_False);
    switch (surface.GetType()) {
      case GeomAbs_Plane:
        work += 1;
        break;
      case GeomAbs_Cylinder:
      case GeomAbs_Cone:
      case GeomAbs_Sphere:
      case GeomAbs_Torus:
        work += 2;
        break;
      case GeomAbs_BSplineSurface:
      case GeomAbs_BezierSurface:
        work += double(surface.NbUPoles()) * (surface.UDegree() + 1) * surface.NbVPoles() *
                (surface.VDegree() + 1);
        break;
      case GeomAbs_SurfaceOfExtrusion:
      case GeomAbs_SurfaceOfRevolution:
        work += 2 * curveWork(*surface.BasisCurve());
        break;
      default:
        work += 100;
        break;
    }
  }
  return work;
}

// Whether the shapes really meet, one inside the other included. A point of
// one inside the other settles it at once: the distance between all their
// faces, which it otherwise takes, costs the kernel many seconds for two
// bodies of many freeform faces (a spring joined through a gear). Points are
// tried in the solid that is cheaper to classify in first: the answer is the
// same either way, but classifying a box's points in a coil spring costs the
// kernel about a second where the spring's points in the box cost
// milliseconds. When the kernel cannot tell, the box test alone decides.
bool touches(const TopoDS_Shape& a, const TopoDS_Shape& b) {
  try {
    return io::guarded([&] {
      const bool aFirst = classifyingWork(a) <= classifyingWork(b);
      const TopoDS_Shape& cheap = aFirst ? a : b;
      const TopoDS_Shape& dear = aFirst ? b : a;
      if (holdsPointOf(cheap, dear) || holdsPointOf(dear, cheap)) return true;
      // No tried point lies inside: the distance between the boundaries
      // tells whether they meet or one holds the other.
      BRepExtrema_DistShapeShape distance(a, b);
      return !distance.IsDone() || distance.InnerSolution() || distance.Value() <= kReach;
    });
  } catch (const Standard_Failure&) {
    return true;
  }
}

// Bodies near the tool, in ascending id order. Boxes alone would let a join
// swallow a body that merely lies in the tool's box, and an intersection fail
// on it, so for those the contact is confirmed; a cut of an untouched body
// changes nothing and needs no check.
std::vector<int> automaticTargets(const BuildState& state, const TopoDS_Shape& tool, bool confirmContact) {
  Bnd_Box toolBox;
  addToBox(tool, toolBox);
  std::vector<int> found;
  for (const auto& [id, body] : state.bodies) {
    if (body.shape.IsNull()) continue;
    Bnd_Box box;
    addToBox(body.shape, box);
    box.Enlarge(kReach);
    if (box.IsOut(toolBox)) continue;
    if (confirmContact && !touches(tool, body.shape)) continue;
    found.push_back(id);
  }
  return found;
}

// Each existing body once, in the order given: a repeated id would make a join
// erase the very body it keeps.
std::vector<int> existingOnce(const BuildState& state, const std::vector<int>& ids) {
  std::vector<int> out;
  for (int id : ids)
    if (state.bodies.count(id) && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  return out;
}

// Freeform faces that the union pairs with at least this many sub-shapes of
// the other shapes are cut into pieces to tell which of those lie apart.
constexpr int kManyPairs = 40;

// Sub-shapes at least this far apart, and four times the largest tolerance
// of an edge or vertex, are told apart by boxes of a freeform face's pieces.
constexpr double kApart = 1e-3;

// How often a freeform face's pieces are halved at most: a spring's wire,
// eight turns long, down to pieces of a sixteenth of its round and a
// sixty-fourth of a turn, where a letter passing within a tenth of a
// millimetre is told apart.
constexpr int kMaxCuts = 16;

// Pieces a face is cut into at most in one union: a box that reaches into
// many pieces without touching the face would otherwise have each of them cut
// down to the last halving. Past it, pieces stay whole and count as reached.
constexpr std::size_t kMaxCells = 2048;

// The surface of a freeform face as a B-spline without placement, or null.
Handle(Geom_BSplineSurface) freeformSurface(const TopoDS_Face& face, TopLoc_Location& location) {
  Handle(Geom_Surface) surface = BRep_Tool::Surface(face, location);
  while (auto trimmed = Handle(Geom_RectangularTrimmedSurface)::DownCast(surface))
    surface = trimmed->BasisSurface();
  if (auto bezier = Handle(Geom_BezierSurface)::DownCast(surface))
    return GeomConvert::SurfaceToBSplineSurface(bezier);
  return Handle(Geom_BSplineSurface)::DownCast(surface);
}

// Whether a box may reach a freeform face. A B-spline with positive weights
// lies in the hull of its control points, so a box that misses the box of a
// piece's control points misses that piece of the face. The face's surface is
// cut into pieces, each in two across its longer side, only where a box
// reaches into a piece, down to kMaxCuts.
class FaceCells {
 public:
  FaceCells(const TopoDS_Face& face, double gap) : gap(gap) {
    try {
      TopLoc_Location location;
      const Handle(Geom_BSplineSurface) surface = freeformSurface(face, location);
      if (surface.IsNull()) return;
      if (const TColStd_Array2OfReal* weights = surface->Weights())
        for (int i = weights->LowerRow(); i <= weights->UpperRow(); ++i)
          for (int j = weights->LowerCol(); j <= weights->UpperCol(); ++j)
            if (!((*weights)(i, j) > 0)) return;
      placement = location.Transformation();
      double u0, u1, v0, v1, su0, su1, sv0, sv1;
      BRepTools::UVBounds(face, u0, u1, v0, v1);
      surface->Bounds(su0, su1, sv0, sv1);
      // The face's pcurves may stray beyond the surface's bounds by their
      // tolerance; a periodic surface repeats past them.
      const auto range = [](bool periodic, double period, double& a, double& b, double first, double last) {
        if (periodic && b - a >= period) a = first, b = last;
        if (!periodic) a = std::max(a, first), b = std::min(b, last);
      };
      range(surface->IsUPeriodic(), surface->IsUPeriodic() ? surface->UPeriod() : 0, u0, u1, su0, su1);
      range(surface->IsVPeriodic(), surface->IsVPeriodic() ? surface->VPeriod() : 0, v0, v1, sv0, sv1);
      const auto piece = Handle(Geom_BSplineSurface)::DownCast(surface->Copy());
      piece->Segment(u0, u1, v0, v1);
      cells.push_back(cell(piece, 0));
    } catch (const Standard_Failure&) {
      cells.clear();
    }
  }

  bool usable() const { return !cells.empty(); }
  bool mayReach(const Bnd_Box& box) { return mayReach(0, box); }

 private:
  struct Cell {
    Handle(Geom_BSplineSurface) piece;
    Bnd_Box box;
    int cuts;
    int halves;  // index of the first half; -1 not cut yet, -2 not to be cut
  };

  Cell cell(const Handle(Geom_BSplineSurface) & piece, int cuts) const {
    Cell c{piece, {}, cuts, cuts < kMaxCuts ? -1 : -2};
    const TColgp_Array2OfPnt& poles = piece->Poles();
    for (int i = poles.LowerRow(); i <= poles.UpperRow(); ++i)
      for (int j = poles.LowerCol(); j <= poles.UpperCol(); ++j)
        c.box.Add(poles(i, j).Transformed(placement));
    c.box.Enlarge(gap);
    return c;
  }

  // Length of the polyline through points spread along the piece's middle
  // line across u (or v).
  static double sideLength(const Geom_BSplineSurface& piece, bool alongU) {
    double u0, u1, v0, v1;
    piece.Bounds(u0, u1, v0, v1);
    double length = 0;
    gp_Pnt last;
    for (int k = 0; k <= 4; ++k) {
      const gp_Pnt p = alongU ? piece.Value(u0 + (u1 - u0) * k / 4, (v0 + v1) / 2)
                              : piece.Value((u0 + u1) / 2, v0 + (v1 - v0) * k / 4);
      if (k > 0) length += last.Distance(p);
      last = p;
    }
    return length;
  }

  void cut(int index) {
    cells[index].halves = -2;
    if (cells.size() + 2 > kMaxCells) return;
    try {
      const Handle(Geom_BSplineSurface) piece = cells[index].piece;
      const int cuts = cells[index].cuts + 1;
      double u0, u1, v0, v1;
      piece->Bounds(u0, u1, v0, v1);
      const bool acrossU = sideLength(*piece, true) >= sideLength(*piece, false);
      const auto first = Handle(Geom_BSplineSurface)::DownCast(piece->Copy());
      const auto second = Handle(Geom_BSplineSurface)::DownCast(piece->Copy());
      if (acrossU) {
        first->Segment(u0, (u0 + u1) / 2, v0, v1);
        second->Segment((u0 + u1) / 2, u1, v0, v1);
      } else {
        first->Segment(u0, u1, v0, (v0 + v1) / 2);
        second->Segment(u0, u1, (v0 + v1) / 2, v1);
      }
      Cell a = cell(first, cuts), b = cell(second, cuts);
      cells.push_back(std::move(a));
      cells.push_back(std::move(b));
      cells[index].halves = int(cells.size()) - 2;
    } catch (const Standard_Failure&) {
      // The piece stays whole and is taken as reached wherever its box is.
    }
  }

  bool mayReach(int index, const Bnd_Box& box) {
    if (cells[index].box.IsOut(box)) return false;
    if (cells[index].halves == -1) cut(index);
    const int halves = cells[index].halves;
    if (halves < 0) return true;
    return mayReach(halves, box) || mayReach(halves + 1, box);
  }

  std::vector<Cell> cells;
  gp_Trsf placement;
  double gap;
};

bool isFreeform(const TopoDS_Face& face) {
  const GeomAbs_SurfaceType type = BRepAdaptor_Surface(face, Standard_False).GetType();
  return type == GeomAbs_BSplineSurface || type == GeomAbs_BezierSurface;
}

// The largest tolerance of an edge or vertex of the shapes a union is made of.
double largestTolerance(const BOPDS_DS& ds) {
  double largest = 0;
  for (int i = 0; i < ds.NbSourceShapes(); ++i) {
    const TopoDS_Shape& shape = ds.Shape(i);
    if (shape.ShapeType() == TopAbs_EDGE)
      largest = std::max(largest, BRep_Tool::Tolerance(TopoDS::Edge(shape)));
    else if (shape.ShapeType() == TopAbs_VERTEX)
      largest = std::max(largest, BRep_Tool::Tolerance(TopoDS::Vertex(shape)));
  }
  return largest;
}

// The union's pairs of sub-shapes to intersect, less those where one is a
// freeform face (or an edge on one) that many pairs meet and the other lies
// provably apart from it. The kernel pairs sub-shapes by their boxes, and a
// freeform face's box comes from all its control points: a coil spring's one
// face around eight turns holds every letter of a text that its wire passes
// near, and the kernel samples the whole face for each. A pair apart adds
// nothing to the union, so leaving it out changes no result.
class SeparatingIterator : public BOPDS_Iterator {
 public:
  explicit SeparatingIterator(const Handle(NCollection_BaseAllocator) & allocator)
      : BOPDS_Iterator(allocator) {}

  // How far apart the pairs left out are at least, and how many they are.
  double margin = 0;
  std::uint64_t separated = 0;

 protected:
  void Intersect(const Handle(IntTools_Context) & context, const Standard_Boolean useOBB,
                 const Standard_Real fuzzy) override {
    BOPDS_Iterator::Intersect(context, useOBB, fuzzy);
    separate(fuzzy);
  }

 private:
  void separate(double fuzzy);
};

void SeparatingIterator::separate(double fuzzy) {
  const int count = myDS->NbSourceShapes();
  // Pairs each freeform face meets, itself or by its edges.
  std::vector<int> faceOf(count, -1), pairs(count, 0);
  for (int i = 0; i < count; ++i)
    if (myDS->ShapeInfo(i).ShapeType() == TopAbs_FACE && isFreeform(TopoDS::Face(myDS->Shape(i))))
      faceOf[i] = i;
  for (int i = 0; i < count; ++i) {
    if (faceOf[i] != i) continue;
    for (TopExp_Explorer edge(myDS->Shape(i), TopAbs_EDGE); edge.More(); edge.Next()) {
      const int e = myDS->Index(edge.Current());
      if (e >= 0 && faceOf[e] < 0) faceOf[e] = i;
    }
  }
  for (int list = 0; list < myLists.Length(); ++list)
    for (BOPDS_VectorOfPair::Iterator it(myLists(list)); it.More(); it.Next()) {
      Standard_Integer a, b;
      it.Value().Indices(a, b);
      if (faceOf[a] >= 0) ++pairs[faceOf[a]];
      if (faceOf[b] >= 0) ++pairs[faceOf[b]];
    }
  margin = std::max(kApart, 4 * (largestTolerance(*myDS) + fuzzy));
  std::vector<std::unique_ptr<FaceCells>> cells(count);
  bool any = false;
  for (int i = 0; i < count; ++i) {
    if (faceOf[i] != i || pairs[i] < kManyPairs) continue;
    const TopoDS_Face& face = TopoDS::Face(myDS->Shape(i));
    double tolerance = BRep_Tool::Tolerance(face);
    for (TopExp_Explorer edge(face, TopAbs_EDGE); edge.More(); edge.Next())
      tolerance = std::max(tolerance, BRep_Tool::Tolerance(TopoDS::Edge(edge.Current())));
    for (TopExp_Explorer vertex(face, TopAbs_VERTEX); vertex.More(); vertex.Next())
      tolerance = std::max(tolerance, BRep_Tool::Tolerance(TopoDS::Vertex(vertex.Current())));
    auto c = std::make_unique<FaceCells>(face, tolerance + fuzzy + margin);
    if (c->usable()) cells[i] = std::move(c), any = true;
  }
  if (!any) return;
  const auto apart = [&](int covered, int other) {
    const int face = faceOf[covered];
    return face >= 0 && cells[face] && !cells[face]->mayReach(myDS->ShapeInfo(other).Box());
  };
  for (int list = 0; list < myLists.Length(); ++list) {
    BOPDS_VectorOfPair kept(256, myAllocator);
    for (BOPDS_VectorOfPair::Iterator it(myLists(list)); it.More(); it.Next()) {
      Standard_Integer a, b;
      it.Value().Indices(a, b);
      if (apart(a, b) || apart(b, a)) {
        ++separated;
        continue;
      }
      kept.Append(it.Value());
    }
    myLists.ChangeValue(list) = kept;
  }
  separatedPairs += separated;
}

class SeparatingFiller : public BOPAlgo_PaveFiller {
 public:
  // Whether what the union found stays clear of the pairs left out: the
  // kernel takes an existing edge within a section's tolerance of another
  // face for lying on the section, and it would have measured the distance
  // of an edge left out.
  bool separationHolds() const {
    if (!separating || separating->separated == 0) return true;
    double sections = 0;
    const BOPDS_VectorOfInterfFF& ffs = myDS->InterfFF();
    for (int i = 0; i < ffs.Length(); ++i) {
      const BOPDS_VectorOfCurve& curves = ffs(i).Curves();
      for (int k = 0; k < curves.Length(); ++k)
        sections = std::max({sections, curves(k).Tolerance(), curves(k).TangentialTolerance()});
    }
    return largestTolerance(*myDS) + sections + myFuzzyValue < separating->margin;
  }

 protected:
  void Init(const Message_ProgressRange& range) override {
    separating = nullptr;
    BOPAlgo_PaveFiller::Init(range);
    if (HasErrors()) return;
    delete myIterator;
    myIterator = separating = new SeparatingIterator(myAllocator);
    myIterator->SetRunParallel(myRunParallel);
    myIterator->SetDS(myDS);
    myIterator->Prepare(myContext, myUseOBB, myFuzzyValue);
  }

 private:
  // The iterator the filler owns.
  SeparatingIterator* separating = nullptr;
};

// fuseInOneRun, with the pairs of sub-shapes provably apart left out. Where
// a section's tolerance comes too close to telling pairs apart (none of the
// parts does so), the union is made again the plain way; it then starts from
// the vertex tolerances the first run widened, as a repeated union would.
TopoDS_Shape fuseApart(const std::vector<TopoDS_Shape>& shapes, const char* failure) {
  TopTools_ListOfShape all;
  for (const TopoDS_Shape& s : shapes) all.Append(s);
  SeparatingFiller filler;
  filler.SetArguments(all);
  filler.SetRunParallel(true);
  filler.Perform();
  if (filler.HasErrors() || !filler.separationHolds()) return fuseInOneRun(shapes, true, failure);
  return fuseInOneRun(shapes, true, failure, &filler);
}

// Only a freeform face has pairs to leave out; without one the filler would
// pair the sub-shapes twice for nothing.
bool hasFreeformFace(const std::vector<TopoDS_Shape>& shapes) {
  for (const TopoDS_Shape& shape : shapes)
    for (TopExp_Explorer face(shape, TopAbs_FACE); face.More(); face.Next())
      if (isFreeform(TopoDS::Face(face.Current()))) return true;
  return false;
}

// The union of the bodies and the tool.
TopoDS_Shape joined(const std::vector<TopoDS_Shape>& bodies, const TopoDS_Shape& tool) {
  std::vector<TopoDS_Shape> shapes{bodies.front(), tool};
  shapes.insert(shapes.end(), bodies.begin() + 1, bodies.end());
  constexpr const char* failure = "Verbinden fehlgeschlagen";
  if (separateApartPairs && hasFreeformFace(shapes)) return fuseApart(shapes, failure);
  return fuseInOneRun(shapes, true, failure);
}

int join(BuildState& state, const TopoDS_Shape& tool, const std::vector<int>& targets) {
  Body& first = state.bodies.at(targets.front());
  std::vector<TopoDS_Shape> bodies{first.shape};
  for (std::size_t i = 1; i < targets.size(); ++i) bodies.push_back(state.bodies.at(targets[i]).shape);
  first.shape = joined(bodies, tool);
  for (std::size_t i = 1; i < targets.size(); ++i) state.bodies.erase(targets[i]);
  return targets.front();
}

double volumeOf(const TopoDS_Shape& shape) {
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  return props.Mass();
}

// Points of the tool this deep inside a body show that the tool reaches into
// it, rather than touching it within the kernel's tolerances.
constexpr double kReachesInto = 1e-3;

// A share of the body's volume below which a cut counts as having removed
// nothing; well above the error of the volume integration.
constexpr double kNothingRemoved = 1e-7;

// Whether a point of the tool lies inside the body, clear of its boundary.
bool reachesInto(const TopoDS_Shape& body, const TopoDS_Shape& tool) {
  try {
    return io::guarded([&] {
      std::vector<gp_Pnt> points;
      for (TopExp_Explorer part(tool, TopAbs_SOLID); part.More(); part.Next()) {
        const std::vector<gp_Pnt> more = probePoints(part.Current());
        points.insert(points.end(), more.begin(), more.end());
      }
      for (TopExp_Explorer solid(body, TopAbs_SOLID); solid.More(); solid.Next()) {
        BRepClass3d_SolidClassifier classifier(solid.Current());
        for (const gp_Pnt& p : points) {
          classifier.Perform(p, kReachesInto);
          if (classifier.State() == TopAbs_IN) return true;
        }
      }
      return false;
    });
  } catch (const Standard_Failure&) {
    return false;
  }
}

// The kernel's Boolean can split a body's faces along the tool and still keep
// or drop all of them, and then reports success. A cut removes at most the
// tool's volume, and something wherever the tool reaches into the body.
void checkCutRemoved(const Body& body, const TopoDS_Shape& tool, double before, const TopoDS_Shape& result) {
  const double after = hasNoFaces(result) ? 0 : volumeOf(result);
  const double removed = before - after;
  const double nothing = kNothingRemoved * std::abs(before);
  const auto fail = [&](const char* text) {
    throw FeatureError(QString::fromUtf8(text).arg(body.name).toStdString());
  };
  if (removed <= nothing && reachesInto(body.shape, tool))
    fail("Ausschneiden ohne Wirkung: das Werkzeug reicht in „%1“, der Geometriekern entfernt aber nichts");
  if (removed <= nothing || !TopExp_Explorer(tool, TopAbs_SOLID).More()) return;
  // Overlapping solids of a tool count twice here, which only widens the bound.
  const double reach = volumeOf(tool);
  if (reach > 0 && removed > reach + nothing)
    fail("Ausschneiden fehlgeschlagen: der Geometriekern entfernt aus „%1“ mehr, als das Werkzeug fasst");
}

std::vector<int> cutOrIntersect(BuildState& state, const TopoDS_Shape& tool, bool cut,
                                const std::vector<int>& targets, bool mergeFaces) {
  std::vector<int> kept;
  for (int id : targets) {
    Body& body = state.bodies.at(id);
    TopoDS_Shape result;
    if (cut) {
      const double before = volumeOf(body.shape);
      BRepAlgoAPI_Cut op(body.shape, tool);
      if (!op.IsDone()) throw FeatureError("Ausschneiden fehlgeschlagen");
      result = op.Shape();
      checkCutRemoved(body, tool, before, result);
    } else {
      BRepAlgoAPI_Common op(body.shape, tool);
      if (!op.IsDone()) throw FeatureError("Schneiden fehlgeschlagen");
      result = op.Shape();
    }
    if (hasNoFaces(result)) {
      if (!cut) throw FeatureError("Kein gemeinsamer Bereich – das Ergebnis wäre leer");
      state.bodies.erase(id);  // the tool took the whole body
      continue;
    }
    body.shape = mergeFaces ? unifySameDomain(result) : result;
    kept.push_back(id);
  }
  return kept;
}

}  // namespace

std::uint64_t toolShapeChecks() {
  return toolChecks.load();
}

void setSeparateApartPairs(bool on) {
  separateApartPairs = on;
}

std::uint64_t separatedApartPairs() {
  return separatedPairs.load();
}

std::vector<int> combineWithBodies(ExecContext& ctx, const TopoDS_Shape& toolShape, const BoolOp& op,
                                   std::vector<int> targets, bool mergeFaces, ToolCheck check) {
  const bool makeNew = op.isEmpty() || op == QLatin1String("new");
  const bool cut = op == QLatin1String("cut");
  if (!makeNew && !cut && op != QLatin1String("join") && op != QLatin1String("intersect"))
    throw FeatureError(QStringLiteral("Unbekannte Operation „%1“").arg(op).toStdString());
  if (hasNoFaces(toolShape)) throw FeatureError("Das Feature erzeugt keine Geometrie");

  const TopoDS_Shape tool = repaired(toolShape, check);
  BuildState& state = *ctx.state;
  ToolRecord& record = state.tools[ctx.feature->id];
  record = ToolRecord{tool, op, targets};
  if (makeNew) return {addBody(ctx, tool)};

  targets = existingOnce(state, targets);
  if (targets.empty()) {
    targets = automaticTargets(state, tool, !cut);
    record.targets = targets;
  }
  if (op == QLatin1String("join")) {
    if (targets.empty()) return {addBody(ctx, tool)};
    return {join(state, tool, targets)};
  }
  if (targets.empty()) {
    ctx.feature->warning = QStringLiteral("Kein Körper im Wirkbereich");
    return {};
  }
  return cutOrIntersect(state, tool, cut, targets, mergeFaces);
}

}  // namespace tvk::model
