// The revolution: a profile turned about an axis, by an angle or all round.
#include <BRepPrimAPI_MakeRevol.hxx>
#include <TopoDS_Shape.hxx>
#include <cmath>
#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>

#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/ShapeOps.h"
#include "model/builders/ToolBuilder.h"
#include "sketch/Angles.h"

namespace tvk::model {

void execRevolve(ExecContext& ctx) {
  const TopoDS_Shape profile = ctx.profile(QStringLiteral("profile"));
  const gp_Ax1 axis = resolveAxisRef(ctx, QStringLiteral("axis"));
  const double angle = ctx.angle(QStringLiteral("angle"));
  if (std::abs(angle) < 1e-9) throw FeatureError("Winkel muss ungleich 0 sein");
  const double radians = toRadians(angle);

  const auto build = [&](bool flip) -> TopoDS_Shape {
    const gp_Ax1 a = flip ? axis.Reversed() : axis;
    TopoDS_Shape shape = profile;
    if (ctx.flag(QStringLiteral("symmetric"))) {
      gp_Trsf half;
      half.SetRotation(a, -radians / 2);
      shape = transformShape(shape, half);
    }
    // Angles a hair short of a full turn would leave a sliver of a gap.
    const double sweep = std::abs(angle) >= 359.999999999 ? 2 * M_PI : radians;
    return BRepPrimAPI_MakeRevol(shape, a, sweep, Standard_True).Shape();
  };
  applyToolBuilder(ctx, build, ctx.text(QStringLiteral("op")));
}

}  // namespace tvk::model
