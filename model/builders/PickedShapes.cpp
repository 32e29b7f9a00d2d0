#include "model/builders/PickedShapes.h"

#include <QJsonArray>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include "model/ExecContext.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"

namespace tvk::model {

std::map<int, std::vector<TopoDS_Shape>> shapesByBody(ExecContext& ctx, const QString& key) {
  GeomRefResolver resolver(*ctx.state);
  std::map<int, std::vector<TopoDS_Shape>> byBody;
  for (const QJsonValue& item : ctx.array(key)) {
    int bodyId = 0;
    TopoDS_Shape shape = resolver.resolve(item.toObject(), &bodyId);
    byBody[bodyId].push_back(std::move(shape));
  }
  return byBody;
}

std::map<int, std::vector<TopoDS_Edge>> selectedEdges(ExecContext& ctx, const QString& key) {
  std::map<int, std::vector<TopoDS_Edge>> edges;
  for (const auto& [bodyId, shapes] : shapesByBody(ctx, key)) {
    for (const TopoDS_Shape& shape : shapes) {
      if (shape.ShapeType() == TopAbs_EDGE) {
        edges[bodyId].push_back(TopoDS::Edge(shape));
      } else if (shape.ShapeType() == TopAbs_FACE) {
        for (TopExp_Explorer edge(shape, TopAbs_EDGE); edge.More(); edge.Next())
          edges[bodyId].push_back(TopoDS::Edge(edge.Current()));
      }
    }
  }
  if (edges.empty()) throw FeatureError("Keine Kanten ausgewählt");
  return edges;
}

}  // namespace tvk::model
