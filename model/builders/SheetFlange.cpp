// The sheet-metal flange: a bent strip fused onto a straight plate edge, with a
// record per flange so that the flat pattern can unfold it.
#include "model/builders/SheetFlange.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <gp.hxx>
#include <gp_Dir.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/ShapeOps.h"
#include "model/ValueText.h"
#include "model/builders/Bodies.h"
#include "model/builders/ShapeExtent.h"
#include "sketch/Angles.h"

namespace tvk::model {

namespace {

// A point of the flange's cross-section in plate coordinates: s along the side
// face's normal, t along the bend direction.
struct Section {
  gp_Pnt base;
  gp_Vec s, t;
  gp_Pnt at(double u, double v) const { return base.Translated(s * u + t * v); }
};

// The closed cross-section of a flange bent by `angle` with inner radius r and
// a straight leg of `leg`; without a radius the inner corner is sharp.
TopoDS_Face flangeSection(const Section& p, double thickness, double r, double angle, double leg) {
  const double outer = r + thickness;
  const double c = std::cos(angle), sn = std::sin(angle);
  const gp_Pnt i0 = p.at(0, 0);
  const gp_Pnt i1 = p.at(r * sn, r * (1 - c));
  const gp_Pnt i2 = p.at(r * sn + leg * c, r * (1 - c) + leg * sn);
  const gp_Pnt o0 = p.at(0, -thickness);
  const gp_Pnt o1 = p.at(outer * sn, r - outer * c);
  const gp_Pnt o2 = p.at(outer * sn + leg * c, r - outer * c + leg * sn);
  const auto arc = [](const gp_Pnt& a, const gp_Pnt& m, const gp_Pnt& b) {
    return BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(a, m, b).Value()).Edge();
  };
  const auto line = [](const gp_Pnt& a, const gp_Pnt& b) { return BRepBuilderAPI_MakeEdge(a, b).Edge(); };

  const bool innerArc = r > 1e-9;
  BRepBuilderAPI_MakeWire wire;
  if (innerArc) wire.Add(arc(i0, p.at(r * std::sin(angle / 2), r * (1 - std::cos(angle / 2))), i1));
  wire.Add(line(i1, i2));
  wire.Add(line(i2, o2));
  wire.Add(line(o2, o1));
  wire.Add(arc(o1, p.at(outer * std::sin(angle / 2), r - outer * std::cos(angle / 2)), o0));
  wire.Add(line(o0, innerArc ? i0 : i1));
  if (!wire.IsDone()) throw FeatureError("Laschenquerschnitt konnte nicht gebildet werden");
  return BRepBuilderAPI_MakeFace(wire.Wire(), Standard_True).Face();
}

}  // namespace

gp_Dir outwardNormal(const TopoDS_Face& face) {
  const BRepAdaptor_Surface surface(face, Standard_True);
  if (surface.GetType() != GeomAbs_Plane) throw FeatureError("Laschen an Kanten zwischen ebenen Flächen");
  return outwardNormal(surface.Plane(), face.Orientation());
}

void execSheetFlange(ExecContext& ctx) {
  int bodyId = 0;
  const std::vector<TopoDS_Shape> edges = resolveGeomRefs(ctx, QStringLiteral("edges"), &bodyId);
  if (edges.empty()) throw FeatureError("Kante(n) der Blechplatte für die Lasche wählen");
  const auto found = ctx.state->bodies.find(bodyId);
  if (found == ctx.state->bodies.end() || !found->second.isSheet)
    throw FeatureError("Laschen nur an Blechkörpern (zuerst „Blech-Grundplatte“)");
  Body& body = found->second;
  const double thickness = body.thickness;

  const double length = ctx.number(QStringLiteral("length"));
  const double ownRadius = ctx.number(QStringLiteral("bendRadius"));
  const double r = ownRadius > 0 ? ownRadius : body.bendRadius;
  const double angle = ctx.angle(QStringLiteral("angle")) * kRadiansPerDegree;
  const bool flip = ctx.flag(QStringLiteral("flip"));
  if (!(angle > 1e-6 && angle < M_PI - 1e-6)) throw FeatureError("Biegewinkel zwischen 0° und 180°");
  // The length is measured to the outside of the bend.
  const double setback = (thickness + r) * std::tan(angle / 2);
  const double leg = length - setback;
  if (!(leg > 1e-6))
    throw FeatureError(
        QStringLiteral("Laschenlänge zu klein (mindestens %1 mm bei Radius %2 und Dicke %3)")
            .arg(formatValueComma(setback + 0.1, 1), formatValueComma(r, 1), formatValueComma(thickness, 1))
            .toStdString());

  // Every flange starts from the plate as it was before the first one.
  TopTools_IndexedDataMapOfShapeListOfShape facesOfEdge;
  TopExp::MapShapesAndAncestors(body.shape, TopAbs_EDGE, TopAbs_FACE, facesOfEdge);
  TopoDS_Shape result = body.shape;
  std::vector<SheetFlange> records;

  for (const TopoDS_Shape& shape : edges) {
    const TopoDS_Edge& edge = TopoDS::Edge(shape);
    const BRepAdaptor_Curve curve(edge);
    if (curve.GetType() != GeomAbs_Line) throw FeatureError("Laschen an geraden Kanten");
    const gp_Pnt p1 = curve.Value(curve.FirstParameter());
    const gp_Pnt p2 = curve.Value(curve.LastParameter());
    const gp_Dir along(gp_Vec(p1, p2));

    const int index = facesOfEdge.FindIndex(edge);
    if (index == 0) throw FeatureError("Kante gehört nicht zum Blechkörper");
    const TopTools_ListOfShape& faces = facesOfEdge(index);
    if (faces.Extent() != 2) throw FeatureError("Kante muss zwischen zwei Flächen liegen");
    const TopoDS_Face& f1 = TopoDS::Face(faces.First());
    const TopoDS_Face& f2 = TopoDS::Face(faces.Last());
    const gp_Dir n1 = outwardNormal(f1), n2 = outwardNormal(f2);
    // The narrow side face is the one exactly one sheet thick across the
    // other face's plane.
    const bool firstIsSide = std::abs(extentAlong(f1, gp::Origin(), gp_Vec(n2)) - thickness) <
                             std::max(thickness, 1.0) * 1e-4 + 1e-6;
    const gp_Dir main = firstIsSide ? n2 : n1;
    const gp_Dir side = firstIsSide ? n1 : n2;
    if (std::abs(main.Dot(side)) > 1e-6) throw FeatureError("Laschen nur an rechtwinkligen Blechkanten");

    const gp_Vec bend = flip ? -gp_Vec(main) : gp_Vec(main);
    const Section section{flip ? p1.Translated(gp_Vec(main) * -thickness) : p1, gp_Vec(side), bend};
    const TopoDS_Shape flange = makePrism(flangeSection(section, thickness, r, angle, leg), gp_Vec(p1, p2));
    BRepAlgoAPI_Fuse fuse(result, flange);
    if (!fuse.IsDone()) throw FeatureError("Lasche konnte nicht angefügt werden");
    result = fuse.Shape();

    const gp_Dir n = body.basePlane.Direction();
    const double h = gp_Vec(body.basePlane.Location(), p1).Dot(gp_Vec(n));
    const bool onBase =
        std::abs(main.Dot(n)) > 0.999999 && (std::abs(h) < 1e-6 || std::abs(h + thickness) < 1e-6);
    records.push_back({p1, along, side, p1.Distance(p2), angle, leg, onBase});
  }

  replaceBodyShape(ctx, bodyId, unifySameDomain(result));
  body.flanges.insert(body.flanges.end(), records.begin(), records.end());
  // The flat pattern unfolds all bends of a body with this one radius.
  if (r > 0 && std::abs(r - body.bendRadius) > 1e-9) body.bendRadius = r;
}

}  // namespace tvk::model
