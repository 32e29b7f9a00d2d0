// Scaling whole bodies, uniformly or per axis, about the origin or their centre
// of mass, in place or as copies.
#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_GTrsf.hxx>
#include <gp_Mat.hxx>
#include <gp_Trsf.hxx>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/MassProperties.h"
#include "model/ShapeOps.h"
#include "model/builders/Bodies.h"

namespace tvk::model {

namespace {

// The centre of mass of the solid; a body without volume (a sheet of faces)
// has none, so its area, or else its edges, stand in.
gp_Pnt centreOfMass(const TopoDS_Shape& shape) {
  const MassProperties solid = massProperties(shape, false);
  if (solid.volume > 1e-9) return solid.centre;
  GProp_GProps props;
  BRepGProp::SurfaceProperties(shape, props);
  if (props.Mass() > 1e-9) return props.CentreOfMass();
  props = GProp_GProps();
  BRepGProp::LinearProperties(shape, props);
  if (props.Mass() > 1e-9) return props.CentreOfMass();
  return gp::Origin();
}

TopoDS_Shape scaledPerAxis(const TopoDS_Shape& shape, const gp_Pnt& centre, double fx, double fy, double fz) {
  gp_GTrsf g;
  g.SetVectorialPart(gp_Mat(fx, 0, 0, 0, fy, 0, 0, 0, fz));
  // Keeps the centre where it is.
  g.SetTranslationPart(gp_XYZ(centre.X() * (1 - fx), centre.Y() * (1 - fy), centre.Z() * (1 - fz)));
  BRepBuilderAPI_GTransform transform(shape, g, Standard_True);
  if (!transform.IsDone()) throw FeatureError("Ungleichmäßiges Skalieren nicht möglich");
  return transform.Shape();
}

}  // namespace

void execScale(ExecContext& ctx) {
  const std::vector<int> ids = bodyIdList(ctx, QStringLiteral("bodies"));
  if (ids.empty()) throw FeatureError("Körper zum Skalieren auswählen");
  const bool perAxis = ctx.text(QStringLiteral("mode")) == QLatin1String("axes");
  const double factor = ctx.number(QStringLiteral("factor"));
  const double fx = ctx.number(QStringLiteral("fx"));
  const double fy = ctx.number(QStringLiteral("fy"));
  const double fz = ctx.number(QStringLiteral("fz"));
  const bool positive = perAxis ? (fx > 0 && fy > 0 && fz > 0) : factor > 0;
  if (!positive) throw FeatureError("Faktoren müssen größer als 0 sein");
  const bool aboutCentroid = ctx.text(QStringLiteral("center")) == QLatin1String("centroid");
  const bool copy = ctx.flag(QStringLiteral("copy"));

  for (int id : ids) {
    const TopoDS_Shape shape = ctx.state->bodies.at(id).shape;
    const gp_Pnt centre = aboutCentroid ? centreOfMass(shape) : gp::Origin();
    TopoDS_Shape scaled;
    if (perAxis) {
      scaled = scaledPerAxis(shape, centre, fx, fy, fz);
    } else {
      gp_Trsf t;
      t.SetScale(centre, factor);
      scaled = transformShape(shape, t);
    }
    if (copy)
      addBody(ctx, scaled);
    else
      replaceBodyShape(ctx, id, scaled);
  }
}

}  // namespace tvk::model
