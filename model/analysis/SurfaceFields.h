// Read-only analyses that give a value for every point of a body's surface:
// the local wall thickness and the draft angle against a pull direction. Both
// mesh the body (the triangulation stays in its faces), sample the mesh
// finely and return the samples as a field; an empty field means nothing
// could be sampled, or the user stopped the work.
#pragma once

#include <TopoDS_Shape.hxx>
#include <gp_Dir.hxx>

#include "model/analysis/MeshField.h"

namespace tvk::model {

// Wall thickness in mm: the distance from each sample into the material to
// the next surface, the body's bounding-box diagonal where a ray meets none.
MeshField wallThickness(const TopoDS_Shape& shape, double deflection);

// Draft angle in degrees in [−90, 90] against the direction of demoulding: 0
// for surfaces parallel to it, negative for undercuts, where material of the
// body lies in the way of the surface's side.
MeshField draftAnalysis(const TopoDS_Shape& shape, const gp_Dir& pull, double deflection);

}  // namespace tvk::model
