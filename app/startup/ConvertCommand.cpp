// Converting one file from the command line, with a short report of what was
// read: the bodies and the soundness of their topology.
#include "app/automation/BatchConvert.h"
#include "app/automation/DocumentBodies.h"
#include "app/startup/Console.h"
#include "app/startup/WindowlessRuns.h"
#include "io/BackgroundRelease.h"
#include "io/Export.h"
#include "io/ForeignReaders.h"
#include "io/Import.h"
#include "io/KernelGuard.h"
#include "io/MeshFaces.h"
#include "model/ComponentLoader.h"
#include "model/ShapeOps.h"

#include <BRep_Tool.hxx>
#include <OSD_Parallel.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <utility>
#include <vector>

namespace tvk::app {

namespace {

int countOf(const TopoDS_Shape& shape, TopAbs_ShapeEnum kind) {
  int count = 0;
  for (TopExp_Explorer it(shape, kind); it.More(); it.Next()) ++count;
  return count;
}

// Edges with at most one face around them: holes in what should be a closed skin.
int openEdges(const TopoDS_Shape& shape) {
  TopTools_IndexedDataMapOfShapeListOfShape facesOfEdges;
  TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, facesOfEdges);
  int count = 0;
  for (int i = 1; i <= facesOfEdges.Extent(); ++i) {
    if (facesOfEdges(i).Extent() <= 1 && !BRep_Tool::Degenerated(TopoDS::Edge(facesOfEdges.FindKey(i))))
      ++count;
  }
  return count;
}

double volumeOf(const TopoDS_Shape& shape) {
  try {
    return io::guarded([&] { return model::shapeVolume(shape); });
  } catch (const Standard_Failure&) {
    return 0;  // a shape the kernel cannot measure
  }
}

struct Measures {
  int faces = 0, shells = 0, solids = 0, openEdges = 0;
  double volume = 0;
};

// Faces with a surface close up only as the faces of closed shells, each
// bounded by edges: a face outside such a shell, or a whole surface without
// edges (an unbounded plane), encloses nothing. Mesh faces are judged by
// their triangles.
bool surfaceFacesClosed(const TopoDS_Shape& shape) {
  TopTools_MapOfShape inClosedShell;
  for (TopExp_Explorer shells(shape, TopAbs_SHELL); shells.More(); shells.Next()) {
    if (!BRep_Tool::IsClosed(shells.Current())) continue;
    for (TopExp_Explorer faces(shells.Current(), TopAbs_FACE); faces.More(); faces.Next())
      inClosedShell.Add(faces.Current());
  }
  for (TopExp_Explorer faces(shape, TopAbs_FACE); faces.More(); faces.Next()) {
    const TopoDS_Face& face = TopoDS::Face(faces.Current());
    if (BRep_Tool::Surface(face).IsNull()) continue;
    if (!inClosedShell.Contains(face) || !TopExp_Explorer(face, TopAbs_EDGE).More()) return false;
  }
  return true;
}

// A shape without a solid encloses a volume only when its skin is closed: a
// loose face or an open mesh would otherwise report the number the kernel
// integrates over it, which means nothing.
Measures measuresOf(const TopoDS_Shape& shape) {
  Measures measures{countOf(shape, TopAbs_FACE), countOf(shape, TopAbs_SHELL), countOf(shape, TopAbs_SOLID),
                    openEdges(shape), 0};
  const bool closed = measures.solids > 0 || (measures.faces > 0 && measures.openEdges == 0 &&
                                              surfaceFacesClosed(shape) && io::meshFacesClosed(shape));
  if (closed) measures.volume = volumeOf(shape);
  return measures;
}

QString bodyLine(const QString& name, const Measures& measures) {
  // Numbers in the C locale's form, whatever language the system speaks.
  return QStringLiteral("  %1: %2 Flächen, %3 Schalen, %4 Volumen, %5 offene Kanten, Volumen %6 mm³")
      .arg(name, QString::number(measures.faces), QString::number(measures.shells),
           QString::number(measures.solids), QString::number(measures.openEdges),
           QString::number(measures.volume, 'f', 1));
}

// The report's lines of all bodies. Instances of one part share its geometry
// and a placement only moves it (the kernel refuses scaling ones), so each
// geometry is measured once, for its first body; the geometries are measured
// on several threads, which only read the shapes. What a measure throws is
// thrown here, for the first body whose geometry failed, as if it had been
// measured here.
QStringList bodyLines(const QList<io::ImportedBody>& bodies) {
  std::map<std::pair<const TopoDS_TShape*, TopAbs_Orientation>, std::size_t> geometryIndex;
  std::vector<std::size_t> geometryOf;  // per body
  std::vector<const TopoDS_Shape*> geometries;
  geometryOf.reserve(std::size_t(bodies.size()));
  for (const io::ImportedBody& body : bodies) {
    const auto [it, fresh] = geometryIndex.try_emplace(
        std::make_pair(body.shape.TShape().get(), body.shape.Orientation()), geometries.size());
    if (fresh) geometries.push_back(&body.shape);
    geometryOf.push_back(it->second);
  }
  std::vector<Measures> measures(geometries.size());
  std::vector<std::exception_ptr> failures(geometries.size());
  OSD_Parallel::For(0, int(geometries.size()), [&](int i) {
    try {
      measures[std::size_t(i)] = measuresOf(*geometries[std::size_t(i)]);
    } catch (...) {
      failures[std::size_t(i)] = std::current_exception();
    }
  });
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
  QStringList out;
  out.reserve(bodies.size());
  for (qsizetype i = 0; i < bodies.size(); ++i)
    out.append(bodyLine(bodies[i].name, measures[geometryOf[std::size_t(i)]]));
  return out;
}

// Part and assembly files are read as a batch conversion reads them, the
// other formats by their import. A Solid Edge assembly holds no geometry of
// its own: like the batch, the conversion loads the parts it places. What
// such a file could not give goes into leftOut.
io::ImportResult readInput(const QString& input, QStringList& leftOut) {
  const QString suffix = QFileInfo(input).suffix().toLower();
  const bool solidEdgeAssembly = suffix == QLatin1String("asm");
  if (!model::isNativeFile(input) && !solidEdgeAssembly) return io::importShapes(input);
  io::ImportResult result;
  result.format = solidEdgeAssembly ? io::solidEdgeFormat(input) : QStringLiteral("Tarvik");
  QString message;
  const QString baseName = QFileInfo(input).completeBaseName();
  for (const io::ExportBody& shape : exportBodies(model::loadComponent(input, &message, &leftOut))) {
    io::ImportedBody body;
    body.name = shape.name.isEmpty() ? baseName : shape.name;
    body.shape = shape.shape;
    body.r = shape.r;
    body.g = shape.g;
    body.b = shape.b;
    result.bodies.append(body);
  }
  result.ok = !result.bodies.isEmpty();
  if (!result.ok)
    result.error = message.isEmpty() ? QStringLiteral("Die Datei enthält keine Körper") : message;
  return result;
}

}  // namespace

int runConvertCommand(const QString& value) {
  // The reader's model is freed while the file is written, the writer's and
  // the written document while the report is made; the run ends when all of
  // it is done.
  const io::BackgroundRelease release;
  // The last colon splits, so the input may carry a drive letter.
  const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
  const QString input = colon < 0 ? value : value.left(colon);
  const QString output = colon < 0 ? value : value.mid(colon + 1);
  // A value without both names is no conversion of a file onto itself.
  if (colon < 0 || input.isEmpty() || output.isEmpty()) {
    printError(QStringLiteral("Aufruf: --convert EINGABE:AUSGABE (z. B. teil.par:teil.step)"));
    return 2;
  }
  if (fileIdentity(input) == fileIdentity(output)) {
    printError(QStringLiteral("Fehler: Die Ausgabe würde die Eingabedatei %1 überschreiben").arg(input));
    return 1;
  }
  QStringList leftOut;
  const io::ImportResult result = readInput(input, leftOut);
  if (!result.ok) {
    printError(QStringLiteral("Fehler: ") + result.error);
    return 1;
  }
  QList<io::ExportBody> bodies;
  for (const io::ImportedBody& imported : result.bodies) {
    io::ExportBody body;
    body.name = imported.name;
    body.shape = imported.shape;
    body.r = imported.r;
    body.g = imported.g;
    body.b = imported.b;
    bodies.append(body);
  }
  QString error;
  QStringList notes;
  if (!io::exportShapes(output, bodies, conversionOptions(), &error, &notes)) {
    // The conversion's mesh quality is fixed: the advice the window gives
    // is of no use here, what can be done instead is.
    const QString coarser = QStringLiteral("bitte eine gröbere Netzqualität wählen");
    if (error.endsWith(coarser))
      error = error.chopped(coarser.size()) +
              QStringLiteral(
                  "die Umwandlung auf der Kommandozeile vernetzt mit fester, feiner Qualität; bitte das "
                  "Modell im Fenster öffnen und mit gröberer Netzqualität exportieren");
    printError(QStringLiteral("Fehler: ") + error);
    return 1;
  }
  printLine(
      QStringLiteral("%1: %2 Körper → %3").arg(result.format, QString::number(result.bodies.size()), output));
  printLines(bodyLines(result.bodies));
  if (!result.note.isEmpty()) printLine(QStringLiteral("Hinweis: ") + result.note);
  for (const QString& note : notes) printLine(QStringLiteral("Hinweis: ") + note);
  // The file holds what could be read; the run still failed.
  if (!leftOut.isEmpty()) {
    printError(QStringLiteral("Fehler: ") + leftOutText(leftOut));
    return 1;
  }
  return 0;
}

}  // namespace tvk::app
