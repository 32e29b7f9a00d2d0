// Datum plane and datum axis: construction features that publish a plane or
// an axis for later features and make no geometry.
#include <cmath>
#include <gp_Ax1.hxx>
#include <gp_Ax3.hxx>
#include <gp_Vec.hxx>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/Feature.h"
#include "model/FeatureRefs.h"
#include "sketch/Angles.h"

namespace tvk::model {

void execDatumPlane(ExecContext& ctx) {
  const gp_Ax3 base = resolvePlaneRef(ctx, QStringLiteral("base"));
  gp_Ax3 plane = base;
  const QString mode = ctx.text(QStringLiteral("mode"));
  if (mode == QLatin1String("angle")) {
    const gp_Ax1 axis = resolveAxisRef(ctx, QStringLiteral("axis"));
    plane.Rotate(axis, toRadians(ctx.angle(QStringLiteral("angle"))));
  } else if (mode == QLatin1String("mid")) {
    const gp_Ax3 second = resolvePlaneRef(ctx, QStringLiteral("base2"));
    const gp_Vec normal(second.Direction());
    const double h = gp_Vec(second.Location(), base.Location()).Dot(normal);
    plane.SetLocation(base.Location().Translated(normal * (-h / 2)));
  } else {
    plane.Translate(gp_Vec(base.Direction()) * ctx.number(QStringLiteral("offset")));
  }
  // Only the normal turns round; X and Y stay, so the frame becomes left-handed
  // and sketches on it keep their drawn orientation seen from the new side.
  if (ctx.flag(QStringLiteral("flip"))) plane.ZReverse();
  ctx.state->planes[ctx.feature->id] = plane;
}

void execDatumAxis(ExecContext& ctx) {
  ctx.state->axes[ctx.feature->id] = resolveAxisRef(ctx, QStringLiteral("ref"));
}

}  // namespace tvk::model
