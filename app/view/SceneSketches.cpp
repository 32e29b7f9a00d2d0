// The sketches of the final build state: curves, free points and, while
// regions can be picked, the profile regions. A sketch that is not shown (one
// that a feature uses, unless the user showed it, or one the user hid) is
// drawn only while its items can be picked.
#include "app/theme/Theme.h"
#include "app/view/OcctColor.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "model/SketchVisibility.h"
#include "sketch/Sketch.h"
#include "sketch/SketchEdges.h"

#include <BRepBuilderAPI_MakeVertex.hxx>
#include <Prs3d_PointAspect.hxx>

#include <QJsonArray>
#include <QJsonObject>

namespace tvk::app {

namespace {

constexpr double kCurveWidth = 1.8;
constexpr double kConstructionWidth = 1.2;
constexpr double kPointWidth = 1.0;
constexpr double kPointScale = 2.2;
constexpr double kRegionTransparency = 0.78;

}  // namespace

void Scene::collectSketchRefs(const QJsonValue& value, std::set<int>& used) {
  model::collectSketchRefs(value, used);
}

void Scene::buildSketches() {
  const model::Document& doc = document();
  // Finding the sketches in use reads every feature's parameters: not
  // worth it for a part whose build state has no sketch to draw.
  if (doc.finalState.sketches.empty()) return;
  const std::set<int> used = model::usedSketchIds(doc);

  const bool itemsPickable = selectionFilter & (PickRegions | PickCurves | PickPoints);
  const Theme& theme = Theme::instance();
  const Quantity_Color curveColor = toOcctColor(theme.accent);
  const Quantity_Color constructionColor = toOcctColor(Theme::mix(theme.textMute, theme.warning, 0.5));

  for (const auto& [id, entry] : doc.finalState.sketches) {
    if (id == editedSketch || !entry.sketch) continue;
    if (!model::sketchShown(doc, id, used) && !itemsPickable) continue;
    const sketch::Sketch& sketch = *entry.sketch;

    for (const sketch::Entity& entity : sketch.entities) {
      if (entity.kind == sketch::Point) {
        // Line ends and centres belong to their curves.
        if (entity.owned) continue;
        const TopoDS_Shape vertex =
            BRepBuilderAPI_MakeVertex(sketch::planeToWorld(entry.plane, sketch.pointPos(entity.id))).Shape();
        Handle(AIS_Shape) point = makeEdgeObject(vertex, curveColor, kPointWidth, Aspect_TOL_SOLID);
        point->Attributes()->SetPointAspect(
            new Prs3d_PointAspect(Aspect_TOM_O_POINT, curveColor, kPointScale));
        addOwned(point, AIS_WireFrame, {Pick::SketchPoint, id, entity.id});
        continue;
      }
      const TopoDS_Shape edge = sketch::entityEdge(sketch, entity.id, entry.plane);
      if (edge.IsNull()) continue;
      const Handle(AIS_Shape) curve =
          entity.construction ? makeEdgeObject(edge, constructionColor, kConstructionWidth, Aspect_TOL_DASH)
                              : makeEdgeObject(edge, curveColor, kCurveWidth, Aspect_TOL_SOLID);
      addOwned(curve, AIS_WireFrame, {Pick::SketchCurve, id, entity.id});
    }

    if (!(selectionFilter & PickRegions)) continue;
    model::Feature* feature = doc.findFeature(id);
    if (!feature) continue;
    for (const sketch::ProfileRegion& region : doc.sketchRegions(*feature, entry.plane))
      addOwned(makeShapeObject(region.face, curveColor, kRegionTransparency, false), AIS_Shaded,
               {Pick::Region, id, 0, region.point.x, region.point.y});
  }
}

}  // namespace tvk::app
