// The run of a study: checks, meshing with Gmsh, loads on the mesh, then the
// built-in solver or CalculiX. Runs on a worker thread and never throws.
#pragma once

#include "sim/Analyses.h"
#include "sim/Records.h"

#include <QString>

#include <atomic>

namespace tvk::sim {

// Solves `study` in the work `folder` (created when missing). A `mesh` with
// at least one element is used instead of meshing. A set `cancel` flag ends
// the run with "Abgebrochen" and no child process left.
Result run(const Study& study, const QString& folder, const ProgressFunction& progress,
           const Mesh* mesh = nullptr, const std::atomic<bool>* cancel = nullptr);

// The element size of an automatic study: the body's box diagonal / 25.
double automaticElementSize(const TopoDS_Shape& body);

}  // namespace tvk::sim
