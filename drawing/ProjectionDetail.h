// What the projection job and the tests need beyond the plain projection
// functions: the projection with a mesh deflection, progress and a cancel
// flag, and a hook that stands in for a kernel failure or a slow kernel call.
#pragma once

#include <BRepAdaptor_Curve.hxx>
#include <atomic>
#include <functional>

#include "drawing/Projection.h"

namespace tvk::drawing::detail {

enum class Stage { HiddenLines, CentreLines, Cut, Hatch };

// Called at the start of each stage, on the thread that runs it; it may throw
// (an injected kernel failure) or block (a slow kernel). Tests only.
using StageHook = void (*)(Stage);
void setStageHook(StageHook hook);

struct ProjectOptions {
  double deflection = 0.05;  // polygonal path: linear mesh deflection in mm
  const std::atomic<bool>* cancel = nullptr;
  std::function<void(int)> meshProgress;  // percent of the meshing
};

ViewProjection projectView(const TopoDS_Shape& shape, int type, bool hidden, bool exact,
                           const ProjectOptions& options);

// Linear deflection of the preview mesh: 0.5 % of the box diagonal, at least
// 0.05 mm.
double previewDeflection(const TopoDS_Shape& shape);

void stageReached(Stage stage);

// Diagonal of the shape's box in mm; 0 for an empty shape.
double diagonal(const TopoDS_Shape& shape);

// The curvature deflection for discretising an edge: the given one, coarsened
// on edges of many metres, so that a huge body cannot ask for millions of
// points per edge.
double edgeDeflection(const BRepAdaptor_Curve& curve, double deflection);

}  // namespace tvk::drawing::detail
