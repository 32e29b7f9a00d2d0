// What the projection job and the tests need beyond the plain projection
// functions: the projection with a mesh deflection, progress and a cancel
// flag, and a hook that stands in for a kernel failure or a slow kernel call.
#pragma once

#include <BRepAdaptor_Curve.hxx>
#include <atomic>
#include <functional>

#include "drawing/Projection.h"

namespace tvk::drawing::detail {

// Preview: the hidden-line step of a projection job's preview.
enum class Stage { HiddenLines, CentreLines, Cut, Hatch, Preview };

// Called at the start of each stage, on the thread that runs it; it may throw
// (an injected kernel failure) or block (a slow kernel). Tests only.
using StageHook = void (*)(Stage);
void setStageHook(StageHook hook);

struct ProjectOptions {
  double deflection = 0.05;  // polygonal path: linear mesh deflection in mm
  double angle = 0.3;        // polygonal path: angular mesh deflection in rad
  // The caller owns the shape and lets the mesh stay on it: no copy is made.
  bool inPlace = false;
  bool preview = false;  // reports Stage::Preview for the hidden-line step
  // Meshes the faces on all cores; the preview leaves them to the final.
  bool parallel = true;
  // meshDeflection(shape, deflection) where the caller has it already;
  // negative: unknown.
  double meshDeflection = -1;
  const std::atomic<bool>* cancel = nullptr;
  std::function<void(int)> meshProgress;  // percent of the meshing
};

ViewProjection projectView(const TopoDS_Shape& shape, int type, bool hidden, bool exact,
                           const ProjectOptions& options);

// Linear deflection of the preview mesh: 0.5 % of the box diagonal, at least
// 0.05 mm.
double previewDeflection(const TopoDS_Shape& shape);

// The projection job's preview: polygonal on a coarse mesh of the job's own
// copy, which keeps the mesh.
ProjectOptions previewOptions(const TopoDS_Shape& shape);

void stageReached(Stage stage);

// A copy of the shape's topology that shares its geometry (which the kernel
// only reads, also while evaluating) but not its mesh: the copy has no
// triangulation, and meshing it leaves the original's faces and edges as they
// were. Sub-shapes shared in the shape are shared in the copy; locations,
// orientations, tolerances, vertex parameters and the regularity of edges
// between faces are kept. Vertices are copied too: adding one to an edge
// marks it as used, so a shared vertex would be written while another thread
// reads it.
TopoDS_Shape copyTopology(const TopoDS_Shape& shape);

// The copy for the polygonal path and meshDeflection(shape, deflection), each
// on a core of its own where one is free.
struct MeshCopy {
  TopoDS_Shape shape;
  double deflection = 0;
};
MeshCopy copyForMeshing(const TopoDS_Shape& shape, double deflection);

// Two copies of the shape's topology, made side by side.
void copyTwice(const TopoDS_Shape& shape, TopoDS_Shape& first, TopoDS_Shape& second);

// Diagonal of the shape's box in mm; 0 for an empty shape.
double diagonal(const TopoDS_Shape& shape);

// The linear deflection the polygonal path meshes with: the asked one, or
// 1e-5 of the shape's diagonal where that is larger, so that a fixed
// deflection on a very large body cannot make a mesh that fills the memory.
double meshDeflection(const TopoDS_Shape& shape, double deflection);

// Not less than diagonal(shape), and quick on spline faces.
double diagonalBound(const TopoDS_Shape& shape);

// The curvature deflection for discretising an edge: the given one, coarsened
// on edges of many metres, so that a huge body cannot ask for millions of
// points per edge.
double edgeDeflection(const BRepAdaptor_Curve& curve, double deflection);

}  // namespace tvk::drawing::detail
