// The sheet-metal base plate: a closed profile extruded by the sheet thickness
// into a new body that carries the data later flanges and the flat pattern
// work from.
#include <QJsonObject>
#include <TopoDS_Shape.hxx>
#include <gp_Ax3.hxx>
#include <gp_Vec.hxx>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/ShapeOps.h"
#include "model/ValueText.h"
#include "model/builders/Bodies.h"

namespace tvk::model {

void execSheetBase(ExecContext& ctx) {
  gp_Ax3 plane;
  const TopoDS_Shape profile = ctx.profile(QStringLiteral("profile"), &plane);
  const double thickness = ctx.number(QStringLiteral("thickness"));
  const double radius = ctx.number(QStringLiteral("bendRadius"));
  const double k = ctx.number(QStringLiteral("kFactor"));
  if (!(thickness > 0)) throw FeatureError("Blechdicke muss größer als 0 sein");
  if (!(k > 0 && k <= 0.5)) throw FeatureError("K-Faktor zwischen 0 und 0,5 wählen");

  gp_Dir d = plane.Direction();
  if (ctx.flag(QStringLiteral("flip"))) d.Reverse();
  const TopoDS_Shape solid = makePrism(profile, gp_Vec(d) * thickness);
  const int id = addBody(ctx, solid, QStringLiteral("Blech %1 mm").arg(formatValueComma(thickness, 1)));

  Body& body = ctx.state->bodies.at(id);
  body.isSheet = true;
  body.thickness = thickness;
  body.bendRadius = radius;
  body.kFactor = k;
  // In the plate face opposite the profile, facing away from the material.
  body.basePlane = gp_Ax3(plane.Location().Translated(gp_Vec(d) * thickness), d, plane.XDirection());
  body.info = QJsonObject{{"kind", "sheet"}, {"thickness", thickness}, {"radius", radius}, {"k", k}};
}

}  // namespace tvk::model
