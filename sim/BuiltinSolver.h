// The built-in finite-element solver for 10-node tetrahedra: dispatches a
// study on the result's mesh to the static, thermal, thermal-stress or modal
// analysis and turns every failure into a German message in the result.
#pragma once

#include "sim/Analyses.h"

namespace tvk::sim {

// Refuses material values no analysis of the study's type can use; false
// with a German message. The run checks the same before meshing.
bool checkMaterial(const Study& study, QString* message);

// True when the analysis succeeded; false with `result.message` set. Never
// throws. `context.progress` takes the place of `progress` when that is empty.
bool solveBuiltin(const Study& study, Result& result, const ProgressFunction& progress,
                  const AnalysisContext& context = {});

}  // namespace tvk::sim
