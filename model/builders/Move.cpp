// Moving whole bodies: turned about an axis, then shifted, in place or as copies.
#include <TopoDS_Shape.hxx>
#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>

#include <cmath>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/ShapeOps.h"
#include "model/builders/Bodies.h"
#include "sketch/Angles.h"

namespace tvk::model {

void execMove(ExecContext& ctx) {
  const std::vector<int> ids = bodyIdList(ctx, QStringLiteral("bodies"));
  if (ids.empty()) throw FeatureError("Körper auswählen");
  gp_Trsf motion;
  motion.SetTranslation(gp_Vec(ctx.number(QStringLiteral("dx")), ctx.number(QStringLiteral("dy")),
                               ctx.number(QStringLiteral("dz"))));
  const double angle = ctx.angle(QStringLiteral("angle"));
  // Without a turn the axis plays no part, so a stale axis reference does no harm.
  if (std::abs(angle) > 1e-12) {
    gp_Trsf turn;
    turn.SetRotation(resolveAxisRef(ctx, QStringLiteral("axis")), toRadians(angle));
    motion.Multiply(turn);
  }
  const bool copy = ctx.flag(QStringLiteral("copy"));
  for (int id : ids) {
    const TopoDS_Shape moved = transformShape(ctx.state->bodies.at(id).shape, motion);
    if (copy)
      addBody(ctx, moved);
    else
      replaceBodyShape(ctx, id, moved);
  }
}

}  // namespace tvk::model
