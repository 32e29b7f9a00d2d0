// The flat pattern of sheet-metal bodies: the base plate with every flange that
// sits on it laid out flat, as a new body beside the folded part, with the bend
// lines for the flat-pattern export, nesting and costing.
#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <ProjLib.hxx>
#include <QJsonArray>
#include <QJsonObject>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/BuildState.h"
#include "model/Document.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/Feature.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/ShapeOps.h"
#include "model/builders/Bodies.h"

namespace tvk::model {

namespace {

double faceArea(const TopoDS_Shape& shape) {
  GProp_GProps props;
  BRepGProp::SurfaceProperties(shape, props);
  return props.Mass();
}

// The largest planar face of the body lying in its base plane.
TopoDS_Face baseFace(const Body& body) {
  const gp_Dir n = body.basePlane.Direction();
  const gp_Pnt o = body.basePlane.Location();
  TopoDS_Face best;
  double bestArea = 0;
  for (TopExp_Explorer it(body.shape, TopAbs_FACE); it.More(); it.Next()) {
    const TopoDS_Face& face = TopoDS::Face(it.Current());
    const BRepAdaptor_Surface surface(face, Standard_True);
    if (surface.GetType() != GeomAbs_Plane) continue;
    const gp_Ax3 plane = surface.Plane().Position();
    if (std::abs(plane.Direction().Dot(n)) < 0.9999999) continue;
    if (std::abs(gp_Vec(plane.Location(), o).Dot(gp_Vec(plane.Direction()))) > 1e-6) continue;
    const double area = faceArea(face);
    if (area > bestArea) {
      best = face;
      bestArea = area;
    }
  }
  if (best.IsNull()) throw FeatureError("Bezugsfläche der Grundplatte nicht gefunden");
  return best;
}

QJsonArray bendLine(const gp_Pln& plane, const gp_Pnt& a, const gp_Pnt& b) {
  const gp_Pnt2d ua = ProjLib::Project(plane, a), ub = ProjLib::Project(plane, b);
  return {ua.X(), ua.Y(), ub.X(), ub.Y()};
}

// The name the document shows for a body of the running build: the user's
// name for it, else the name it was built with.
QString shownName(const ExecContext& ctx, int id) {
  const auto named = ctx.document->bodyNames.find(id);
  if (named != ctx.document->bodyNames.end()) return named->second;
  return ctx.state->bodies.at(id).name;
}

void unfold(ExecContext& ctx, int id) {
  const Body& body = ctx.state->bodies.at(id);
  if (!body.isSheet) throw FeatureError("Abwicklung nur für Blechkörper");
  const gp_Ax3& frame = body.basePlane;
  const gp_Pln plane(frame);
  const gp_Vec n(frame.Direction());
  const double thickness = body.thickness;

  std::vector<TopoDS_Shape> faces{baseFace(body)};
  QJsonArray bendLines;
  int skipped = 0;
  for (const SheetFlange& flange : body.flanges) {
    // Flanges on flanges would need their parent unfolded first.
    if (!flange.onBase) {
      ++skipped;
      continue;
    }
    const double h = gp_Vec(frame.Location(), flange.start).Dot(n);
    const gp_Pnt p = flange.start.Translated(n * -h);
    const gp_Vec e = gp_Vec(flange.direction) * flange.edgeLength;
    const gp_Vec w(flange.outward);
    // The neutral fibre lies k × T from the inner bend surface.
    const double allowance = (body.kFactor * thickness + body.bendRadius) * flange.angle;
    const double developed = flange.flatLength + allowance;
    std::vector<gp_Pnt> strip{p, p.Translated(e), p.Translated(e + w * developed),
                              p.Translated(w * developed)};
    if (e.Crossed(w).Dot(n) < 0) std::reverse(strip.begin(), strip.end());
    faces.push_back(polygonFace(strip));
    bendLines.append(bendLine(plane, p, p.Translated(e)));
    bendLines.append(bendLine(plane, p.Translated(w * allowance), p.Translated(w * allowance + e)));
  }
  const TopoDS_Shape flat = unifySameDomain(fuseBodies(faces));

  Bnd_Box box;
  addToBox(body.shape, box);
  const double shift = 1.2 * boxDiagonal(box).value_or(0);
  TopoDS_Shape pattern = unifySameDomain(makePrism(flat, n * -thickness));
  gp_Trsf beside;
  beside.SetTranslation(gp_Vec(frame.XDirection()) * shift);
  pattern.Move(TopLoc_Location(beside));

  const int bends = static_cast<int>(body.flanges.size()) - skipped;
  const QJsonArray planeValues{frame.Location().X(),   frame.Location().Y(),   frame.Location().Z(),
                               frame.Direction().X(),  frame.Direction().Y(),  frame.Direction().Z(),
                               frame.XDirection().X(), frame.XDirection().Y(), frame.XDirection().Z()};
  QJsonObject info{
      {"kind", "flat"},       {"of", id},       {"thickness", thickness}, {"radius", body.bendRadius},
      {"k", body.kFactor},    {"bends", bends}, {"bendLines", bendLines}, {"area", faceArea(flat)},
      {"plane", planeValues}, {"shift", shift}};
  const QString name = QStringLiteral("Abwicklung %1").arg(shownName(ctx, id));
  const int patternId = addBody(ctx, pattern, name);
  ctx.state->bodies.at(patternId).info = std::move(info);
  if (skipped > 0)
    ctx.feature->warning =
        QStringLiteral("%1 Lasche(n) an Laschen werden noch nicht abgewickelt").arg(skipped);
}

}  // namespace

void execSheetFlat(ExecContext& ctx) {
  std::vector<int> ids = bodyIdList(ctx, QStringLiteral("body"));
  if (ids.empty())
    for (const auto& [id, body] : ctx.state->bodies)
      if (body.isSheet) ids.push_back(id);
  if (ids.empty()) throw FeatureError("Kein Blechkörper vorhanden");
  for (const int id : ids) unfold(ctx, id);
}

}  // namespace tvk::model
