// The analyses of the built-in solver on a mesh of 10-node tetrahedra:
// linear statics (with thermal strain), steady heat conduction and
// eigenfrequencies. Each returns false with a German text on failure and
// writes its result fields only on success.
#pragma once

#include "sim/LinearSolve.h"
#include "sim/Records.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <vector>

namespace tvk::sim {

using ProgressFunction = std::function<void(const QString&)>;

// What a run hands to the analyses besides the study and the mesh.
struct AnalysisContext {
  // Checked between the stages of an analysis and before the factorisation.
  const std::atomic<bool>* cancel = nullptr;
  // Receives the stage texts; may be empty.
  ProgressFunction progress;
  // The facets of each load (in the order of the study's loads) when the run
  // has found them already; otherwise the analyses find them on the mesh.
  const std::vector<std::vector<int>>* facetsOfLoads = nullptr;
  // Bytes a solve may use; 0 means the solve's default.
  std::size_t memoryBudget = 0;
};

// The progress texts of one analysis call: the few stage texts always pass,
// step texts at most five a second.
class AnalysisProgress {
 public:
  explicit AnalysisProgress(const ProgressFunction& f) : f_(f) {}
  void stage(const QString& text);
  void step(const QString& text);

 private:
  const ProgressFunction& f_;
  std::chrono::steady_clock::time_point lastStep_{};
  bool stepSent_ = false;
};

bool cancelled(const AnalysisContext& context);
// Writes `text` into `message` when given and returns false.
bool failAnalysis(QString* message, const QString& text);
// The facets of load `index`, from the context's lists or found on the mesh.
std::vector<int> loadFacets(const Study& study, const Mesh& mesh, std::size_t index,
                            const AnalysisContext& context);
SolveOptions solveOptions(const AnalysisContext& context);
// False when `matrices` matrices on the pattern of the mesh with d unknowns
// per node, their solve and `extraBytes` beside them would not fit the
// context's memory budget: a study too large for the machine is refused
// before its matrices are allocated, never ended by the system.
bool matricesFit(const Mesh& mesh, std::int32_t d, int matrices, double extraBytes,
                 const AnalysisContext& context);
QString solveText(Eigen::Index unknowns);

// The path every analysis shares from its start to its solve: the memory
// check, the matrices on the mesh's pattern and the cancel check after each
// stage, each failure with its text in the caller's message.
class AnalysisRun {
 public:
  AnalysisRun(const AnalysisContext& context, QString* message) : context_(context), message_(message) {}
  // Makes the matrices (empty, on the pattern of the mesh with d unknowns per
  // node) once they, their solve and `extraBytes` beside them fit the
  // context's budget; false with the memory or the cancel text.
  bool makeMatrices(const Mesh& mesh, std::int32_t d, std::initializer_list<SparseMatrix*> matrices,
                    double extraBytes = 0);
  // True, with the cancel text in the message, once the run was cancelled:
  // asked after every stage that a cancel cuts short.
  bool cancelled() const;
  // Writes `text` into the message and returns false.
  bool fail(const QString& text) const { return failAnalysis(message_, text); }

 private:
  const AnalysisContext& context_;
  QString* message_;
};

// Area of the straight triangle through a facet's three corners.
double flatArea(const Mesh& mesh, const Facet& facet);

// Adds the nodal forces of the study's forces, pressures and self weight
// (3·N values) to f.
void addStaticLoads(const Study& study, const Mesh& mesh, Eigen::VectorXd& f,
                    const AnalysisContext& context = {});

// Displacements and nodal von Mises stresses; with `temperatures` (°C per
// node) the thermal strain against the study's reference temperature.
bool solveStatic(const Study& study, const Mesh& mesh, Result& result,
                 const std::vector<double>* temperatures, QString* message,
                 const AnalysisContext& context = {});

// Nodal temperatures and heat-flux densities.
bool solveThermal(const Study& study, const Mesh& mesh, Result& result, QString* message,
                  const AnalysisContext& context = {});

// The lowest eigenfrequencies and their mass-normalised mode shapes of the
// result's mesh, by shift-and-invert Lanczos.
bool solveModal(const Study& study, Result& result, QString& message, const AnalysisContext& context = {});

}  // namespace tvk::sim
