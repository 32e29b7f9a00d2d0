// Converting one file from the command line, with a short report of what was
// read: the bodies and the soundness of their topology.
#include "app/automation/BatchConvert.h"
#include "app/startup/Console.h"
#include "app/startup/WindowlessRuns.h"
#include "io/Export.h"
#include "io/Import.h"
#include "model/ShapeOps.h"

#include <BRep_Tool.hxx>
#include <OSD.hxx>
#include <Standard_ErrorHandler.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <thread>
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
    OCC_CATCH_SIGNALS
    return model::shapeVolume(shape);
  } catch (const Standard_Failure&) {
    return 0;  // a shape the kernel cannot measure
  }
}

QString bodyLine(const io::ImportedBody& body) {
  // Numbers in the C locale's form, whatever language the system speaks.
  return QStringLiteral("  %1: %2 Flächen, %3 Schalen, %4 Volumen, %5 offene Kanten, Volumen %6 mm³")
      .arg(body.name, QString::number(countOf(body.shape, TopAbs_FACE)),
           QString::number(countOf(body.shape, TopAbs_SHELL)),
           QString::number(countOf(body.shape, TopAbs_SOLID)), QString::number(openEdges(body.shape)),
           QString::number(volumeOf(body.shape), 'f', 1));
}

// The report's lines of all bodies, measured on several threads: measuring
// only reads the shapes, also those that instances of one part share. What a
// measure throws is thrown here, as if it had been measured here.
QStringList bodyLines(const QList<io::ImportedBody>& bodies) {
  std::vector<QString> lines(std::size_t(bodies.size()));
  std::vector<std::exception_ptr> failures(lines.size());
  std::atomic<std::size_t> next{0};
  const auto measure = [&] {
    for (std::size_t i; (i = next++) < lines.size();) {
      try {
        lines[i] = bodyLine(bodies[qsizetype(i)]);
      } catch (...) {
        failures[i] = std::current_exception();
      }
    }
  };
  const std::size_t threadCount =
      std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), lines.size());
  const std::size_t helpers = threadCount > 0 ? threadCount - 1 : 0;
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  for (std::size_t t = 0; t < helpers; ++t)
    threads.emplace_back([&] {
      OSD::SetSignal(OSD_SignalMode_SetUnhandled, false);
      measure();
    });
  measure();
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
  QStringList out;
  out.reserve(qsizetype(lines.size()));
  for (QString& line : lines) out.append(std::move(line));
  return out;
}

}  // namespace

int runConvertCommand(const QString& value) {
  // The last colon splits, so the input may carry a drive letter.
  const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
  const QString input = colon < 0 ? value : value.left(colon);
  const QString output = colon < 0 ? value : value.mid(colon + 1);
  if (fileIdentity(input) == fileIdentity(output)) {
    printError(QStringLiteral("Fehler: Die Ausgabe würde die Eingabedatei %1 überschreiben").arg(input));
    return 1;
  }
  const io::ImportResult result = io::importShapes(input);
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
  if (!io::exportShapes(output, bodies, conversionOptions(), &error)) {
    printError(QStringLiteral("Fehler: ") + error);
    return 1;
  }
  printLine(
      QStringLiteral("%1: %2 Körper → %3").arg(result.format, QString::number(result.bodies.size()), output));
  for (const QString& line : bodyLines(result.bodies)) printLine(line);
  if (!result.note.isEmpty()) printLine(QStringLiteral("Hinweis: ") + result.note);
  return 0;
}

}  // namespace tvk::app
