// The fillet: picked edges rounded with a constant radius or one that runs from
// a start to an end radius, each body rebuilt once with all its edges.
#include <BRepFilletAPI_MakeFillet.hxx>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/ShapeOps.h"
#include "model/builders/Bodies.h"
#include "model/builders/PickedShapes.h"

namespace tvk::model {

void execFillet(ExecContext& ctx) {
  const double radius = ctx.number(QStringLiteral("radius"));
  if (!(radius > 0)) throw FeatureError("Radius muss größer als 0 sein");
  const bool varying = ctx.text(QStringLiteral("mode")) == QLatin1String("var");
  const double endRadius = varying ? ctx.number(QStringLiteral("radius2")) : radius;
  if (!(endRadius > 0)) throw FeatureError("Endradius muss größer als 0 sein");

  for (const auto& [bodyId, edges] : selectedEdges(ctx, QStringLiteral("edges"))) {
    BRepFilletAPI_MakeFillet fillet(ctx.state->bodies.at(bodyId).shape, ChFi3d_Rational);
    for (const TopoDS_Edge& edge : edges) {
      if (varying)
        fillet.Add(radius, endRadius, edge);
      else
        fillet.Add(radius, edge);
    }
    fillet.Build();
    if (!fillet.IsDone()) throw FeatureError("Verrundung nicht möglich – Radius zu groß?");
    replaceBodyShape(ctx, bodyId, unifySameDomain(fillet.Shape()));
  }
}

}  // namespace tvk::model
