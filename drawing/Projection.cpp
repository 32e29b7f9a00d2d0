#include "drawing/Projection.h"
#include "io/KernelGuard.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <BndLib_Add3dCurve.hxx>
#include <Bnd_Box.hxx>
#include <ElCLib.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <HLRAlgo_EdgeIterator.hxx>
#include <HLRAlgo_EdgeStatus.hxx>
#include <HLRAlgo_Projector.hxx>
#include <HLRBRep_Algo.hxx>
#include <HLRBRep_HLRToShape.hxx>
#include <HLRBRep_PolyAlgo.hxx>
#include <IMeshTools_Parameters.hxx>
#include <Message_ProgressIndicator.hxx>
#include <Message_ProgressScope.hxx>
#include <Precision.hxx>
#include <QLocale>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <algorithm>
#include <cmath>

#include "drawing/ProjectionDetail.h"
#include "sketch/Angles.h"

namespace tvk::drawing {

namespace detail {

namespace {
std::atomic<StageHook> stageHook{nullptr};
}  // namespace

void setStageHook(StageHook hook) {
  stageHook.store(hook);
}

void stageReached(Stage stage) {
  if (const StageHook hook = stageHook.load()) hook(stage);
}

double diagonal(const TopoDS_Shape& shape) {
  Bnd_Box box;
  BRepBndLib::Add(shape, box, false);
  return box.IsVoid() ? 0.0 : std::sqrt(box.SquareExtent());
}

namespace {

// The surface a trimmed one is cut from.
const Geom_Surface* untrimmed(const Geom_Surface* s) {
  while (s->DynamicType() == STANDARD_TYPE(Geom_RectangularTrimmedSurface))
    s = static_cast<const Geom_RectangularTrimmedSurface*>(s)->BasisSurface().get();
  return s;
}

// The poles' box of an untrimmed spline surface: the surface lies in the
// poles' convex hull (its weights are positive), and so does every face cut
// from it. False for other kinds of surface.
bool addPoles(const Geom_Surface* s, Bnd_Box& box) {
  const TColgp_Array2OfPnt* poles = nullptr;
  if (s->DynamicType() == STANDARD_TYPE(Geom_BSplineSurface))
    poles = &static_cast<const Geom_BSplineSurface*>(s)->Poles();
  else if (s->DynamicType() == STANDARD_TYPE(Geom_BezierSurface))
    poles = &static_cast<const Geom_BezierSurface*>(s)->Poles();
  else
    return false;
  for (int i = poles->LowerRow(); i <= poles->UpperRow(); ++i)
    for (int j = poles->LowerCol(); j <= poles->UpperCol(); ++j) box.Add(poles->Value(i, j));
  return true;
}

// The box of a straight or spline curve between the parameters: the line's
// end points, or the poles, whose convex hull holds the curve. False for
// other kinds of curve and for unbounded lines.
bool addCurve(const Handle(Geom_Curve) & curve, double first, double last, Bnd_Box& box) {
  const Geom_Curve* c = curve.get();
  while (c->DynamicType() == STANDARD_TYPE(Geom_TrimmedCurve))
    c = static_cast<const Geom_TrimmedCurve*>(c)->BasisCurve().get();
  const TColgp_Array1OfPnt* poles = nullptr;
  if (c->DynamicType() == STANDARD_TYPE(Geom_Line)) {
    if (Precision::IsInfinite(first) || Precision::IsInfinite(last)) return false;
    box.Add(c->Value(first));
    box.Add(c->Value(last));
    return true;
  }
  if (c->DynamicType() == STANDARD_TYPE(Geom_BSplineCurve))
    poles = &static_cast<const Geom_BSplineCurve*>(c)->Poles();
  else if (c->DynamicType() == STANDARD_TYPE(Geom_BezierCurve))
    poles = &static_cast<const Geom_BezierCurve*>(c)->Poles();
  else
    return false;
  for (int i = poles->Lower(); i <= poles->Upper(); ++i) box.Add(poles->Value(i));
  return true;
}

// A face's share of the bound: the poles of a spline surface; a plane's
// edges, which the kernel measures in its place; false for everything else.
bool addFaceBound(const TopoDS_Face& face, Bnd_Box& box) {
  TopLoc_Location location;
  const Handle(Geom_Surface)& surface = BRep_Tool::Surface(face, location);
  if (surface.IsNull()) return false;
  const Geom_Surface* s = untrimmed(surface.get());
  Bnd_Box own;
  if (addPoles(s, own)) {
    if (!location.IsIdentity()) own = own.Transformed(location.Transformation());
  } else {
    if (s->DynamicType() != STANDARD_TYPE(Geom_Plane)) return false;
    TopExp_Explorer ex(face, TopAbs_EDGE);
    if (!ex.More()) return false;
    for (; ex.More(); ex.Next()) {
      const TopoDS_Edge& edge = TopoDS::Edge(ex.Current());
      TopLoc_Location edgeLocation;
      double first = 0, last = 0;
      const Handle(Geom_Curve)& curve = BRep_Tool::Curve(edge, edgeLocation, first, last);
      Bnd_Box edgeBox;
      if (curve.IsNull() || !addCurve(curve, first, last, edgeBox)) return false;
      if (!edgeLocation.IsIdentity()) edgeBox = edgeBox.Transformed(edgeLocation.Transformation());
      edgeBox.Enlarge(BRep_Tool::Tolerance(edge));
      own.Add(edgeBox);
    }
  }
  own.Enlarge(BRep_Tool::Tolerance(face));
  box.Add(own);
  return true;
}

// At least diagonal(shape), found without the kernel's box of each spline
// face, which trims a copy of the surface to the face first. What the
// quick bounds above do not cover is measured as diagonal() measures it; a
// face on its own adds its edges once more, which can only make the box
// larger.
void addBound(const TopoDS_Shape& shape, Bnd_Box& box) {
  switch (shape.ShapeType()) {
    case TopAbs_FACE:
      if (!addFaceBound(TopoDS::Face(shape), box)) BRepBndLib::Add(shape, box, false);
      return;
    case TopAbs_EDGE:
    case TopAbs_VERTEX:
      BRepBndLib::Add(shape, box, false);
      return;
    default:
      for (TopoDS_Iterator it(shape); it.More(); it.Next()) addBound(it.Value(), box);
  }
}

}  // namespace

double diagonalBound(const TopoDS_Shape& shape) {
  Bnd_Box box;
  addBound(shape, box);
  return box.IsVoid() ? 0.0 : std::sqrt(box.SquareExtent());
}

double meshDeflection(const TopoDS_Shape& shape, double deflection) {
  constexpr double kShare = 1e-5;
  // The bound decides alone only with room to spare: a face whose
  // parameter range reaches past its spline surface's own is measured by the
  // kernel on the surface's continuation, a little outside the poles' hull.
  if (2 * kShare * diagonalBound(shape) <= deflection) return deflection;
  return std::max(deflection, kShare * diagonal(shape));
}

double previewDeflection(const TopoDS_Shape& shape) {
  return std::max(0.05, 0.005 * diagonal(shape));
}

ProjectOptions previewOptions(const TopoDS_Shape& shape) {
  ProjectOptions options;
  options.deflection = previewDeflection(shape);
  // Coarser arcs than the final's: the mesher's work on curved faces, not the
  // linear deflection, decides how soon the preview is there.
  options.angle = 0.5;
  options.inPlace = true;
  options.preview = true;
  options.parallel = false;
  return options;
}

double edgeDeflection(const BRepAdaptor_Curve& curve, double deflection) {
  double extent = 0;
  switch (curve.GetType()) {
    case GeomAbs_Line:
      return deflection;
    case GeomAbs_Circle:
      extent = 2 * curve.Circle().Radius();
      break;
    case GeomAbs_Ellipse:
      extent = 2 * curve.Ellipse().MajorRadius();
      break;
    default: {
      Bnd_Box box;
      BndLib_Add3dCurve::Add(curve, 0.0, box);
      extent = box.IsVoid() ? 0.0 : std::sqrt(box.SquareExtent());
    }
  }
  return std::max(deflection, 1e-6 * extent);
}

}  // namespace detail

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Frame {
  gp_Dir n, x, y;
};

Frame frameOf(int type) {
  const gp_Ax2 axes = viewAxes(type);
  return {axes.Direction(), axes.XDirection(), axes.YDirection()};
}

P2 toView(const gp_XYZ& p, const Frame& f) {
  return {p.Dot(f.x.XYZ()), p.Dot(f.y.XYZ())};
}

double dist(P2 a, P2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

void extendBox(ViewProjection& out, P2 p) {
  out.min.x = std::min(out.min.x, p.x);
  out.min.y = std::min(out.min.y, p.y);
  out.max.x = std::max(out.max.x, p.x);
  out.max.y = std::max(out.max.y, p.y);
}

// Reports the mesher's progress and hands it the cancel flag.
class MeshProgress : public Message_ProgressIndicator {
 public:
  MeshProgress(const std::atomic<bool>* cancel, std::function<void(int)> report)
      : cancel_(cancel), report_(std::move(report)) {}

  Standard_Boolean UserBreak() override { return cancel_ && cancel_->load(); }

  void Show(const Message_ProgressScope&, const Standard_Boolean) override {
    const int percent = std::clamp(static_cast<int>(GetPosition() * 100.0), 0, 100);
    if (percent == last_ || !report_) return;
    last_ = percent;
    report_(percent);
  }

 private:
  const std::atomic<bool>* cancel_;
  std::function<void(int)> report_;
  int last_ = -1;
};

void polygonalLines(HLRBRep_PolyAlgo& algo, bool withHidden, ViewProjection& out);

bool cancelled(const detail::ProjectOptions& options) {
  return options.cancel && options.cancel->load();
}

void hiddenLines(const TopoDS_Shape& shape, int type, bool hidden, bool exact,
                 const detail::ProjectOptions& options, ViewProjection& out) {
  // Nothing to hide; the kernel's removal would also lose its tables of an
  // empty shape.
  if (!TopExp_Explorer(shape, TopAbs_EDGE).More()) return;
  const bool iso = type == ViewIso;
  const HLRAlgo_Projector projector(viewAxes(type));
  if (exact) {
    Handle(HLRBRep_Algo) algo = new HLRBRep_Algo();
    algo->Add(shape, 0);
    algo->Projector(projector);
    algo->Update();
    if (cancelled(options)) return;
    algo->Hide();
    if (cancelled(options)) return;
    HLRBRep_HLRToShape result(algo);
    edgesToPolylines(result.VCompound(), LineVisible, out);
    edgesToPolylines(result.OutLineVCompound(), LineSilhouette, out);
    if (iso) {
      edgesToPolylines(result.Rg1LineVCompound(), LineVisible, out);
    } else if (hidden) {
      edgesToPolylines(result.HCompound(), LineHidden, out);
      edgesToPolylines(result.OutLineHCompound(), LineHidden, out);
    }
    return;
  }
  // The mesher stores its triangulation on the faces it meshes: a copy keeps
  // the model's faces (and the 3D view's mesh of them) as they were.
  TopoDS_Shape copy = shape;
  double deflection = options.meshDeflection;
  if (!options.inPlace) {
    detail::MeshCopy made = detail::copyForMeshing(shape, options.deflection);
    copy = made.shape;
    deflection = made.deflection;
  } else if (deflection < 0) {
    deflection = detail::meshDeflection(shape, options.deflection);
  }
  IMeshTools_Parameters params;
  params.Deflection = deflection;
  params.Angle = options.angle;
  params.Relative = false;
  params.InParallel = options.parallel;
  if (options.cancel || options.meshProgress) {
    Handle(MeshProgress) progress = new MeshProgress(options.cancel, options.meshProgress);
    BRepMesh_IncrementalMesh mesh(copy, params, progress->Start());
    if (cancelled(options)) return;
  } else {
    // Each step of a progress indicator takes its mutex and, through it, the
    // kernel's one lock of the exception handlers of all threads: on a busy
    // machine the mesher's threads queue there. Nobody is told or asks here.
    BRepMesh_IncrementalMesh mesh(copy, params);
  }
  Handle(HLRBRep_PolyAlgo) algo = new HLRBRep_PolyAlgo();
  algo->Load(copy);
  algo->Projector(projector);
  algo->Update();
  if (cancelled(options)) return;
  polygonalLines(*algo, !iso && hidden, out);
}

// Spares building a restricted surface adaptor for each of thousands of
// spline faces: only the surface kinds below can never be a cylinder or cone.
bool mayBeCylinderOrCone(const TopoDS_Face& face) {
  TopLoc_Location location;
  Handle(Geom_Surface) surface = BRep_Tool::Surface(face, location);
  if (surface.IsNull()) return true;
  while (const auto trimmed = Handle(Geom_RectangularTrimmedSurface)::DownCast(surface))
    surface = trimmed->BasisSurface();
  return !(surface->IsKind(STANDARD_TYPE(Geom_BSplineSurface)) ||
           surface->IsKind(STANDARD_TYPE(Geom_BezierSurface)) || surface->IsKind(STANDARD_TYPE(Geom_Plane)) ||
           surface->IsKind(STANDARD_TYPE(Geom_SphericalSurface)) ||
           surface->IsKind(STANDARD_TYPE(Geom_ToroidalSurface)));
}

void axisLines(const TopoDS_Shape& shape, const Frame& frame, ViewProjection& out) {
  std::vector<std::pair<P2, P2>> made;
  for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
    const TopoDS_Face& face = TopoDS::Face(ex.Current());
    if (!mayBeCylinderOrCone(face)) continue;
    const BRepAdaptor_Surface surface(face, true);
    const GeomAbs_SurfaceType kind = surface.GetType();
    if (kind != GeomAbs_Cylinder && kind != GeomAbs_Cone) continue;
    const gp_Ax1 axis = kind == GeomAbs_Cylinder ? surface.Cylinder().Axis() : surface.Cone().Axis();
    const gp_XYZ o = axis.Location().XYZ();
    const gp_XYZ d = axis.Direction().XYZ();
    if (std::abs(d.Dot(frame.n.XYZ())) >= 0.01) continue;
    double umin = 0, umax = 0, vmin = 0, vmax = 0;
    BRepTools::UVBounds(face, umin, umax, vmin, vmax);
    double t1 = vmin, t2 = vmax;
    if (kind == GeomAbs_Cone) {
      t1 = d.Dot(surface.Value(umin, vmin).XYZ() - o);
      t2 = d.Dot(surface.Value(umin, vmax).XYZ() - o);
    }
    const P2 b = toView(o + t1 * d, frame);
    const P2 a = toView(o + t2 * d, frame);
    const double length = dist(a, b);
    if (length < 1e-6) continue;
    const double e = std::min(0.15 * length, 3.0);
    const P2 u{(a.x - b.x) / length, (a.y - b.y) / length};
    const P2 start{b.x - e * u.x, b.y - e * u.y};
    const P2 end{a.x + e * u.x, a.y + e * u.y};
    const bool duplicate = std::any_of(made.begin(), made.end(), [&](const auto& s) {
      return std::abs(s.first.x - start.x) + std::abs(s.first.y - start.y) + std::abs(s.second.x - end.x) +
                 std::abs(s.second.y - end.y) <
             0.001;
    });
    if (duplicate) continue;
    made.emplace_back(start, end);
    ViewLine line;
    line.lineClass = LineCentre;
    line.points = {start, end};
    out.lines.push_back(std::move(line));
  }
}

void centreCrosses(ViewProjection& out) {
  std::vector<P2> handled;
  const std::vector<ViewCircle> circles = out.circles;
  for (const ViewCircle& circle : circles) {
    const P2 c = circle.center;
    if (std::any_of(handled.begin(), handled.end(), [&](P2 h) { return dist(h, c) < 0.001; })) continue;
    handled.push_back(c);
    double r = 0;
    for (const ViewCircle& other : circles)
      if (dist(other.center, c) < 0.001) r = std::max(r, other.radius);
    const double h = r + std::min(0.3 * r + 1.0, 3.0);
    ViewLine horizontal;
    horizontal.lineClass = LineCentre;
    horizontal.points = {{c.x - h, c.y}, {c.x + h, c.y}};
    ViewLine vertical;
    vertical.lineClass = LineCentre;
    vertical.points = {{c.x, c.y - h}, {c.x, c.y + h}};
    out.lines.push_back(std::move(horizontal));
    out.lines.push_back(std::move(vertical));
  }
}

// A chamfer seen along its axis: a narrow cone between a cylinder and a face
// across the axis. Its circle on that face is the chamfer's edge; the
// cylinder's circle is the diameter. A countersink is a cone between the
// same faces, but it reaches about as far again as its hole's radius.
void markChamferEdges(const TopoDS_Shape& shape, const Frame& frame, ViewProjection& out) {
  if (out.circles.empty()) return;
  TopTools_IndexedDataMapOfShapeListOfShape facesOfEdge;
  for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
    const TopoDS_Face& face = TopoDS::Face(ex.Current());
    if (!mayBeCylinderOrCone(face)) continue;
    const BRepAdaptor_Surface surface(face, true);
    if (surface.GetType() != GeomAbs_Cone) continue;
    if (std::abs(surface.Cone().Axis().Direction().XYZ().Dot(frame.n.XYZ())) < 1 - 1e-9) continue;
    struct Rim {
      TopoDS_Edge edge;
      gp_Circ circle;
    };
    std::vector<Rim> rims;
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
      const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
      if (BRep_Tool::Degenerated(edge)) continue;
      const BRepAdaptor_Curve curve(edge);
      if (curve.GetType() == GeomAbs_Circle) rims.push_back({edge, curve.Circle()});
    }
    if (rims.empty()) continue;
    const auto [small, large] = std::minmax_element(rims.begin(), rims.end(), [](const Rim& a, const Rim& b) {
      return a.circle.Radius() < b.circle.Radius();
    });
    const double inner = small->circle.Radius(), outer = large->circle.Radius();
    if (!(outer - inner > 1e-6) || outer - inner > 0.5 * inner) continue;
    if (facesOfEdge.IsEmpty()) TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, facesOfEdge);
    // Each rim by the kind of face across it.
    std::vector<std::pair<const Rim*, GeomAbs_SurfaceType>> across;
    for (const Rim& rim : rims) {
      const int index = facesOfEdge.FindIndex(rim.edge);
      if (index == 0) continue;
      for (const TopoDS_Shape& other : facesOfEdge(index))
        if (!other.IsSame(face))
          across.emplace_back(&rim, BRepAdaptor_Surface(TopoDS::Face(other)).GetType());
    }
    const auto has = [&across](GeomAbs_SurfaceType kind) {
      return std::any_of(across.begin(), across.end(), [kind](const auto& a) { return a.second == kind; });
    };
    if (!has(GeomAbs_Cylinder) || !has(GeomAbs_Plane)) continue;
    for (const auto& [rim, kind] : across) {
      if (kind != GeomAbs_Plane) continue;
      const P2 c = toView(rim->circle.Location().XYZ(), frame);
      for (ViewCircle& circle : out.circles)
        if (dist(circle.center, c) < 0.001 && std::abs(circle.radius - rim->circle.Radius()) < 0.001)
          circle.chamferEdge = true;
    }
  }
}

}  // namespace

QString viewTypeName(int type) {
  switch (type) {
    case ViewFront:
      return QStringLiteral("Vorderansicht");
    case ViewTop:
      return QStringLiteral("Draufsicht");
    case ViewBottom:
      return QStringLiteral("Untersicht");
    case ViewLeft:
      return QStringLiteral("Seitenansicht von links");
    case ViewRight:
      return QStringLiteral("Seitenansicht von rechts");
    case ViewBack:
      return QStringLiteral("Rückansicht");
    case ViewIso:
      return QStringLiteral("Isometrie");
    default:
      return {};
  }
}

gp_Ax2 viewAxes(int type) {
  const gp_Pnt o(0, 0, 0);
  switch (type) {
    case ViewFront:
      return gp_Ax2(o, gp_Dir(0, -1, 0), gp_Dir(1, 0, 0));
    case ViewTop:
      return gp_Ax2(o, gp_Dir(0, 0, 1), gp_Dir(1, 0, 0));
    case ViewBottom:
      return gp_Ax2(o, gp_Dir(0, 0, -1), gp_Dir(1, 0, 0));
    case ViewLeft:
      return gp_Ax2(o, gp_Dir(-1, 0, 0), gp_Dir(0, -1, 0));
    case ViewRight:
      return gp_Ax2(o, gp_Dir(1, 0, 0), gp_Dir(0, 1, 0));
    case ViewBack:
      return gp_Ax2(o, gp_Dir(0, 1, 0), gp_Dir(-1, 0, 0));
    case ViewIso:
      return gp_Ax2(o, gp_Dir(0.5773502691896258, -0.5773502691896258, 0.5773502691896258),
                    gp_Dir(0.7071067811865475, 0.7071067811865475, 0));
    default:
      return gp_Ax2();
  }
}

ViewProjection detail::projectView(const TopoDS_Shape& shape, int type, bool hidden, bool exact,
                                   const ProjectOptions& options) {
  ViewProjection out;
  if (shape.IsNull()) return out;
  try {
    io::guarded([&] {
      stageReached(options.preview ? Stage::Preview : Stage::HiddenLines);
      hiddenLines(shape, type, hidden, exact, options, out);
    });
  } catch (...) {
    out.lines.clear();
    out.failures << QStringLiteral("Kanten der Ansicht fehlen: %1").arg(io::currentFailureText());
  }
  if (type != ViewIso) {
    // A failed pass leaves the view without centre lines rather than failing
    // the painting of the whole sheet.
    const std::size_t before = out.lines.size();
    try {
      io::guarded([&] {
        stageReached(Stage::CentreLines);
        axisLines(shape, frameOf(type), out);
        centreCrosses(out);
      });
    } catch (...) {
      out.lines.resize(before);
      out.failures << QStringLiteral("Mittellinien fehlen: %1").arg(io::currentFailureText());
    }
    // Without the marks the chamfers' edges are dimensioned as diameters;
    // the view itself is whole.
    try {
      io::guarded([&] { markChamferEdges(shape, frameOf(type), out); });
    } catch (...) {
      for (ViewCircle& circle : out.circles) circle.chamferEdge = false;
    }
  }
  if (out.min.x > out.max.x) out.min = out.max = P2{0, 0};
  return out;
}

ViewProjection projectView(const TopoDS_Shape& shape, int type, bool hidden, bool exact) {
  return detail::projectView(shape, type, hidden, exact, detail::ProjectOptions{});
}

QString projectionRefusal(const TopoDS_Shape& shape, double mostSpans) {
  double most = 0;
  for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
    TopLoc_Location location;
    const Handle(Geom_Surface)& surface = BRep_Tool::Surface(TopoDS::Face(it.Current()), location);
    if (surface.IsNull()) continue;
    const Geom_Surface* s = surface.get();
    while (s->DynamicType() == STANDARD_TYPE(Geom_RectangularTrimmedSurface))
      s = static_cast<const Geom_RectangularTrimmedSurface*>(s)->BasisSurface().get();
    if (s->DynamicType() != STANDARD_TYPE(Geom_BSplineSurface)) continue;
    const auto* spline = static_cast<const Geom_BSplineSurface*>(s);
    most = std::max(most, double(spline->NbUKnots() - 1) * double(spline->NbVKnots() - 1));
  }
  if (most <= mostSpans) return {};
  const QLocale german(QLocale::German, QLocale::Germany);
  return QStringLiteral(
             "Spline-Fläche mit %1 Feldern (höchstens %2) – zu aufwendig für eine Zeichnungsansicht")
      .arg(german.toString(qint64(most)), german.toString(qint64(mostSpans)));
}

namespace {

// The adaptor's line on a plane: through the point at parameter 0 along the
// derivative there.
void lineOnPlane(const Geom2d_Curve& pcurve, const Geom_Surface& plane, double f, double l, gp_Pnt& a,
                 gp_Pnt& b) {
  gp_Pnt2d uv;
  gp_Vec2d duv;
  pcurve.D1(0., uv, duv);
  gp_Pnt p;
  gp_Vec du, dv, d;
  plane.D1(uv.X(), uv.Y(), p, du, dv);
  d.SetLinearForm(duv.X(), du, duv.Y(), dv);
  const gp_Lin lin(p, d);
  a = ElCLib::Value(f, lin);
  b = ElCLib::Value(l, lin);
}

// A hidden-line result is mostly straight segments, tens of thousands of them
// on a meshed part: 3D lines from the exact removal, 2D lines on the XY plane
// from the polygonal one. Their end points are evaluated here the way the
// curve adaptor evaluates them (the same line, parameters and location, to
// the last bit), without building an adaptor and a signal guard for each;
// false leaves the edge to the adaptor.
bool straightSegment(const TopoDS_Edge& edge, ViewLine& line) {
  TopLoc_Location location;
  double f = 0, l = 0;
  gp_Pnt a, b;
  Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, location, f, l);
  if (!curve.IsNull()) {
    while (curve->DynamicType() == STANDARD_TYPE(Geom_TrimmedCurve))
      curve = static_cast<const Geom_TrimmedCurve*>(curve.get())->BasisCurve();
    if (curve->DynamicType() != STANDARD_TYPE(Geom_Line)) return false;
    if (f > l) return false;
    a = curve->Value(f);
    b = curve->Value(l);
  } else {
    Handle(Geom2d_Curve) pcurve;
    Handle(Geom_Surface) surface;
    BRep_Tool::CurveOnSurface(edge, pcurve, surface, location, f, l);
    if (pcurve.IsNull() || surface.IsNull()) return false;
    while (pcurve->DynamicType() == STANDARD_TYPE(Geom2d_TrimmedCurve))
      pcurve = static_cast<const Geom2d_TrimmedCurve*>(pcurve.get())->BasisCurve();
    while (surface->DynamicType() == STANDARD_TYPE(Geom_RectangularTrimmedSurface))
      surface = static_cast<const Geom_RectangularTrimmedSurface*>(surface.get())->BasisSurface();
    if (pcurve->DynamicType() != STANDARD_TYPE(Geom2d_Line) ||
        surface->DynamicType() != STANDARD_TYPE(Geom_Plane))
      return false;
    if (f > l) return false;
    lineOnPlane(*pcurve, *surface, f, l, a, b);
  }
  a.Transform(location.Transformation());
  b.Transform(location.Transformation());
  line.points = {{a.X(), a.Y()}, {b.X(), b.Y()}};
  return true;
}

// The edges in the order TopExp_Explorer meets them, repeats included,
// without the explorer's cost per step.
void collectEdges(const TopoDS_Shape& shape, std::vector<TopoDS_Edge>& found) {
  if (shape.ShapeType() == TopAbs_EDGE) {
    found.push_back(TopoDS::Edge(shape));
  } else if (shape.ShapeType() < TopAbs_EDGE) {
    for (TopoDS_Iterator it(shape); it.More(); it.Next()) collectEdges(it.Value(), found);
  }
}

// Adds a converted line with its snap points and its share of the box.
void place(ViewLine&& line, bool fullCircle, ViewProjection& out) {
  const bool visible = line.lineClass == LineVisible || line.lineClass == LineSilhouette;
  if (line.points.size() < 2) return;
  if (line.arc) out.vertices.push_back(line.center);
  if (fullCircle && visible) out.circles.push_back({line.center, line.radius, false});
  if (line.arc && line.endAngle - line.startAngle >= 359.999) {
    extendBox(out, {line.center.x - line.radius, line.center.y - line.radius});
    extendBox(out, {line.center.x + line.radius, line.center.y + line.radius});
  }
  for (const P2& p : line.points) extendBox(out, p);
  if (visible) {
    out.vertices.push_back(line.points.front());
    out.vertices.push_back(line.points.back());
    if (!line.arc && line.points.size() == 2) {
      const P2 a = line.points.front(), b = line.points.back();
      out.midpoints.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2});
    }
  }
  out.lines.push_back(std::move(line));
}

void edgeToPolyline(const TopoDS_Edge& edge, int lineClass, ViewProjection& out) {
  if (BRep_Tool::Degenerated(edge)) return;
  ViewLine line;
  line.lineClass = lineClass;
  bool fullCircle = false;
  if (!straightSegment(edge, line)) {
    try {
      io::guarded([&] {
        const BRepAdaptor_Curve curve(edge);
        const double f = curve.FirstParameter();
        const double l = curve.LastParameter();
        if (curve.GetType() == GeomAbs_Line) {
          const gp_Pnt a = curve.Value(f), b = curve.Value(l);
          line.points = {{a.X(), a.Y()}, {b.X(), b.Y()}};
        } else {
          if (curve.GetType() == GeomAbs_Circle) {
            const gp_Circ circle = curve.Circle();
            const gp_Pnt c = circle.Location();
            const gp_Pnt ps = curve.Value(f), pe = curve.Value(l);
            line.arc = true;
            line.center = {c.X(), c.Y()};
            line.radius = circle.Radius();
            const double a1 = toDegrees(std::atan2(ps.Y() - c.Y(), ps.X() - c.X()));
            const double a2 = toDegrees(std::atan2(pe.Y() - c.Y(), pe.X() - c.X()));
            if (std::abs(l - f - 2 * kPi) < 1e-6) {
              line.startAngle = 0;
              line.endAngle = 360;
              fullCircle = true;
            } else if (circle.Axis().Direction().Z() > 0) {
              line.startAngle = a1;
              line.endAngle = a2;
            } else {
              line.startAngle = a2;
              line.endAngle = a1;
            }
          }
          const GCPnts_TangentialDeflection points(curve, f, l, 0.08, detail::edgeDeflection(curve, 0.05), 2,
                                                   1e-9, 1e-7);
          line.points.reserve(points.NbPoints());
          for (int k = 1; k <= points.NbPoints(); ++k) {
            const gp_Pnt p = points.Value(k);
            line.points.push_back({p.X(), p.Y()});
          }
        }
      });
    } catch (...) {
      // One note for all the edges a view loses, not one per edge.
      const QString failure = QStringLiteral("Kanten ausgelassen: %1").arg(io::currentFailureText());
      if (!out.failures.contains(failure)) out.failures << failure;
      return;
    }
  }
  place(std::move(line), fullCircle, out);
}

// A piece of a segment of the polygonal removal's result.
struct Piece {
  gp_XY a, b;
  bool outline;  // a silhouette across a face: the kernel's outline compounds
};

// The polygonal removal's lines exactly as edgesToPolylines converts the
// visible, outline, hidden and hidden outline compounds of
// HLRBRep_PolyHLRToShape, to the last bit and in their order, without the
// edge, two vertices and curve the kernel makes for each of the tens of
// thousands of segments of a meshed part: the pieces are chosen and placed
// as its Update and InternalCompound do, and each is evaluated as the
// straight edge on its plane it would have become.
void polygonalLines(HLRBRep_PolyAlgo& algo, bool withHidden, ViewProjection& out) {
  std::vector<Piece> visible, hidden;
  const gp_Trsf& trsf = algo.Projector().Transformation();
  HLRAlgo_EdgeStatus status;
  HLRAlgo_EdgeIterator it;
  TopoDS_Shape owner;
  Standard_Boolean reg1 = false, regn = false, outl = false, intl = false;
  double start = 0, end = 0;
  Standard_ShortReal startTolerance = 0, endTolerance = 0;
  for (algo.InitHide(); algo.MoreHide(); algo.NextHide()) {
    const HLRAlgo_BiPoint::PointsT& points = algo.Hide(status, owner, reg1, regn, outl, intl);
    // Smooth edges that are no outline belong to neither compound.
    if (!intl && reg1 && !outl) continue;
    gp_XYZ first = points.Pnt1, last = points.Pnt2;
    trsf.Transforms(first);
    trsf.Transforms(last);
    const gp_XY from(first.X(), first.Y());
    const gp_XY along = gp_XY(last.X(), last.Y()) - from;
    if (!(along.Modulus() > 1.e-10)) continue;
    for (it.InitVisible(status); it.MoreVisible(); it.NextVisible()) {
      it.Visible(start, startTolerance, end, endTolerance);
      visible.push_back({from + start * along, from + end * along, intl != 0});
    }
    if (!withHidden) continue;
    for (it.InitHidden(status); it.MoreHidden(); it.NextHidden()) {
      it.Hidden(start, startTolerance, end, endTolerance);
      hidden.push_back({from + start * along, from + end * along, intl != 0});
    }
  }
  const Handle(Geom_Plane)& plane = BRepLib::Plane();
  out.lines.reserve(out.lines.size() + visible.size() + hidden.size());
  const auto add = [&](const std::vector<Piece>& pieces, bool outline, int lineClass) {
    for (const Piece& piece : pieces) {
      if (piece.outline != outline) continue;
      const gp_Pnt2d p1(piece.a), p2(piece.b);
      if (!(p1.SquareDistance(p2) > 1.e-20)) continue;
      // The kernel's edge between two points: a line through the first
      // towards the second, from 0 to their distance.
      const Geom2d_Line pcurve(gp_Lin2d(p1, gp_Dir2d(gp_Vec2d(p1, p2))));
      gp_Pnt a, b;
      lineOnPlane(pcurve, *plane, 0., p1.Distance(p2), a, b);
      ViewLine line;
      line.lineClass = lineClass;
      line.points = {{a.X(), a.Y()}, {b.X(), b.Y()}};
      place(std::move(line), false, out);
    }
  };
  add(visible, false, LineVisible);
  add(visible, true, LineSilhouette);
  add(hidden, false, LineHidden);
  add(hidden, true, LineHidden);
}

}  // namespace

void edgesToPolylines(const TopoDS_Shape& edges, int lineClass, ViewProjection& out) {
  if (edges.IsNull()) return;
  // Each edge once, in the order first met. The kernel's result compounds
  // hold tens of thousands of edges, each made once: the map that drops
  // repeats is only built where the edges' own shapes repeat.
  std::vector<TopoDS_Edge> found;
  found.reserve(static_cast<std::size_t>(edges.NbChildren()));
  collectEdges(edges, found);
  std::vector<const TopoDS_TShape*> seen(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) seen[i] = found[i].TShape().get();
  std::sort(seen.begin(), seen.end());
  if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) {
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(edges, TopAbs_EDGE, map);
    found.clear();
    for (int i = 1; i <= map.Extent(); ++i) found.push_back(TopoDS::Edge(map(i)));
  }
  out.lines.reserve(out.lines.size() + found.size());
  for (const TopoDS_Edge& edge : found) edgeToPolyline(edge, lineClass, out);
}

}  // namespace tvk::drawing
