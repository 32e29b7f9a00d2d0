// The primitive solids box, cylinder, sphere and torus: dimensions checked
// first, the solid placed on a plane, then combined by the feature's operation.
#include "model/builders/Primitives.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <gp_Vec.hxx>

#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/builders/CombineBodies.h"
#include "model/builders/LocalFrame.h"

namespace tvk::model {

namespace {

gp_Ax2 placement(ExecContext& ctx) {
  return planeParam(ctx).Ax2();
}

// The kernel makes a valid solid from dimensions checked to be positive (and
// a tube thinner than its ring), so the shape check, which would cost several
// times the primitive itself, is left out.
void combine(ExecContext& ctx, const TopoDS_Shape& solid) {
  combineWithBodies(ctx, solid, ctx.text(QStringLiteral("op")), bodyIdList(ctx, QStringLiteral("targets")), true,
                    ToolCheck::Trusted);
}

}  // namespace

gp_Ax3 planeParam(ExecContext& ctx) {
  const LocalFrame frame = offsetFrame(ctx, resolvePlaneRef(ctx, QStringLiteral("plane")));
  return gp_Ax3(frame.origin, frame.n, frame.x);
}

void execBox(ExecContext& ctx) {
  const double length = ctx.number(QStringLiteral("length"));
  const double width = ctx.number(QStringLiteral("width"));
  const double height = ctx.number(QStringLiteral("height"));
  if (!(length > 0 && width > 0 && height > 0)) throw FeatureError("Maße müssen größer als 0 sein");
  gp_Ax2 frame = placement(ctx);
  // Centred on the placement point within the plane, standing on it.
  frame.SetLocation(frame.Location().Translated(gp_Vec(frame.XDirection()) * (-length / 2) +
                                                gp_Vec(frame.YDirection()) * (-width / 2)));
  combine(ctx, BRepPrimAPI_MakeBox(frame, length, width, height).Shape());
}

void execCylinder(ExecContext& ctx) {
  const double diameter = ctx.number(QStringLiteral("diameter"));
  const double height = ctx.number(QStringLiteral("height"));
  if (!(diameter > 0 && height > 0)) throw FeatureError("Maße müssen größer als 0 sein");
  combine(ctx, BRepPrimAPI_MakeCylinder(placement(ctx), diameter / 2, height).Shape());
}

void execSphere(ExecContext& ctx) {
  const double diameter = ctx.number(QStringLiteral("diameter"));
  if (!(diameter > 0)) throw FeatureError("Durchmesser muss größer als 0 sein");
  combine(ctx, BRepPrimAPI_MakeSphere(placement(ctx), diameter / 2).Shape());
}

void execTorus(ExecContext& ctx) {
  const double ring = ctx.number(QStringLiteral("diameter"));
  const double tube = ctx.number(QStringLiteral("tube"));
  if (!(ring > 0 && tube > 0 && tube < ring))
    throw FeatureError("Rohrdurchmesser muss kleiner als der Ringdurchmesser sein");
  combine(ctx, BRepPrimAPI_MakeTorus(placement(ctx), ring / 2, tube / 2).Shape());
}

}  // namespace tvk::model
