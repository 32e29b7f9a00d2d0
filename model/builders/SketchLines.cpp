#include "model/builders/SketchLines.h"

#include <QJsonObject>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Feature.h"
#include "model/FeatureError.h"
#include "sketch/Sketch.h"
#include "sketch/SketchEdges.h"

namespace tvk::model {

const SketchEntry& resolveSketchRef(const ExecContext& ctx, const QString& key, const char* message) {
  const int id = ctx.feature->params.value(key).toObject().value(QStringLiteral("id")).toInt(0);
  const auto it = ctx.state->sketches.find(id);
  if (it == ctx.state->sketches.end() || !it->second.sketch) throw FeatureError(message);
  return it->second;
}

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
