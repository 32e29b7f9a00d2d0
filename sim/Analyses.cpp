#include "sim/Analyses.h"
#include "sim/Meshing.h"

namespace tvk::sim {

void AnalysisProgress::stage(const QString& text) {
  if (f_) f_(text);
}

void AnalysisProgress::step(const QString& text) {
  if (!f_) return;
  const auto now = std::chrono::steady_clock::now();
  if (stepSent_ && now - lastStep_ < std::chrono::milliseconds(200)) return;
  f_(text);
  lastStep_ = now;
  stepSent_ = true;
}

bool cancelled(const AnalysisContext& context) {
  return context.cancel && context.cancel->load();
}

bool failAnalysis(QString* message, const QString& text) {
  if (message) *message = text;
  return false;
}

std::vector<int> loadFacets(const Study& study, const Mesh& mesh, std::size_t index,
                            const AnalysisContext& context) {
  if (context.facetsOfLoads && context.facetsOfLoads->size() == study.loads.size())
    return (*context.facetsOfLoads)[index];
  return mapFacesToMesh(mesh, study.loads[index].faces);
}

SolveOptions solveOptions(const AnalysisContext& context) {
  SolveOptions o;
  o.cancel = context.cancel;
  o.memoryBudget = context.memoryBudget;
  return o;
}

QString solveText(Eigen::Index unknowns) {
  return QStringLiteral("Gleichungssystem lösen (%1 Unbekannte) …").arg(unknowns);
}

}  // namespace tvk::sim
