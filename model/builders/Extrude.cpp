// The extrusion: a profile swept straight along its plane's normal, by a
// distance, symmetrically, to two sides or through the whole model.
#include <TopoDS_Shape.hxx>
#include <gp_Ax3.hxx>
#include <gp_Vec.hxx>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/ShapeOps.h"
#include "model/builders/ToolBuilder.h"

namespace tvk::model {

// Reads the profile with its plane and wraps the choice of extent in a function that makes the
// tool for either direction. That function and the op go to applyToolBuilder, and the distances
// are read only inside the branches that need them.
void execExtrude(ExecContext& ctx) {
  gp_Ax3 plane;
  const TopoDS_Shape profile = ctx.profile(QStringLiteral("profile"), &plane);
  const QString extent = ctx.text(QStringLiteral("extent"));
  const double taper = ctx.angle(QStringLiteral("taper"));
  const gp_Dir normal = plane.Direction();

  const auto build = [&](bool flip) -> TopoDS_Shape {
    const gp_Dir d = flip ? normal.Reversed() : normal;
    if (extent == QLatin1String("sym")) {
      const double length = ctx.number(QStringLiteral("distance"));
      // The profile first moves back by half the length: a distance of 10 is swept from −5 to +5.
      return taperedPrism(translateShape(profile, gp_Vec(d) * (-length / 2)), taper, d, length);
    }
    if (extent == QLatin1String("two")) {
      const double first = ctx.number(QStringLiteral("distance"));
      const double second = ctx.number(QStringLiteral("distance2"));
      // The first distance follows d, so a flip swaps the two sides.
      return fuseBodies(
          {taperedPrism(profile, taper, d, first), taperedPrism(profile, taper, d.Reversed(), second)});
    }
    if (extent == QLatin1String("all") || extent == QLatin1String("allboth")) {
      const double reach = throughLength(ctx.state->bodies, plane.Location());
      if (extent == QLatin1String("all")) return taperedPrism(profile, taper, d, reach);
      // Starts one reach behind the plane and sweeps twice the reach: with 500 it runs from −500
      // to +500.
      return taperedPrism(translateShape(profile, gp_Vec(d) * -reach), taper, d, 2 * reach);
    }
    return taperedPrism(profile, taper, d, ctx.number(QStringLiteral("distance")));
  };
  applyToolBuilder(ctx, build, ctx.text(QStringLiteral("op")));
}

}  // namespace tvk::model
