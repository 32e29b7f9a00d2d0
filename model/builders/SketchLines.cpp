#include "model/builders/SketchLines.h"

#include "model/BuildState.h"
#include "sketch/Sketch.h"
#include "sketch/SketchEdges.h"

namespace tvk::model {

std::vector<LineSegment> sketchLineSegments(const SketchEntry& entry) {
  std::vector<LineSegment> segments;
  const tvk::sketch::Sketch& sketch = *entry.sketch;
  for (const tvk::sketch::Entity& e : sketch.entities) {
    if (e.kind != tvk::sketch::Line || e.construction) continue;
    segments.push_back({tvk::sketch::planeToWorld(entry.plane, sketch.pointPos(e.point0)),
                        tvk::sketch::planeToWorld(entry.plane, sketch.pointPos(e.point1))});
  }
  return segments;
}

double lineJoinTolerance(const BuildState& state) {
  const double size = state.modelSize();
  return size > 1 ? size * 1e-6 : 1e-6;
}

}  // namespace tvk::model
