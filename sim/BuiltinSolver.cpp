/*
 * Picks the analysis for a study's type and turns its outcome into a flag and, on failure, a
 * message in the result. solveBuiltin checks the material first, then lets dispatch run one
 * analysis or two in a row, and catches what either throws. The analyses read the mesh inside the
 * same result they fill, so it must be there before the call.
 */
#include "sim/BuiltinSolver.h"
#include "io/KernelGuard.h"

#include <Standard_Failure.hxx>

#include <exception>
#include <new>

namespace tvk::sim {

bool checkMaterial(const Study& study, QString* message) {
  auto refuse = [&](const char* text) {
    if (message) *message = QString::fromUtf8(text);
    return false;
  };
  const bool elastic =
      study.type == Study::Static || study.type == Study::ThermalStress || study.type == Study::Modal;
  const bool thermal = study.type == Study::Thermal || study.type == Study::ThermalStress;
  // The comparisons here are negated so that NaN, which compares false with everything, is refused
  // as well.
  if (elastic && !(study.youngsModulus > 0))
    return refuse("Werkstoffwerte ungültig: E-Modul muss größer als 0 sein");
  // Both limits are excluded because isotropic elasticity divides by 1 + ν and 1 − 2ν, which
  // vanish at −1 and 0.5.
  if (elastic && !(study.poissonRatio > -1 && study.poissonRatio < 0.5))
    return refuse("Werkstoffwerte ungültig: Querkontraktionszahl muss zwischen −1 und 0,5 liegen");
  if (thermal && !(study.conductivity > 0))
    return refuse("Werkstoffwerte ungültig: Wärmeleitfähigkeit muss größer als 0 sein");
  return true;
}

namespace {

bool dispatch(const Study& study, Result& result, QString& message, const AnalysisContext& context) {
  const Mesh& mesh = result.mesh;
  switch (study.type) {
    case Study::Static:
      return solveStatic(study, mesh, result, nullptr, &message, context);
    case Study::Thermal:
      return solveThermal(study, mesh, result, &message, context);
    case Study::ThermalStress:
      // The temperatures must be solved first, since the static solve takes them from the same
      // result; a failure here skips it.
      if (!solveThermal(study, mesh, result, &message, context)) return false;
      if (context.progress) context.progress(QStringLiteral("Wärmedehnung und Spannungen …"));
      return solveStatic(study, mesh, result, &result.temperature, &message, context);
    case Study::Modal:
      return solveModal(study, result, message, context);
    default:
      return false;
  }
}

}  // namespace

bool solveBuiltin(const Study& study, Result& result, const ProgressFunction& progress,
                  const AnalysisContext& context) {
  QString message;
  bool ok = false;
  // The solver runs on a worker thread, where an exception would end the
  // program: whatever an analysis throws becomes a message.
  try {
    if (checkMaterial(study, &message)) {
      // The caller's context is const, so the progress function is replaced in a copy.
      AnalysisContext own = context;
      if (progress) own.progress = progress;
      ok = dispatch(study, result, message, own);
    }
  } catch (const std::bad_alloc&) {
    message = kMemoryText;
  } catch (const Standard_Failure& e) {
    message = QStringLiteral("Geometriefehler: %1").arg(QString::fromUtf8(e.GetMessageString()));
  } catch (...) {
    io::logFailure("Eingebauter Löser");  // the user hears the plain failure; the log keeps its cause
    // Text left from before the throw is dropped, so the general message below is used.
    message.clear();
  }
  if (ok) return true;
  result.message = message.isEmpty() ? QStringLiteral("Berechnung fehlgeschlagen") : message;
  return false;
}

}  // namespace tvk::sim
