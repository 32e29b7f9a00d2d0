// What the analyses of this folder share beyond their public functions: the
// body's size and the mesh deflection it bounds, bodies turned outwards, the
// wall-thickness run that the 3D-print check reports as part of its own work,
// and the record of the rays that the wall-thickness run casts, which lets a
// benchmark cast the very same rays with the bare kernel.
#pragma once

#include <gp_Lin.hxx>

#include <QString>

#include <vector>

#include "model/analysis/MeshField.h"

#include <TopoDS_Shape.hxx>

namespace tvk::model {

// The share of a longer work that one run covers: it reports `what` with
// percentages from `from` to `to` to the long-work answer of this thread.
struct WorkShare {
  QString what;
  int from = 0;
  int to = 100;
};

// The length of the shape's bounding-box diagonal (triangulations used, the
// box's gap added on every side); 0 for a shape without extent.
double gappedDiagonal(const TopoDS_Shape& shape);

// The deflection to mesh a shape of that diagonal with: one far below the
// body's size would mesh it without end.
inline double boundedDeflection(double deflection, double diagonal) {
  return deflection < 1e-4 * diagonal ? 1e-4 * diagonal : deflection;
}

// The shape with every solid turned so that its material lies inside its
// faces: a reversed solid (negative volume) is the kernel's complement of
// the body, which classifiers and Booleans take literally.
TopoDS_Shape withOutwardSolids(const TopoDS_Shape& shape);

// wallThickness reporting as `share`; `stopped` tells whether the answer
// stopped it (the field is then empty).
MeshField wallThicknessShare(const TopoDS_Shape& shape, double deflection, const WorkShare& share,
                             bool* stopped);

// While it lives, every ray the wall-thickness evaluator casts on this thread
// is appended to `rays` (the line; its range follows from the shape).
class RayRecord {
 public:
  explicit RayRecord(std::vector<gp_Lin>* rays);
  ~RayRecord();
  RayRecord(const RayRecord&) = delete;
  RayRecord& operator=(const RayRecord&) = delete;

 private:
  std::vector<gp_Lin>* previous_;
};

}  // namespace tvk::model
