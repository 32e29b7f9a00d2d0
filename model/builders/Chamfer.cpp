// The chamfer: picked edges bevelled by one distance, by two distances or by a
// distance and an angle, each body rebuilt once with all its edges.
#include <BRepFilletAPI_MakeChamfer.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <cmath>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/ShapeOps.h"
#include "model/builders/Bodies.h"
#include "model/builders/PickedShapes.h"
#include "sketch/Angles.h"

namespace tvk::model {

void execChamfer(ExecContext& ctx) {
  const double distance = ctx.number(QStringLiteral("distance"));
  if (!(distance > 0)) throw FeatureError("Abstand muss größer als 0 sein");
  const QString mode = ctx.text(QStringLiteral("mode"));
  const bool twoDistances = mode == QLatin1String("two");
  const bool withAngle = mode == QLatin1String("angle");

  for (const auto& [bodyId, edges] : selectedEdges(ctx, QStringLiteral("edges"))) {
    const TopoDS_Shape& shape = ctx.state->bodies.at(bodyId).shape;
    BRepFilletAPI_MakeChamfer chamfer(shape);
    if (!twoDistances && !withAngle) {
      for (const TopoDS_Edge& edge : edges) chamfer.Add(distance, edge);
    } else {
      // The first distance is measured on the first face the body lists at the edge.
      TopTools_IndexedDataMapOfShapeListOfShape facesOfEdge;
      TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, facesOfEdge);
      for (const TopoDS_Edge& edge : edges) {
        const int index = facesOfEdge.FindIndex(edge);
        if (index == 0 || facesOfEdge(index).IsEmpty()) continue;
        const TopoDS_Face& face = TopoDS::Face(facesOfEdge(index).First());
        if (twoDistances)
          chamfer.Add(distance, ctx.number(QStringLiteral("distance2")), edge, face);
        else
          chamfer.AddDA(distance, toRadians(ctx.angle(QStringLiteral("angle"))), edge, face);
      }
    }
    chamfer.Build();
    if (!chamfer.IsDone()) throw FeatureError("Fase nicht möglich – Abstand zu groß?");
    replaceBodyShape(ctx, bodyId, unifySameDomain(chamfer.Shape()));
  }
}

}  // namespace tvk::model
