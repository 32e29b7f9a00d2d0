// Cosmetic threads: a helix just off the threaded surface stands for the
// turns that the model leaves out.
#include "app/theme/Theme.h"
#include "app/view/OcctColor.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "model/Document.h"

#include <BRepBuilderAPI_MakePolygon.hxx>
#include <TopoDS_Wire.hxx>

#include <cmath>
#include <numbers>

namespace tvk::app {

namespace {

constexpr int kSegmentsPerTurn = 36;
constexpr int kMaxSegments = 20000;
constexpr int kMinSegments = 8;
// Off the surface on the open side, so that the shading does not bury it.
constexpr double kSurfaceGap = 0.01;
constexpr double kHelixWidth = 1.4;

// Empty when the record gives no helix.
std::vector<gp_Pnt> helixPoints(const model::HoleMark& thread) {
  const double pitch = thread.pitch, length = thread.length;
  const double diameter = thread.internal ? thread.minorDiameter : thread.majorDiameter;
  if (thread.modeled || !(pitch > 0) || !(length > 0) || !std::isfinite(length / pitch) ||
      !std::isfinite(diameter))
    return {};
  const double radius = thread.internal ? diameter / 2 - kSurfaceGap : diameter / 2 + kSurfaceGap;
  const double turns = length / pitch;
  const double raw = std::trunc(turns * kSegmentsPerTurn);
  const int segments = raw >= kMaxSegments ? kMaxSegments : raw < kMinSegments + 1 ? kMinSegments : int(raw);

  const gp_Vec d(thread.direction);
  const gp_Vec e = std::abs(d.X()) < 0.9 ? gp_Vec(1, 0, 0) : gp_Vec(0, 1, 0);
  const gp_Vec u = (e - d * d.Dot(e)).Normalized();
  const gp_Vec v = d.Crossed(u).Normalized();
  const double turn = thread.leftHand ? -2 * std::numbers::pi : 2 * std::numbers::pi;

  std::vector<gp_Pnt> points;
  points.reserve(std::size_t(segments) + 1);
  for (int i = 0; i <= segments; ++i) {
    const double t = i * turns / segments;
    const double a = turn * t;
    points.push_back(
        thread.point.Translated(u * (radius * std::cos(a)) + v * (radius * std::sin(a)) + d * (t * pitch)));
  }
  return points;
}

}  // namespace

void Scene::buildThreads() {
  const std::vector<model::HoleMark>& threads = document().finalState.threads;
  if (threads.empty()) return;
  const Theme& theme = Theme::instance();
  const Quantity_Color color = toOcctColor(Theme::mix(theme.accent, theme.text, 0.35));
  for (const model::HoleMark& thread : threads) {
    const std::vector<gp_Pnt> points = helixPoints(thread);
    if (points.empty()) continue;
    BRepBuilderAPI_MakePolygon polygon;
    for (const gp_Pnt& point : points) polygon.Add(point);
    if (!polygon.IsDone()) continue;
    Handle(AIS_Shape) helix = new AIS_Shape(polygon.Wire());
    helix->SetColor(color);
    helix->SetWidth(kHelixWidth);
    helix->SetInfiniteState(false);
    addUnpickable(helix, AIS_WireFrame);
  }
}

}  // namespace tvk::app
