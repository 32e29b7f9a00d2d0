// The 3D-print check of one body printed in layers along a build direction:
// the overhang field, the areas that need support and that rest on the bed,
// the build height, volume, validity, the thinnest wall, an estimate of
// filament and time, and the axis direction that needs the least support.
#pragma once

#include <TopoDS_Shape.hxx>
#include <gp_Dir.hxx>

#include <vector>

#include "model/analysis/MeshField.h"

namespace tvk::model {

struct PrintCheckResult {
  // One triangle per mesh triangle: the overhang angle in degrees (90 facing
  // straight down, 0 a vertical wall, −90 facing up), −100 on the bed.
  MeshField field;
  double support = 0;       // mm² needing support, requested direction
  double bedContact = 0;    // mm² resting on the bed
  double buildHeight = 0;   // mm along the requested direction
  double volume = 0;        // mm³, absolute
  double thinnestWall = 0;  // mm
  bool printable = true;    // valid, and every shell closed
  double printMinutes = 0;
  double filamentGrams = 0;
  gp_Dir bestDirection{1, 0, 0};
  double bestSupport = 0;  // mm² for bestDirection
};

// Overhang limit in degrees; the deflection is the mesh's in mm.
PrintCheckResult printCheck(const TopoDS_Shape& shape, const gp_Dir& direction, double overhangLimit,
                            double deflection);

// The area rule of the check for one direction: triangles facing straight
// down within `tolerance` of `base` rest on the bed, others whose overhang
// exceeds `limit` (degrees) need support. `normals` holds one unit normal per
// triangle of `field`. Both outputs are set.
void supportArea(const MeshField& field, const std::vector<gp_Dir>& normals, const gp_Dir& direction,
                 double limit, double base, double tolerance, double& support, double& bed);

}  // namespace tvk::model
