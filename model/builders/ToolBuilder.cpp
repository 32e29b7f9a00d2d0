#include "model/builders/ToolBuilder.h"

#include <BRepAdaptor_Surface.hxx>
#include <LocOpe_DPrism.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <cmath>
#include <gp_Dir.hxx>
#include <gp_Pln.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>
#include <vector>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Feature.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/ShapeOps.h"
#include "model/builders/Bodies.h"
#include "model/builders/CombineBodies.h"
#include "sketch/Angles.h"

namespace tvk::model {

namespace {

double totalVolume(const BuildState& state) {
  double sum = 0;
  for (const auto& [id, body] : state.bodies) sum += shapeVolume(body.shape);
  return sum;
}

}  // namespace

void applyToolBuilder(ExecContext& ctx, const ToolBuilder& builder, const QString& op) {
  const std::vector<int> targets = bodyIdList(ctx, QStringLiteral("targets"));
  const bool flip = ctx.flag(QStringLiteral("flip"));
  if (op != QLatin1String("cut") || flip) {
    combineWithBodies(ctx, builder(flip), op, targets);
    return;
  }

  const double before = totalVolume(*ctx.state);
  const BuildState saved = *ctx.state;
  const QString savedWarning = ctx.feature->warning;
  combineWithBodies(ctx, builder(false), op, targets);
  const double after = totalVolume(*ctx.state);
  const double tolerance = before > 1 ? before * 1e-9 : 1e-9;
  if (std::abs(after - before) > tolerance) return;

  // The first direction missed the material: try the other one on a clean
  // slate, without the first try's notice about finding no body.
  *ctx.state = saved;
  ctx.feature->warning = savedWarning;
  combineWithBodies(ctx, builder(true), op, targets);
}

TopoDS_Shape taperedPrism(const TopoDS_Shape& profile, double taperDegrees, const gp_Dir& direction,
                          double length) {
  if (!(length > 0)) throw FeatureError("Abstand muss größer als 0 sein");
  if (std::abs(taperDegrees) < 1e-9) return makePrism(profile, gp_Vec(direction) * length);
  const double taper = toRadians(taperDegrees);
  if (!(std::abs(taper) < M_PI / 2)) throw FeatureError("Verjüngung nicht möglich (Winkel zu groß?)");
  // The kernel measures the height along the slanted side wall.
  const double slant = length / std::cos(taper);

  std::vector<TopoDS_Shape> parts;
  for (TopExp_Explorer it(profile, TopAbs_FACE); it.More(); it.Next()) {
    const TopoDS_Face& face = TopoDS::Face(it.Current());
    const BRepAdaptor_Surface surface(face, Standard_False);
    if (surface.GetType() != GeomAbs_Plane) throw FeatureError("Verjüngung nicht möglich (Winkel zu groß?)");
    // The kernel grows the prism along the normal of the face's surface,
    // whatever the face's orientation; one that points away is mirrored back.
    const gp_Pln plane = surface.Plane();
    LocOpe_DPrism prism(face, slant, taper);
    if (!prism.IsDone() || hasNoFaces(prism.Shape()))
      throw FeatureError("Verjüngung nicht möglich (Winkel zu groß?)");
    TopoDS_Shape part = prism.Shape();
    if (plane.Axis().Direction().Dot(direction) < 0) {
      gp_Trsf mirror;
      mirror.SetMirror(plane.Position().Ax2());
      part = transformShape(part, mirror);
    }
    parts.push_back(part);
  }
  return fuseBodies(parts);
}

}  // namespace tvk::model
