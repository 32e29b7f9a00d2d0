// The CalculiX input deck of a study: one linear step in millimetre, newton,
// tonne, second and kelvin (temperatures in °C), C3D10 elements numbered
// as in the mesh, counted from 1.
#pragma once

#include "sim/Records.h"

#include <QString>

#include <vector>

namespace tvk::sim {

// The deck text. `facetsOfLoads`, when given with one entry per load, holds
// the facets the run found for each load; otherwise they are found here.
QString writeCalculixInput(const Study& study, const Mesh& mesh,
                           const std::vector<std::vector<int>>* facetsOfLoads = nullptr);

}  // namespace tvk::sim
