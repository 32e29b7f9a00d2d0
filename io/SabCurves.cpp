#include "io/SabCurves.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tvk::io {

namespace {

using Kind = SabValue::Kind;

constexpr double kEdgeTolerance = 1e-7;
constexpr double kCircleRatioTolerance = 1e-12;

[[noreturn]] void invalidSpline() {
  throw SabError("Ungültige B-Spline-Daten");
}

Handle(Geom_Curve) straightCurve(const SabRecord& record) {
  SabFieldCursor cursor{&record, 3};
  const gp_Pnt root(sabCoordinates(cursor.next()));
  return new Geom_Line(root, sabDirection(sabCoordinates(cursor.next())));
}

Handle(Geom_Curve) ellipseCurve(const SabRecord& record) {
  SabFieldCursor cursor{&record, 3};
  const gp_Pnt centre(sabCoordinates(cursor.next()));
  const gp_XYZ normal = sabCoordinates(cursor.next());
  const gp_XYZ major = sabCoordinates(cursor.next());
  const double ratio = sabNumber(cursor.next());
  const gp_Dir n = sabDirection(normal);
  const gp_Dir m = sabDirection(major);
  if (n.IsParallel(m, Precision::Angular())) throw SabError("Ellipse: Hauptachse parallel zur Normalen");
  if (!(ratio > 0.0) || !std::isfinite(ratio)) throw SabError("Ellipse: ungültiges Achsenverhältnis");
  const double r = major.Modulus();
  gp_Ax2 axes(centre, n, m);
  if (std::abs(ratio - 1.0) < kCircleRatioTolerance) return new Geom_Circle(axes, r);
  if (ratio < 1.0) return new Geom_Ellipse(axes, r, ratio * r);
  axes.Rotate(gp_Ax1(centre, n), M_PI / 2.0);
  return new Geom_Ellipse(axes, ratio * r, r);
}

// The B-spline approximation of an intersection curve. Every count is checked
// against the values the record really has before an array is sized by it.
Handle(Geom_Curve) intcurve(const SabRecord& record) {
  const std::vector<SabValue>& values = record.values;
  const auto size = static_cast<std::int64_t>(values.size());
  std::int64_t j = 0;
  while (j < size &&
         !(values[j].kind == Kind::TypeName && (values[j].text == "nurbs" || values[j].text == "nubs")))
    ++j;
  if (j == size) throw SabError("Schnittkurve ohne B-Spline-Näherung");
  const bool rational = values[j].text == "nurbs";
  if (j + 3 >= size) invalidSpline();
  const auto degree = static_cast<std::int32_t>(values[j + 1].integer);
  const auto knotCount = static_cast<std::int32_t>(values[j + 3].integer);
  if (knotCount < 2 || degree < 1 || degree > Geom_BSplineCurve::MaxDegree()) invalidSpline();
  if (j + 4 + 2 * std::int64_t{knotCount} > size) invalidSpline();

  TColStd_Array1OfReal knots(1, knotCount);
  TColStd_Array1OfInteger multiplicities(1, knotCount);
  std::int64_t multiplicitySum = 0;
  for (int k = 0; k < knotCount; ++k) {
    const double knot = values[j + 4 + 2 * k].d[0];
    const auto multiplicity = static_cast<std::int32_t>(values[j + 5 + 2 * k].integer);
    if (!std::isfinite(knot) || multiplicity < 1) invalidSpline();
    // The kernel wants the knots strictly increasing, by more than rounding.
    if (k > 0 && !(knot - knots(k) > Epsilon(std::abs(knots(k))))) invalidSpline();
    knots(k + 1) = knot;
    multiplicities(k + 1) = multiplicity;
    multiplicitySum += multiplicity;
  }
  const std::int64_t poleCount = multiplicitySum - degree + 1;
  if (poleCount < 2) invalidSpline();
  const std::int64_t stride = rational ? 4 : 3;
  const std::int64_t first = j + 4 + 2 * std::int64_t{knotCount};
  if (poleCount > (size - first) / stride) invalidSpline();

  // The data stores the end knots once less than the kernel's clamped form.
  multiplicities(1) += 1;
  multiplicities(knotCount) += 1;
  std::int64_t clampedSum = 0;
  for (int k = 1; k <= knotCount; ++k) {
    multiplicities(k) = std::min(multiplicities(k), degree + 1);
    const bool end = k == 1 || k == knotCount;
    if (!end && multiplicities(k) > degree) invalidSpline();
    clampedSum += multiplicities(k);
  }
  if (clampedSum != poleCount + degree + 1) invalidSpline();

  TColgp_Array1OfPnt poles(1, static_cast<int>(poleCount));
  TColStd_Array1OfReal weights(1, static_cast<int>(poleCount));
  for (int i = 0; i < poleCount; ++i) {
    const std::int64_t at = first + stride * i;
    const gp_XYZ xyz(sabNumber(values[at]), sabNumber(values[at + 1]), sabNumber(values[at + 2]));
    const double weight = rational ? sabNumber(values[at + 3]) : 1.0;
    if (!std::isfinite(xyz.X()) || !std::isfinite(xyz.Y()) || !std::isfinite(xyz.Z()) ||
        !std::isfinite(weight) || !(weight > gp::Resolution()))
      invalidSpline();
    poles(i + 1) = gp_Pnt(xyz);
    weights(i + 1) = weight;
  }

  Handle(Geom_Curve) curve =
      rational ? new Geom_BSplineCurve(poles, weights, knots, multiplicities, degree, false, true)
               : new Geom_BSplineCurve(poles, knots, multiplicities, degree, false);
  if (size > 3 && values[3].kind == Kind::True) curve = curve->Reversed();
  return curve;
}

Handle(Geom_Curve) buildCurve(const SabRecord& record) {
  if (record.type == "straight-curve") return straightCurve(record);
  if (record.type == "ellipse-curve") return ellipseCurve(record);
  if (record.type == "intcurve-curve") return intcurve(record);
  throw SabError("Kurventyp " + record.type + " nicht unterstützt");
}

Handle(Geom_Curve) cachedCurve(SabContext& context, const SabRecord& record) {
  const auto found = context.curves.find(&record);
  if (found != context.curves.end()) return found->second;
  Handle(Geom_Curve) curve = buildCurve(record);
  context.curves.emplace(&record, curve);
  return curve;
}

// The edge over the vertices' projections onto the curve, for vertices that
// lie off it by more than their tolerance but still close.
TopoDS_Edge edgeThroughProjections(const SabContext& context, const Handle(Geom_Curve) & curve,
                                   const TopoDS_Vertex& start, const TopoDS_Vertex& end) {
  GeomAPI_ProjectPointOnCurve startProjection(BRep_Tool::Pnt(start), curve);
  GeomAPI_ProjectPointOnCurve endProjection(BRep_Tool::Pnt(end), curve);
  if (startProjection.NbPoints() == 0 || endProjection.NbPoints() == 0)
    throw SabError("Kante: Ecken nicht auf der Kurve");
  const double startDistance = startProjection.LowerDistance();
  const double endDistance = endProjection.LowerDistance();
  // Farther off, the edge would bind vertices of some other place to the curve.
  if (!(std::max(startDistance, endDistance) * context.scale <= kSabVertexOffCurve))
    throw SabError("Kante: Ecken nicht auf der Kurve");
  const double u1 = startProjection.LowerDistanceParameter();
  double u2 = endProjection.LowerDistanceParameter();
  if (curve->IsPeriodic() && !(u1 < u2)) u2 += curve->Period();

  BRep_Builder builder;
  TopoDS_Edge edge;
  builder.MakeEdge(edge);
  builder.UpdateEdge(edge, curve, TopLoc_Location(), kEdgeTolerance);
  // The kernel takes a vertex's parameter from its orientation: the forward
  // one sits at the start of the range. A curve that runs against the
  // vertices' order (only possible when it is not periodic) swaps them.
  const bool inOrder = u1 <= u2;
  builder.Add(edge, start.Oriented(inOrder ? TopAbs_FORWARD : TopAbs_REVERSED));
  builder.Add(edge, end.Oriented(inOrder ? TopAbs_REVERSED : TopAbs_FORWARD));
  builder.Range(edge, std::min(u1, u2), std::max(u1, u2));
  builder.UpdateVertex(start, std::max(1.5 * startDistance, kEdgeTolerance));
  builder.UpdateVertex(end, std::max(1.5 * endDistance, kEdgeTolerance));
  return edge;
}

}  // namespace

double sabNumber(const SabValue& value) {
  return value.kind == Kind::Integer ? static_cast<double>(value.integer) : value.d[0];
}

gp_XYZ sabCoordinates(const SabValue& value) {
  const gp_XYZ xyz(value.d[0], value.d[1], value.d[2]);
  if (!std::isfinite(xyz.X()) || !std::isfinite(xyz.Y()) || !std::isfinite(xyz.Z()))
    throw SabError("Ungültige Koordinaten");
  return xyz;
}

gp_Dir sabDirection(const gp_XYZ& vector) {
  if (!(vector.Modulus() > DBL_MIN)) throw SabError("Richtungsvektor der Länge null");
  return gp_Dir(vector);
}

TopoDS_Vertex sabVertices(SabContext& context, const SabRecord& vertex) {
  const auto found = context.vertices.find(&vertex);
  if (found != context.vertices.end()) return found->second;
  SabFieldCursor cursor{&vertex, 5};
  const SabRecord* point = context.resolve(cursor.next());
  if (!point || point->type != "point") throw SabError("Ecke ohne Punkt");
  SabFieldCursor pointCursor{point, 3};
  const TopoDS_Vertex result = BRepBuilderAPI_MakeVertex(gp_Pnt(sabCoordinates(pointCursor.next())));
  context.vertices.emplace(&vertex, result);
  return result;
}

TopoDS_Edge sabCurve(SabContext& context, const SabRecord& edge) {
  const auto found = context.edges.find(&edge);
  if (found != context.edges.end()) return found->second;

  SabFieldCursor cursor{&edge, 3};
  const SabValue& startPointer = cursor.next();
  cursor.next();
  const SabValue& endPointer = cursor.next();
  cursor.next();
  cursor.next();
  const SabValue& curvePointer = cursor.next();
  const bool reversed = cursor.next().kind == Kind::True;
  const SabRecord* startRecord = context.resolve(startPointer);
  const SabRecord* endRecord = context.resolve(endPointer);
  const SabRecord* curveRecord = context.resolve(curvePointer);
  if (!curveRecord) throw SabError("Kante ohne Kurve");

  Handle(Geom_Curve) curve = cachedCurve(context, *curveRecord);
  if (reversed) curve = curve->Reversed();

  TopoDS_Edge result;
  if (startRecord && endRecord) {
    const TopoDS_Vertex start = sabVertices(context, *startRecord);
    const TopoDS_Vertex end = sabVertices(context, *endRecord);
    bool made = false;
    try {
      BRepBuilderAPI_MakeEdge maker(curve, start, end);
      if (maker.IsDone()) {
        result = maker.Edge();
        made = true;
      }
    } catch (const Standard_Failure&) {
      // Falls back to the projections below.
    }
    if (!made) result = edgeThroughProjections(context, curve, start, end);
  } else {
    result = BRepBuilderAPI_MakeEdge(curve).Edge();
  }
  context.edges.emplace(&edge, result);
  return result;
}

}  // namespace tvk::io
