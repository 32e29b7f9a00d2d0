// The check a mesh goes through before either solver sees it: curved
// elements folded by their mid-edge nodes are straightened.
#pragma once

#include "sim/Records.h"

#include <QString>

#include <vector>

namespace tvk::sim {

// An element whose det J changes sign (or vanishes) between its corners and
// the points of the 14-point rule gets its mid-edge nodes moved to the
// midpoints of its edges; the elements sharing those nodes follow. False with
// a German message when a straightened element still fails (a flat one).
bool checkMesh(Mesh& mesh, QString* message);

// Elements too distorted for their stresses to be trusted: det J falls below a
// tenth of its largest value within the element (a mid-edge node pushed far
// along its edge or off a curved face), or the corners lie nearly in one
// plane (a sliver). Their displacements are sound, but the stresses they give
// at their nodes can be many times the true ones. One flag per element.
std::vector<char> distortedElements(const Mesh& mesh);

}  // namespace tvk::sim
