// Fillet welds as solid material: a right-angled triangle of legs a·√2 swept
// along each chosen inner edge, found in the corner between two planar faces
// with material under both legs. The welded bodies stay as they are.
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRepOffsetAPI_MakePipe.hxx>
#include <GProp_GProps.hxx>
#include <QJsonObject>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pln.hxx>
#include <gp_Vec.hxx>

#include <cmath>
#include <optional>
#include <vector>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/ShapeOps.h"
#include "model/ValueText.h"
#include "model/builders/Bodies.h"
#include "model/builders/SteelMass.h"

namespace tvk::model {

namespace {

using Bodies = SharedMap<int, Body>;

// Outward normals of the planar faces of all bodies on which the edge's ends
// lie, without repeats.
std::vector<gp_Dir> faceNormalsAt(const Bodies& bodies, const gp_Pnt& p0, const gp_Pnt& p1) {
  std::vector<gp_Dir> normals;
  for (const auto& [id, body] : bodies) {
    for (TopExp_Explorer it(body.shape, TopAbs_FACE); it.More(); it.Next()) {
      const TopoDS_Face& face = TopoDS::Face(it.Current());
      const BRepAdaptor_Surface surface(face);
      if (surface.GetType() != GeomAbs_Plane) continue;
      const gp_Pln plane = surface.Plane();
      // Tests the unbounded plane against both ends, which drops faces that only touch the edge at
      // one point. The plane says nothing about the face's borders, so the classifier below is
      // needed as well.
      if (plane.Distance(p0) > 1e-6 || plane.Distance(p1) > 1e-6) continue;
      // The edge's start normally lies on the border of its faces, so a result of ON counts as
      // belonging; only OUT drops the face.
      if (BRepClass_FaceClassifier(face, p0, 1e-6, Standard_False, 0.1).State() == TopAbs_OUT) continue;
      const gp_Dir n = outwardNormal(plane, face.Orientation());
      bool known = false;
      // Normals within 1e-6 rad count as one, as for two coplanar faces. Opposite normals are kept
      // apart, because their angle is π.
      for (const gp_Dir& m : normals) known = known || m.Angle(n) <= 1e-6;
      if (!known) normals.push_back(n);
    }
  }
  return normals;
}

// A point within 1e-7 of the boundary gives ON. The two callers treat that differently: outsideAll
// takes it as occupied, insideAny does not take it as material.
TopAbs_State stateIn(const TopoDS_Shape& shape, const gp_Pnt& p) {
  return BRepClass3d_SolidClassifier(shape, p, 1e-7).State();
}

bool outsideAll(const Bodies& bodies, const gp_Pnt& p) {
  for (const auto& [id, body] : bodies)
    if (!body.shape.IsNull() && stateIn(body.shape, p) != TopAbs_OUT) return false;
  return true;
}

bool insideAny(const Bodies& bodies, const gp_Pnt& p) {
  for (const auto& [id, body] : bodies)
    if (!body.shape.IsNull() && stateIn(body.shape, p) == TopAbs_IN) return true;
  return false;
}

// The weld section at the edge's start: the first pair of faces that meet in
// an empty inside corner with material beneath both legs.
std::optional<TopoDS_Face> cornerSection(const Bodies& bodies, const std::vector<gp_Dir>& normals,
                                         const gp_Pnt& p0, const gp_Vec& tangent, const gp_Vec& toMiddle,
                                         double leg) {
  // The probes go only a thousandth of the leg below a face, so that thin plates still count as
  // material: a leg of 7 gives a depth of 0.007.
  const double probeDepth = 0.001 * leg;
  for (std::size_t k = 0; k < normals.size(); ++k) {
    for (std::size_t m = k + 1; m < normals.size(); ++m) {
      const gp_Vec n1(normals[k]);
      const gp_Vec n2(normals[m]);
      // Normals within about 8° of parallel or opposite form no usable corner.
      if (std::abs(n1.Dot(n2)) > 0.99) continue;
      // d1 lies in the first face, square to the edge, and is turned to the side the second face
      // looks at. With the tangent along Y, a floor normal of +Z and a wall normal of +X, d1
      // becomes +X along the floor and d2 becomes +Z up the wall.
      gp_Vec d1 = tangent.Crossed(n1);
      if (d1.Dot(n2) < 0) d1.Reverse();
      d1.Normalize();
      gp_Vec d2 = tangent.Crossed(n2);
      if (d2.Dot(n1) < 0) d2.Reverse();
      d2.Normalize();
      const gp_Pnt a = p0.Translated(d1 * leg);
      const gp_Pnt b = p0.Translated(d2 * leg);
      const gp_Pnt centroid((p0.XYZ() + a.XYZ() + b.XYZ()) / 3);
      // All probes are shifted from the edge's start to its middle, since at the start they would
      // lie level with the end faces of the bodies and give ON. The centre of the triangle must be
      // free, which rules out corners filled with material.
      if (!outsideAll(bodies, centroid.Translated(toMiddle))) continue;
      // The probe sits 0.7 of the leg away from the corner and just below the first face. At an
      // outside corner, or on a face much narrower than the leg, it finds no material and the pair
      // is passed over.
      if (!insideAny(bodies, a.Translated(gp_Vec(a, p0) * 0.3 - n1 * probeDepth + toMiddle))) continue;
      if (!insideAny(bodies, b.Translated(gp_Vec(b, p0) * 0.3 - n2 * probeDepth + toMiddle))) continue;
      return polygonFace({p0, a, b});
    }
  }
  return std::nullopt;
}

}  // namespace

// Makes one swept piece per edge and joins them into a single body at the end. The bodies change
// only in addBody, so an edge that throws leaves them as they were, and each edge is probed
// without the welds of the edges before it.
void execFilletWeld(ExecContext& ctx) {
  const std::vector<TopoDS_Shape> edges = resolveGeomRefs(ctx, QStringLiteral("edges"));
  if (edges.empty()) throw FeatureError("Innenkante(n) zwischen den zu verbindenden Flächen wählen");
  const double throat = ctx.number(QStringLiteral("throat"));
  if (!(throat > 0)) throw FeatureError("Nahtdicke a muss größer als 0 sein");
  // The throat is the height of the triangle over its long side, which in a right-angled corner is
  // leg/√2: a throat of 5 needs legs of 7.07.
  const double leg = throat * M_SQRT2;
  const Bodies& bodies = ctx.state->bodies;

  std::vector<TopoDS_Shape> pieces;
  double seamLength = 0;
  for (const TopoDS_Shape& shape : edges) {
    // Forward, so that the sweep starts where the section lies.
    const TopoDS_Edge edge = TopoDS::Edge(shape.Oriented(TopAbs_FORWARD));
    const BRepAdaptor_Curve curve(edge);
    const double u0 = curve.FirstParameter();
    const double u1 = curve.LastParameter();
    gp_Pnt p0;
    gp_Vec tangent;
    curve.D1(u0, p0, tangent);
    // The derivative's length depends on how the curve is parametrised, so only its direction is
    // kept; gp_Dir raises an error if it is zero.
    tangent = gp_Vec(gp_Dir(tangent));
    const gp_Pnt p1 = curve.Value(u1);

    const std::vector<gp_Dir> normals = faceNormalsAt(bodies, p0, p1);
    if (normals.size() < 2) throw FeatureError("Kante muss zwischen zwei ebenen Flächen liegen (Innenecke)");
    const gp_Vec toMiddle(p0, curve.Value((u0 + u1) / 2));
    const std::optional<TopoDS_Face> section = cornerSection(bodies, normals, p0, tangent, toMiddle, leg);
    if (!section)
      throw FeatureError("Kehlnähte an Innenecken setzen (keine passende Ecke an der Kante gefunden)");

    if (curve.GetType() == GeomAbs_Line) {
      pieces.push_back(makePrism(*section, gp_Vec(p0, p1)));
    } else {
      BRepOffsetAPI_MakePipe sweep(BRepBuilderAPI_MakeWire(edge).Wire(), *section);
      sweep.Build();
      if (!sweep.IsDone()) throw FeatureError("Naht entlang der Kurve nicht möglich");
      pieces.push_back(sweep.Shape());
    }
    GProp_GProps props;
    // For linear properties the mass is the edge's length. The lengths are added edge by edge,
    // whereas the volume comes from the joined weld, where overlapping pieces count once.
    BRepGProp::LinearProperties(edge, props, Standard_False, Standard_False);
    seamLength += props.Mass();
  }

  const TopoDS_Shape weld = fuseBodies(pieces);
  const double volume = shapeVolume(weld);
  const int id = addBody(ctx, weld, QStringLiteral("Kehlnaht a%1").arg(formatValueComma(throat, 1)));
  ctx.state->bodies.at(id).info = QJsonObject{
      {"kind", "weld"},       {"type", "Kehlnaht"}, {"a", throat},
      {"length", seamLength}, {"volume", volume},   {"mass", steelMass(volume)},
  };
}

}  // namespace tvk::model
