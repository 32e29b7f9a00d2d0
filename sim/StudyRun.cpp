#include "sim/StudyRun.h"

#include "io/KernelGuard.h"
#include "io/WriteFailure.h"
#include "sim/BuiltinSolver.h"
#include "sim/CalculixDeck.h"
#include "sim/CalculixResults.h"
#include "sim/MeshCheck.h"
#include "sim/Meshing.h"
#include "sim/Programs.h"

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <Standard_Failure.hxx>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <new>

namespace tvk::sim {
namespace {

const QString kSupportMissing =
    QStringLiteral("Mindestens eine Einspannung festlegen – sonst kann sich das Bauteil frei bewegen");
const QString kThermalMissing =
    QStringLiteral("Für Wärme mindestens eine Temperatur oder Konvektion festlegen");
const QString kFailed = QStringLiteral("Berechnung fehlgeschlagen");
const QString kLoose =
    QStringLiteral(" – das Bauteil ist nicht ausreichend gelagert (Einspannung fehlt oder zu klein)");

// The CalculiX run of a study may take long on a fine mesh; an hour is
// the limit after which it counts as hung.
constexpr int kCalculixTimeoutMs = 3600000;

bool isMechanical(std::int32_t type) {
  return type == Study::Static || type == Study::ThermalStress;
}
bool isThermal(std::int32_t type) {
  return type == Study::Thermal || type == Study::ThermalStress;
}

// Loads that act on faces count only when they name at least one: an
// "Einspannung" without faces holds nothing.
bool hasLoadOnFaces(const Study& study, std::initializer_list<std::int32_t> kinds) {
  for (const Load& load : study.loads)
    for (std::int32_t k : kinds)
      if (load.kind == k && !load.faces.empty()) return true;
  return false;
}

bool hasFacets(const Study& study, const std::vector<std::vector<int>>& facets,
               std::initializer_list<std::int32_t> kinds) {
  for (std::size_t i = 0; i < study.loads.size(); ++i)
    for (std::int32_t k : kinds)
      if (study.loads[i].kind == k && !facets[i].empty()) return true;
  return false;
}

double boxDiagonal(const Mesh& mesh) {
  if (mesh.nodes.empty()) return 0;
  Vec3 lo = mesh.nodes.front(), hi = lo;
  for (const Vec3& p : mesh.nodes) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  return std::hypot(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z);
}

bool finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

template <class T, class F>
bool allOf(const std::vector<T>& values, F test) {
  for (const T& v : values)
    if (!test(v)) return false;
  return true;
}

// A body that is not held (or held only in part) gives either solver a
// nearly singular system whose "solution" is noise of enormous size; such
// values are no result.
bool plausible(const Result& r) {
  auto finiteNumber = [](double v) { return std::isfinite(v); };
  if (!allOf(r.displacement, finite) || !allOf(r.heatFlux, finite) || !allOf(r.vonMises, finiteNumber) ||
      !allOf(r.temperature, finiteNumber) || !allOf(r.frequencies, finiteNumber))
    return false;
  for (const auto& shape : r.modeShapes)
    if (!allOf(shape, finite)) return false;
  const double limit = 1e6 * boxDiagonal(r.mesh);
  return !(r.maxDisplacement() > limit);
}

constexpr int kRigidModes = 6;

void dropRigidModes(Result& r) {
  const auto drop = [](auto& list) {
    list.erase(list.begin(),
               list.begin() + std::min<std::ptrdiff_t>(kRigidModes, std::ptrdiff_t(list.size())));
  };
  drop(r.frequencies);
  drop(r.modeShapes);
  if (r.frequencies.empty()) {
    r.ok = false;
    r.message = QStringLiteral(
        "Ohne Einspannung sind die ersten sechs Eigenformen Starrkörperbewegungen – keine elastische "
        "Eigenform gefunden");
    return;
  }
  r.note = QStringLiteral(
      "Ohne Einspannung: die sechs Starrkörperbewegungen (0 Hz) sind ausgelassen, gezeigt sind die "
      "elastischen Eigenformen");
}

QString sizeText(double h) {
  return QString::number(h, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// A full working folder is the cause of whatever failed in it: the cause
// follows the first line, the tools' own words come after it.
QString withFolderCause(const QString& message, const QString& folder, int error = 0) {
  const QString cause = error != 0
                            ? io::writeFailureCause(error, QDir(folder).filePath(QStringLiteral("job")), 0)
                            : io::fullDiskCause(folder);
  if (cause.isEmpty() || message.contains(cause)) return message;
  const qsizetype lineEnd = message.indexOf(QLatin1Char('\n'));
  QString head = lineEnd < 0 ? message : message.left(lineEnd);
  if (head.endsWith(QLatin1Char(':'))) head.chop(1);
  return head + QStringLiteral(": ") + cause + (lineEnd < 0 ? QString() : message.mid(lineEnd));
}

// A stress peak on a distorted element may be an artefact of its shape, not a
// stress of the part: either solver gives it, so the result says so instead
// of passing it off as the part's largest stress.
void noteDistortedPeak(Result& r) {
  if (r.vonMises.empty()) return;
  const auto peak =
      static_cast<std::int32_t>(std::max_element(r.vonMises.begin(), r.vonMises.end()) - r.vonMises.begin());
  const std::vector<char> distorted = distortedElements(r.mesh);
  for (std::size_t e = 0; e < r.mesh.elements.size(); ++e) {
    const auto& el = r.mesh.elements[e];
    if (!distorted[e] || std::find(el.begin(), el.end(), peak) == el.end()) continue;
    const QString note =
        QStringLiteral(
            "Die größte Spannung (%1 MPa) liegt an einem verzerrten Element – dort ist das Netz "
            "zu grob, um ihr zu trauen; bitte ein feineres Netz wählen")
            .arg(QLocale(QLocale::German).toString(r.vonMises[peak], 'f', 1));
    r.note = r.note.isEmpty() ? note : r.note + QLatin1Char('\n') + note;
    return;
  }
}

bool isCancelled(const std::atomic<bool>* cancel) {
  return cancel && cancel->load();
}

class StudyRun {
 public:
  StudyRun(const Study& study, const QString& folder, const ProgressFunction& progress,
           const std::atomic<bool>* cancel)
      : study_(study), folder_(folder), progress_(progress), cancel_(cancel) {}

  void execute(Result& r, const Mesh* given);

 private:
  void send(const QString& text) const {
    if (progress_) progress_(text);
  }
  bool stop(Result& r) const {
    if (!isCancelled(cancel_)) return false;
    r.ok = false;
    r.message = kCancelledText;
    return true;
  }
  void solveBuiltinIn(Result& r);
  void solveCalculix(Result& r, const QString& ccx);

  const Study& study_;
  const QString folder_;
  const ProgressFunction& progress_;
  const std::atomic<bool>* cancel_;
  std::vector<std::vector<int>> facets_;
};

void StudyRun::execute(Result& r, const Mesh* given) {
  QDir().mkpath(folder_);
  QString ccx;
  if (solverName() == QLatin1String("CalculiX")) ccx = findTool(QStringLiteral("ccx"));

  if (study_.type < Study::Static || study_.type > Study::Modal) {
    r.message = kFailed;
    return;
  }
  if (isMechanical(study_.type) && !hasLoadOnFaces(study_, {Load::Support})) {
    r.message = kSupportMissing;
    return;
  }
  if (isThermal(study_.type) && !hasLoadOnFaces(study_, {Load::Temperature, Load::Convection})) {
    r.message = kThermalMissing;
    return;
  }
  if (!checkMaterial(study_, &r.message)) return;
  if (stop(r)) return;

  if (given && !given->elements.empty()) {
    r.mesh = *given;
  } else {
    const double h = study_.elementSize > 0 ? study_.elementSize : automaticElementSize(study_.body);
    send(QStringLiteral("Vernetzen (Elementgröße %1 mm) …").arg(sizeText(h)));
    QString error;
    const bool meshed = meshWithGmsh(study_.body, h, folder_, r.mesh, &error, cancel_);
    if (stop(r)) return;
    if (!meshed) {
      r.message = withFolderCause(error, folder_);
      return;
    }
  }
  if (!checkMesh(r.mesh, &r.message)) return;

  facets_.assign(study_.loads.size(), {});
  for (std::size_t i = 0; i < study_.loads.size(); ++i) {
    const Load& load = study_.loads[i];
    if (load.kind == Load::Gravity || load.kind == Load::HeatSource || load.faces.empty()) continue;
    facets_[i] = mapFacesToMesh(r.mesh, load.faces);
    if (facets_[i].empty()) {
      r.message =
          QStringLiteral("%1: die gewählten Flächen liegen nicht auf dem Netz").arg(loadKindName(load.kind));
      return;
    }
    if (stop(r)) return;
  }
  if (isMechanical(study_.type) && !hasFacets(study_, facets_, {Load::Support})) {
    r.message = kSupportMissing;
    return;
  }
  if (isThermal(study_.type) && !hasFacets(study_, facets_, {Load::Temperature, Load::Convection})) {
    r.message = kThermalMissing;
    return;
  }

  send(QStringLiteral("Rechnen: %1 Knoten, %2 Elemente …")
           .arg(r.mesh.nodes.size())
           .arg(r.mesh.elements.size()));
  if (ccx.isEmpty())
    solveBuiltinIn(r);
  else
    solveCalculix(r, ccx);
  if (r.ok && !plausible(r)) {
    r.ok = false;
    r.message = kFailed + kLoose;
  }
  if (r.ok && isMechanical(study_.type)) noteDistortedPeak(r);
}

void StudyRun::solveBuiltinIn(Result& r) {
  AnalysisContext context;
  context.cancel = cancel_;
  context.facetsOfLoads = &facets_;
  ProgressFunction forward;
  if (progress_) forward = [this](const QString& text) { send(text); };
  r.ok = solveBuiltin(study_, r, forward, context);
  r.log = QStringLiteral("Eingebauter Löser (C3D10)\n");
}

void StudyRun::solveCalculix(Result& r, const QString& ccx) {
  const QDir dir(folder_);
  const QString inp = dir.filePath(QStringLiteral("job.inp"));
  const QString frd = dir.filePath(QStringLiteral("job.frd"));
  const QString dat = dir.filePath(QStringLiteral("job.dat"));
  const QString unwritable = QStringLiteral("Arbeitsordner nicht beschreibbar");

  QFile file(inp);
  errno = 0;
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    r.message = withFolderCause(unwritable, folder_, errno);
    return;
  }
  const QByteArray deck = writeCalculixInput(study_, r.mesh, &facets_).toUtf8();
  errno = 0;
  bool written = file.write(deck) == deck.size() && file.flush();
  int error = errno;
  file.close();
  // Data the system took but could not keep fails only at closing.
  if (file.error() != QFileDevice::NoError) {
    written = false;
    if (error == 0) error = errno;
  }
  // Results of an earlier run in the folder must never pass for this one's.
  QFile::remove(frd);
  QFile::remove(dat);
  if (!written || QFileInfo::exists(frd) || QFileInfo::exists(dat)) {
    r.message = withFolderCause(unwritable, folder_, written ? 0 : error);
    return;
  }

  const bool ran = runProcess(ccx, {QStringLiteral("job")}, folder_, &r.log, kCalculixTimeoutMs, cancel_);
  if (stop(r)) return;
  if (ran && QFileInfo::exists(frd)) {
    send(QStringLiteral("Ergebnisse lesen …"));
    r.ok = readCalculixResults(frd, dat, r);
    // Results cut short by a full folder read as damaged.
    if (!r.ok) r.message = withFolderCause(r.message, folder_);
    return;
  }
  const QString tail = r.log.right(1200);
  if (tail.contains(QLatin1String("singular")) || tail.contains(QLatin1String("zero pivot")))
    r.message = kFailed + kLoose;
  else
    r.message = withFolderCause(kFailed + QStringLiteral(":\n") + tail, folder_);
}

}  // namespace

double automaticElementSize(const TopoDS_Shape& body) {
  if (body.IsNull()) return 0;
  Bnd_Box box;
  BRepBndLib::Add(body, box, Standard_True);
  if (box.IsVoid()) return 0;
  return std::sqrt(box.SquareExtent()) / 25;
}

Result run(const Study& study, const QString& folder, const ProgressFunction& progress, const Mesh* mesh,
           const std::atomic<bool>* cancel) {
  Result r;
  r.type = study.type;
  r.yieldStrength = study.yieldStrength;
  // The run is a worker thread's whole job: an exception leaving it would end
  // the program, so every one becomes a failed result that keeps what was
  // filled so far (the mesh, the solver's output).
  // A body held nowhere moves as a whole in six ways (three shifts, three
  // turns), each a mode at 0 Hz: the solvers are asked for six more, and
  // those six are left out, so that the modes asked for are elastic ones.
  const bool heldNowhere = study.type == Study::Modal && !hasLoadOnFaces(study, {Load::Support});
  Study asked;
  if (heldNowhere) {
    asked = study;
    asked.modes = study.modeCount() + kRigidModes;
  }
  try {
    StudyRun(heldNowhere ? asked : study, folder, progress, cancel).execute(r, mesh);
    if (heldNowhere && r.ok) dropRigidModes(r);
  } catch (const std::bad_alloc&) {
    r.ok = false;
    r.message = kMemoryText;
  } catch (const Standard_Failure& e) {
    r.ok = false;
    QString what = QString::fromUtf8(e.GetMessageString());
    if (what.isEmpty()) what = QString::fromUtf8(e.DynamicType()->Name());
    r.message = QStringLiteral("Geometriefehler: %1").arg(what);
  } catch (...) {
    io::logFailure("Studie");  // the user hears the plain failure; the log keeps its cause
    r.ok = false;
    r.message = withFolderCause(kFailed, folder);
  }
  return r;
}

}  // namespace tvk::sim
