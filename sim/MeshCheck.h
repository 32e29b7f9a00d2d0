// The check a mesh goes through before either solver sees it: curved
// elements folded by their mid-edge nodes are straightened.
#pragma once

#include "sim/Records.h"

#include <QString>

namespace tvk::sim {

// An element whose det J changes sign (or vanishes) between its corners and
// the points of the 14-point rule gets its mid-edge nodes moved to the
// midpoints of its edges; the elements sharing those nodes follow. False with
// a German message when a straightened element still fails (a flat one).
bool checkMesh(Mesh& mesh, QString* message);

}  // namespace tvk::sim
