// Screw bosses for plastic parts: a slightly tapered post with support ribs on
// every free point of a sketch, joined to the part, and a core hole in each
// that is drilled into the joined result only.
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <gp_Vec.hxx>

#include <cmath>
#include <vector>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/ShapeOps.h"
#include "model/builders/CombineBodies.h"
#include "model/builders/SketchParam.h"
#include "model/builders/SketchPoints.h"
#include "sketch/Angles.h"

namespace tvk::model {

namespace {

// More ribs than this only pile up on the post's rim.
constexpr int kMaxRibsPerBoss = 64;

// A triangular plate standing on the plane beside the post, `thickness` thick
// and centred on the plane through the axis and `radial`.
TopoDS_Shape supportRib(const gp_Ax2& frame, const gp_Dir& radial, double r, double outer, double height,
                        double thickness) {
  const gp_Dir side = frame.Direction().Crossed(radial);
  const gp_Pnt p = frame.Location();
  const gp_Vec u(radial), back = gp_Vec(side) * (-thickness / 2);
  const gp_Pnt a = p.Translated(u * (r - 0.2) + back);
  const gp_Pnt b = p.Translated(u * (r + 0.9 * outer) + back);
  const gp_Pnt c = a.Translated(gp_Vec(frame.Direction()) * (0.75 * height));
  return makePrism(polygonFace({a, b, c}), gp_Vec(side) * thickness);
}

}  // namespace

void execDomes(ExecContext& ctx) {
  const SketchEntry& entry =
      resolveSketchRef(ctx, QStringLiteral("points"), "Skizze mit den Dompunkten wählen");
  const std::vector<gp_Pnt> points = sketchFreePoints(entry);
  if (points.empty()) throw FeatureError("Die Skizze enthält keine Punkte");

  const double height = ctx.number(QStringLiteral("height"));
  const double outer = ctx.number(QStringLiteral("outer"));
  const double hole = ctx.number(QStringLiteral("hole"));
  const double draft = toRadians(ctx.angle(QStringLiteral("draft")));
  const int ribs = ctx.integer(QStringLiteral("ribs"));
  const double ribThickness = ctx.number(QStringLiteral("ribThickness"));
  if (!(height > 0) || hole >= outer || hole < 0)
    throw FeatureError("Höhe > 0 und Außen- > Bohrungsdurchmesser");
  if (ribs > kMaxRibsPerBoss)
    throw FeatureError(
        QStringLiteral("Zu viele Stützrippen (höchstens %1)").arg(kMaxRibsPerBoss).toStdString());

  gp_Dir normal = entry.plane.Direction();
  if (ctx.flag(QStringLiteral("flip"))) normal.Reverse();
  const double r = outer / 2;
  const double baseRadius = r + height * std::tan(draft);

  std::vector<TopoDS_Shape> solids, holes;
  for (const gp_Pnt& p : points) {
    const gp_Ax2 frame(p, normal, entry.plane.XDirection());
    if (baseRadius - r > 1e-9)
      solids.push_back(BRepPrimAPI_MakeCone(frame, baseRadius, r, height).Shape());
    else
      solids.push_back(BRepPrimAPI_MakeCylinder(frame, r, height).Shape());
    for (int i = 0; i < ribs; ++i) {
      const double phi = i * 2 * M_PI / ribs;
      const gp_Dir radial(gp_Vec(frame.XDirection()) * std::cos(phi) +
                          gp_Vec(frame.YDirection()) * std::sin(phi));
      solids.push_back(supportRib(frame, radial, r, outer, height, ribThickness));
    }
    if (hole > 0) holes.push_back(BRepPrimAPI_MakeCylinder(frame, hole / 2, height + 0.01).Shape());
  }

  const std::vector<int> targets = bodyIdList(ctx, QStringLiteral("targets"));
  const bool join = !targets.empty() || !ctx.state->bodies.empty();
  const std::vector<int> result = combineWithBodies(
      ctx, fuseBodies(solids), join ? QStringLiteral("join") : QStringLiteral("new"), targets);
  if (!holes.empty()) combineWithBodies(ctx, fuseBodies(holes), QStringLiteral("cut"), result);
}

}  // namespace tvk::model
