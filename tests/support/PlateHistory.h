// A plate with a long history of the common features, built the way a macro or
// a user builds it: one feature after the other, each followed by a
// recompute, fillet edges picked on the body as it is at that point. Also the
// same operations as bare kernel calls, for side-by-side benchmarks and for
// checking that the document builds what the kernel builds.
//
// The plate is 400 × 300 × 10 on the XY plane, cut from below. Each cell of a
// 5 × 5 grid receives, in eight features: a rectangular pocket (sketch,
// extrusion cutting 4 mm), a round opening through everything (sketch,
// extrusion cutting through all), a drilled hole (sketch with a point, hole),
// fillets on the pocket's four corners and on the opening's lower edge.
#pragma once

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRep_CurveRepresentation.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <QJsonArray>
#include <QJsonObject>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "model/Document.h"
#include "model/Origin.h"
#include "model/ReferenceJson.h"
#include "model/ShapeOps.h"
#include "sketch/ProfileRegions.h"
#include "tests/support/SketchFixtures.h"

namespace tvk::test::plate {

inline constexpr double kLength = 400, kWidth = 300, kThickness = 10;
inline constexpr double kPocketDepth = 4, kOpeningRadius = 6, kHoleDiameter = 6;
inline constexpr double kCornerRadius = 2, kOpeningFillet = 1;
inline constexpr int kFeaturesPerCell = 8;

struct Cell {
  double x0, y0;  // lower left corner of the cell
  double pocketX0() const { return x0 + 8; }
  double pocketY0() const { return y0 + 8; }
  double pocketX1() const { return x0 + 38; }
  double pocketY1() const { return y0 + 30; }
  gp_Pnt opening() const { return {x0 + 60, y0 + 18, 0}; }
  gp_Pnt hole() const { return {x0 + 20, y0 + 45, 0}; }
};

inline Cell cell(int index) {
  return {80.0 * (index % 5), 60.0 * (index / 5)};
}

// The vertical edges at the pocket's corners.
inline std::vector<TopoDS_Edge> pocketCorners(const TopoDS_Shape& shape, const Cell& c) {
  std::vector<TopoDS_Edge> found;
  TopTools_IndexedMapOfShape edges;
  TopExp::MapShapes(shape, TopAbs_EDGE, edges);
  const auto near = [](double a, double b) { return std::abs(a - b) < 1e-6; };
  for (int i = 1; i <= edges.Extent(); ++i) {
    const BRepAdaptor_Curve curve(TopoDS::Edge(edges(i)));
    if (curve.GetType() != GeomAbs_Line) continue;
    const gp_Pnt a = curve.Value(curve.FirstParameter()), b = curve.Value(curve.LastParameter());
    if (!near(a.X(), b.X()) || !near(a.Y(), b.Y())) continue;
    if (!near(std::min(a.Z(), b.Z()), 0) || !near(std::max(a.Z(), b.Z()), kPocketDepth)) continue;
    if ((near(a.X(), c.pocketX0()) || near(a.X(), c.pocketX1())) &&
        (near(a.Y(), c.pocketY0()) || near(a.Y(), c.pocketY1())))
      found.push_back(TopoDS::Edge(edges(i)));
  }
  if (found.size() != 4) throw std::runtime_error("pocket corners not found");
  return found;
}

// The opening's circle on the plate's lower face.
inline TopoDS_Edge openingEdge(const TopoDS_Shape& shape, const Cell& c) {
  TopTools_IndexedMapOfShape edges;
  TopExp::MapShapes(shape, TopAbs_EDGE, edges);
  for (int i = 1; i <= edges.Extent(); ++i) {
    const BRepAdaptor_Curve curve(TopoDS::Edge(edges(i)));
    if (curve.GetType() != GeomAbs_Circle) continue;
    const gp_Circ circle = curve.Circle();
    if (circle.Location().Distance(c.opening()) < 1e-6 && std::abs(circle.Radius() - kOpeningRadius) < 1e-6)
      return TopoDS::Edge(edges(i));
  }
  throw std::runtime_error("opening edge not found");
}

// What a rebuild could carry over from the builds before it, beside the
// volume and faces that must not change.
struct ShapeTraits {
  int faces = 0;
  double volume = 0;
  double maxTolerance = 0;     // of faces, edges and vertices
  int maxRepresentations = 0;  // curves and pcurves on one edge
  int triangulatedFaces = 0;
};

inline ShapeTraits traits(const TopoDS_Shape& shape) {
  ShapeTraits t;
  t.volume = model::shapeVolume(shape);
  TopTools_IndexedMapOfShape faces, edges, vertices;
  TopExp::MapShapes(shape, TopAbs_FACE, faces);
  TopExp::MapShapes(shape, TopAbs_EDGE, edges);
  TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);
  t.faces = faces.Extent();
  for (int i = 1; i <= faces.Extent(); ++i) {
    const TopoDS_Face& f = TopoDS::Face(faces(i));
    t.maxTolerance = std::max(t.maxTolerance, BRep_Tool::Tolerance(f));
    TopLoc_Location where;
    if (!BRep_Tool::Triangulation(f, where).IsNull()) ++t.triangulatedFaces;
  }
  for (int i = 1; i <= edges.Extent(); ++i) {
    const TopoDS_Edge& e = TopoDS::Edge(edges(i));
    t.maxTolerance = std::max(t.maxTolerance, BRep_Tool::Tolerance(e));
    const auto* tedge = static_cast<const BRep_TEdge*>(e.TShape().get());
    t.maxRepresentations = std::max(t.maxRepresentations, tedge->Curves().Extent());
  }
  for (int i = 1; i <= vertices.Extent(); ++i)
    t.maxTolerance = std::max(t.maxTolerance, BRep_Tool::Tolerance(TopoDS::Vertex(vertices(i))));
  return t;
}

// Builds the first `count` features of the plate's history into the empty
// document, recomputing after each as a macro does. Throws when a feature
// fails.
inline void buildDocument(model::Document& doc, int count = 2 + 25 * kFeaturesPerCell - 2) {
  using model::Feature;
  const auto recomputed = [&doc](Feature* f) {
    doc.recompute();
    if (!f->error.isEmpty()) throw std::runtime_error(f->error.toStdString());
  };
  const auto sketch = [&](auto draw) {
    Feature* s = doc.addSketch(model::datumRef(model::OriginXY), -1);
    draw(*s->sketch);
    recomputed(s);
    return s->id;
  };
  const auto feature = [&](const char* type, const QJsonObject& params) {
    recomputed(doc.addFeature(QString::fromLatin1(type), params, -1));
  };
  const auto profile = [](int sketchId) { return QJsonArray{model::sketchRef(sketchId)}; };
  const auto bodyId = [&doc] { return doc.finalState.bodies.begin()->first; };
  const auto edgeRefs = [&](const std::vector<TopoDS_Edge>& edges) {
    QJsonArray refs;
    for (const TopoDS_Edge& e : edges) refs.append(model::Document::edgeRef(bodyId(), e));
    return refs;
  };

  int made = 0;
  const auto more = [&] { return made++ < count; };
  if (more()) sketch([](sketch::Sketch& s) { addRectangle(s, {0, 0}, {kLength, kWidth}); });
  if (more()) feature("extrude", {{"profile", profile(doc.features.back()->id)}, {"distance", "10 mm"}});
  for (int i = 0; i < 25; ++i) {
    const Cell c = cell(i);
    if (more())
      sketch([&](sketch::Sketch& s) {
        addRectangle(s, {c.pocketX0(), c.pocketY0()}, {c.pocketX1(), c.pocketY1()});
      });
    if (more())
      feature("extrude",
              {{"profile", profile(doc.features.back()->id)}, {"distance", "4 mm"}, {"op", "cut"}});
    if (more())
      sketch([&](sketch::Sketch& s) { s.addCircle({c.opening().X(), c.opening().Y()}, kOpeningRadius); });
    if (more())
      feature("extrude", {{"profile", profile(doc.features.back()->id)}, {"extent", "all"}, {"op", "cut"}});
    if (more()) sketch([&](sketch::Sketch& s) { s.addPoint({c.hole().X(), c.hole().Y()}); });
    if (more())
      feature("hole", {{"points", model::sketchRef(doc.features.back()->id)},
                       {"diameter", "6 mm"},
                       {"depth", "12 mm"},
                       {"tip", false},
                       {"flip", true}});
    if (more())
      feature("fillet", {{"edges", edgeRefs(pocketCorners(doc.finalState.bodies.begin()->second.shape, c))},
                         {"radius", "2 mm"}});
    if (more())
      feature("fillet", {{"edges", edgeRefs({openingEdge(doc.finalState.bodies.begin()->second.shape, c)})},
                         {"radius", "1 mm"}});
  }
}

// The same operations on the kernel alone, in the document's order and with
// its options: prisms of the same faces, the opening's prism as long as the
// document makes a cut through everything (twice the reach from the sketch
// origin to the farthest corner of the part's box, plus 10), the hole tool in
// a compound as the hole feature hands it over, the same Boolean cuts each
// followed by the same face merging, and the same fillets. Returns the plate
// of the first `count` features.
class Bare {
 public:
  TopoDS_Shape build(int count = 2 + 25 * kFeaturesPerCell - 2) {
    int made = 0;
    const auto more = [&](int n) { return (made += n) <= count; };
    TopoDS_Shape plate;
    if (!more(2)) return plate;
    plate = model::makePrism(rectangle(0, 0, kLength, kWidth), gp_Vec(0, 0, kThickness));
    for (int i = 0; i < 25; ++i) {
      const Cell c = cell(i);
      if (!more(2)) break;
      plate = cut(plate, model::makePrism(rectangle(c.pocketX0(), c.pocketY0(), c.pocketX1(), c.pocketY1()),
                                          gp_Vec(0, 0, kPocketDepth)));
      if (!more(2)) break;
      const TopoDS_Wire circle = BRepBuilderAPI_MakeWire(
          BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(c.opening(), gp::DZ()), kOpeningRadius)));
      plate = cut(plate, model::makePrism(BRepBuilderAPI_MakeFace(circle), gp_Vec(0, 0, throughAll(plate))));
      if (!more(2)) break;
      plate = cut(plate, tvk::sketch::compoundOf({holeTool(c.hole())}));
      if (!more(1)) break;
      plate = fillet(plate, pocketCorners(plate, c), kCornerRadius);
      if (!more(1)) break;
      plate = fillet(plate, {openingEdge(plate, c)}, kOpeningFillet);
    }
    return plate;
  }

 private:
  static double throughAll(const TopoDS_Shape& body) {
    Bnd_Box box;
    BRepBndLib::Add(body, box, Standard_True);
    double x[2], y[2], z[2];
    box.Get(x[0], y[0], z[0], x[1], y[1], z[1]);
    double reach = 0;
    for (double cx : x)
      for (double cy : y)
        for (double cz : z) reach = std::max(reach, gp_Pnt(0, 0, 0).Distance(gp_Pnt(cx, cy, cz)));
    return 2 * reach + 10;
  }
  static TopoDS_Shape rectangle(double x0, double y0, double x1, double y1) {
    return model::polygonFace({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
  }
  // A plain drilled hole of depth 12 upward from just below the plate.
  static TopoDS_Shape holeTool(const gp_Pnt& p) {
    const double r = kHoleDiameter / 2;
    const TopoDS_Face section = model::polygonFace(
        {{p.X(), p.Y(), -0.05}, {p.X() + r, p.Y(), -0.05}, {p.X() + r, p.Y(), 12}, {p.X(), p.Y(), 12}});
    return BRepPrimAPI_MakeRevol(section, gp_Ax1(p, gp::DZ()), 2 * M_PI, Standard_True).Shape();
  }
  // The kernel's face merging as the document calls it, on the whole shape.
  static TopoDS_Shape unify(const TopoDS_Shape& shape) {
    ShapeUpgrade_UnifySameDomain unify(shape, Standard_True, Standard_True, Standard_False);
    unify.AllowInternalEdges(Standard_False);
    unify.Build();
    return unify.Shape();
  }
  static TopoDS_Shape cut(const TopoDS_Shape& body, const TopoDS_Shape& tool) {
    BRepAlgoAPI_Cut op(body, tool);
    if (!op.IsDone()) throw std::runtime_error("cut failed");
    return unify(op.Shape());
  }
  static TopoDS_Shape fillet(const TopoDS_Shape& body, const std::vector<TopoDS_Edge>& edges, double radius) {
    BRepFilletAPI_MakeFillet maker(body, ChFi3d_Rational);
    for (const TopoDS_Edge& e : edges) maker.Add(radius, e);
    maker.Build();
    if (!maker.IsDone()) throw std::runtime_error("fillet failed");
    return unify(maker.Shape());
  }
};

}  // namespace tvk::test::plate
