#include "model/builders/SketchPoints.h"

#include "model/BuildState.h"
#include "sketch/Sketch.h"
#include "sketch/SketchEdges.h"

namespace tvk::model {

std::vector<gp_Pnt> sketchFreePoints(const SketchEntry& entry) {
  const sketch::Sketch& sketch = *entry.sketch;
  std::vector<gp_Pnt> points;
  for (const sketch::Entity& e : sketch.entities)
    if (e.kind == sketch::Point && !e.owned)
      points.push_back(sketch::planeToWorld(entry.plane, sketch.pointPos(e.id)));
  return points;
}

}  // namespace tvk::model
