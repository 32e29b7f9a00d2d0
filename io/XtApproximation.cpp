// Parasolid geometry without an exact kernel counterpart, rebuilt through
// sample points: intersection curves through their chart points, curves in a
// surface's parameter space mapped onto it, rolling-ball blends through
// circular sections. Sample counts are fixed and small.
#include "io/XtGeometry.h"

#include <Extrema_ExtAlgo.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <GeomAPI_PointsToBSpline.hxx>
#include <GeomAPI_PointsToBSplineSurface.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Standard_Failure.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TColgp_HArray1OfPnt.hxx>

#include <algorithm>
#include <cmath>

namespace tvk::io {

namespace {

constexpr int kBlendSections = 24;
constexpr int kBlendArcPoints = 9;

}  // namespace

Handle(Geom_Curve) interpolateCurve(const std::vector<gp_Pnt>& points) {
  if (points.size() < 2) throw XtError("Schnittkurve mit zu wenigen Punkten");
  if (points.size() == 2) {
    const gp_Vec chord(points[0], points[1]);
    return new Geom_TrimmedCurve(new Geom_Line(points[0], gp_Dir(chord)), 0, chord.Magnitude(), true, true);
  }
  const int count = static_cast<int>(points.size());
  try {
    Handle(TColgp_HArray1OfPnt) array = new TColgp_HArray1OfPnt(1, count);
    for (int i = 1; i <= count; ++i) array->SetValue(i, points[static_cast<std::size_t>(i) - 1]);
    GeomAPI_Interpolate interpolation(array, false, 1e-12);
    interpolation.Perform();
    if (interpolation.IsDone() && !interpolation.Curve().IsNull())
      return Handle(Geom_Curve)(interpolation.Curve());
  } catch (const Standard_Failure&) {
    // Points the interpolation refuses (nearly coincident ones) still allow an
    // approximation.
  } catch (const std::exception&) {
  }
  TColgp_Array1OfPnt array(1, count);
  for (int i = 1; i <= count; ++i) array.SetValue(i, points[static_cast<std::size_t>(i) - 1]);
  GeomAPI_PointsToBSpline approximation(array, 3, 8, GeomAbs_C2, 1e-7);
  if (!approximation.IsDone()) throw XtError("Schnittkurve nicht interpolierbar");
  return Handle(Geom_Curve)(approximation.Curve());
}

void addLimitPoint(std::vector<gp_Pnt>& points, const XtNode* limit, bool atFront) {
  if (!limit) return;
  const char type = xtChar(limit, "type", 0);
  const XtValue* hvec = limit->field("hvec");
  if ((type != 'T' && type != 'L') || !hvec || hvec->reals.size() < 3) return;
  const gp_Pnt point(xtReal(limit, "hvec", 0), xtReal(limit, "hvec", 1), xtReal(limit, "hvec", 2));
  if (points.empty()) {
    points.push_back(point);
  } else if (atFront) {
    if (point.Distance(points.front()) > 1e-9) points.insert(points.begin(), point);
  } else if (point.Distance(points.back()) > 1e-9) {
    points.push_back(point);
  }
}

Handle(Geom_Curve) xtIntersectionCurve(XtBuildContext& ctx, const XtNode* node) {
  ctx.addNote(QStringLiteral("Schnittkurven über Stützpunkte angenähert"));
  const XtStream& stream = *ctx.stream;
  const XtNode* chart = stream.follow(node, "chart");
  if (!chart) throw XtError("Schnittkurve ohne Stützpunkte");
  const XtValue* hvec = chart->field("hvec");
  std::vector<gp_Pnt> chartPoints;
  if (hvec) {
    for (std::size_t i = 0; i + 3 <= hvec->reals.size(); i += 3) {
      const int at = static_cast<int>(i);
      chartPoints.emplace_back(xtReal(chart, "hvec", at), xtReal(chart, "hvec", at + 1),
                               xtReal(chart, "hvec", at + 2));
    }
  }
  addLimitPoint(chartPoints, stream.follow(node, "start"), true);
  addLimitPoint(chartPoints, stream.follow(node, "end"), false);
  std::vector<gp_Pnt> points;
  for (const gp_Pnt& point : chartPoints) {
    if (points.empty() || point.Distance(points.back()) >= 1e-10) points.push_back(point);
  }
  if (points.size() < 2) throw XtError("Schnittkurve mit zu wenigen Punkten");
  return interpolateCurve(points);
}

Handle(Geom_Curve) xtSurfaceParameterCurve(XtBuildContext& ctx, const XtNode* node) {
  const XtNode* surfaceNode = ctx.stream->follow(node, "surface");
  const XtNode* curveNode = ctx.stream->follow(node, "b_curve");
  if (!surfaceNode || !curveNode) throw XtError("Flächenkurve unvollständig");
  const Handle(Geom_BSplineCurve) curve = xtBCurve(ctx, curveNode, nullptr);
  const Handle(Geom_Surface) surface = xtSurface(ctx, surfaceNode);
  const double first = curve->FirstParameter();
  const double last = curve->LastParameter();
  int intervals = 4 * curve->NbPoles();
  if (intervals < 17) intervals = 16;
  std::vector<gp_Pnt> points;
  points.reserve(static_cast<std::size_t>(intervals) + 1);
  for (int i = 0; i <= intervals; ++i) {
    const gp_Pnt uv = curve->Value(first + i * (last - first) / intervals);
    points.push_back(surface->Value(uv.X(), uv.Y()));
  }
  ctx.addNote(QStringLiteral("Flächenparameter-Kurven angenähert"));
  return interpolateCurve(points);
}

Handle(Geom_Surface) xtBlendSurface(XtBuildContext& ctx, const XtNode* node) {
  const XtStream& stream = *ctx.stream;
  const XtNode* spineNode = stream.follow(node, "spine");
  const XtNode* surface0 = stream.follow(node, "surface", 0);
  const XtNode* surface1 = stream.follow(node, "surface", 1);
  if (!spineNode || !surface0 || !surface1) throw XtError("Verrundungsfläche unvollständig");
  bool forward = true;
  bool approximated = false;
  const Handle(Geom_Curve) spine = xtCurve(ctx, spineNode, forward, approximated);
  const Handle(Geom_Surface) s0 = xtSurface(ctx, surface0);
  const Handle(Geom_Surface) s1 = xtSurface(ctx, surface1);
  const double r0 = xtReal(node, "range", 0);
  const double r1 = xtReal(node, "range", 1);
  const double first = spine->FirstParameter();
  const double last = spine->LastParameter();
  if (std::abs(first) >= 1e100 || std::abs(last) >= 1e100)
    throw XtError("Verrundung mit unbegrenzter Leitkurve");
  const bool fixedRadius = std::max(std::abs(r0), std::abs(r1)) > 0;

  TColgp_Array2OfPnt grid(1, kBlendSections, 1, kBlendArcPoints);
  for (int i = 0; i < kBlendSections; ++i) {
    const gp_Pnt p = spine->Value(first + i * (last - first) / (kBlendSections - 1));
    GeomAPI_ProjectPointOnSurf foot0(p, s0, Extrema_ExtAlgo_Grad);
    GeomAPI_ProjectPointOnSurf foot1(p, s1, Extrema_ExtAlgo_Grad);
    if (foot0.NbPoints() == 0 || foot1.NbPoints() == 0) throw XtError("Verrundung: Fußpunkte nicht gefunden");
    const gp_Vec toFoot0(p, foot0.NearestPoint());
    const gp_Vec toFoot1(p, foot1.NearestPoint());
    const double d0 = toFoot0.Magnitude();
    const double d1 = toFoot1.Magnitude();
    if (d0 < 1e-12 || d1 < 1e-12) throw XtError("Verrundung entartet");
    const gp_Vec u0 = toFoot0 / d0;
    const gp_Vec u1 = toFoot1 / d1;
    const gp_Vec n = u0.Crossed(u1);
    if (n.Magnitude() < 1e-12) throw XtError("Verrundung: Fußpunkte gegenüber");
    const double angle = u0.Angle(u1);
    const double radius = fixedRadius ? (std::abs(r0) + std::abs(r1)) / 2 : (d0 + d1) / 2;
    const gp_Ax1 axis(gp::Origin(), gp_Dir(n));
    for (int j = 1; j <= kBlendArcPoints; ++j) {
      const gp_Vec direction = u0.Rotated(axis, (j - 1) * angle / (kBlendArcPoints - 1));
      grid.SetValue(i + 1, j, p.Translated(direction * radius));
    }
  }
  GeomAPI_PointsToBSplineSurface approximation(grid, 3, 8, GeomAbs_C2, 1e-7);
  if (!approximation.IsDone()) throw XtError("Verrundungsfläche nicht berechenbar");
  ctx.addNote(QStringLiteral("Rollkugel-Verrundungen über Kreisquerschnitte angenähert"));
  return Handle(Geom_Surface)(approximation.Surface());
}

}  // namespace tvk::io
