// The command-line conversion of STEP files (tarvik --convert IN:OUT) beside
// the bare kernel doing the same work: read the file into an XCAF document
// with names, colours and layers, report every body (faces, shells, solids,
// open edges, volume; each geometry measured once, the geometries side by
// side), and write STEP AP242 in millimetres with names and colours. A part
// of many faces and an assembly of 2 000 placed instances of 100 parts.
// Before timing, both sides' report lines and the files they wrote (read back
// and reported by the bare side) are checked equal. Paired alternating runs:
// ours_ms, bare_ms, ratio and the load in the counters.
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <OSD_Parallel.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Controller.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Ax2.hxx>
#include <gp_Trsf.hxx>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/startup/WindowlessRuns.h"
#include "bench/PairedTiming.h"
#include "bench/bare/BodyCounts.h"
#include "io/Allocator.h"
#include "io/Xcaf.h"

namespace {

QTemporaryDir& folder() {
  static QTemporaryDir dir;
  return dir;
}

void write(const tvk::io::XcafScope& scope, const QString& path) {
  STEPControl_Controller::Init();
  STEPCAFControl_Writer writer;
  if (!writer.Transfer(scope.document(), STEPControl_AsIs) ||
      writer.Write(QFile::encodeName(path).constData()) != IFSelect_RetDone)
    std::abort();
}

// A plate with a grid of 24 × 24 holes.
const QString& partFile() {
  static const QString path = [] {
    const QString file = folder().filePath(QStringLiteral("platte.step"));
    TopoDS_Compound holes;
    BRep_Builder builder;
    builder.MakeCompound(holes);
    for (int i = 0; i < 24; ++i)
      for (int j = 0; j < 24; ++j)
        builder.Add(
            holes,
            BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(5 + 10 * i, 5 + 10 * j, -1), gp::DZ()), 3, 12).Shape());
    const TopoDS_Shape plate = BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(240, 240, 10).Shape(), holes).Shape();
    const tvk::io::XcafScope scope;
    XCAFDoc_DocumentTool::ShapeTool(scope.document()->Main())->AddShape(plate, Standard_False);
    write(scope, file);
    return file;
  }();
  return path;
}

// 20 groups of 100 instances of 100 distinct parts.
const QString& assemblyFile() {
  static const QString path = [] {
    const QString file = folder().filePath(QStringLiteral("anlage.step"));
    const tvk::io::XcafScope scope;
    const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(scope.document()->Main());
    std::vector<TDF_Label> parts;
    for (int i = 0; i < 100; ++i)
      parts.push_back(shapes->AddShape(i % 2 ? BRepPrimAPI_MakeBox(5 + i % 7, 8 + i % 5, 3 + i % 4).Shape()
                                             : BRepPrimAPI_MakeCylinder(2 + i % 6, 10 + i % 9).Shape(),
                                       Standard_False));
    const TDF_Label top = shapes->NewShape();
    for (int g = 0; g < 20; ++g) {
      const TDF_Label group = shapes->NewShape();
      for (int k = 0; k < 100; ++k) {
        gp_Trsf place;
        place.SetTranslation(gp_Vec(30.0 * k, 0, 0));
        shapes->AddComponent(group, parts[std::size_t((g * 100 + k) % 100)], TopLoc_Location(place));
      }
      gp_Trsf shift;
      shift.SetTranslation(gp_Vec(0, 40.0 * g, 0));
      shapes->AddComponent(top, group, TopLoc_Location(shift));
    }
    shapes->UpdateAssemblies();
    write(scope, file);
    return file;
  }();
  return path;
}

// The bodies of a read document: the simple shapes under their placements,
// through every level of assembly.
void collectBodies(const TDF_Label& label, const TopLoc_Location& place, std::vector<TopoDS_Shape>& out) {
  if (XCAFDoc_ShapeTool::IsAssembly(label)) {
    TDF_LabelSequence components;
    XCAFDoc_ShapeTool::GetComponents(label, components);
    for (const TDF_Label& component : components) {
      TDF_Label referred;
      if (XCAFDoc_ShapeTool::GetReferredShape(component, referred))
        collectBodies(referred, place * XCAFDoc_ShapeTool::GetLocation(component), out);
    }
    return;
  }
  const TopoDS_Shape shape = XCAFDoc_ShapeTool::GetShape(label);
  if (!shape.IsNull()) out.push_back(place.IsIdentity() ? shape : shape.Moved(place));
}

std::string measureLine(const TopoDS_Shape& shape) {
  const BodyCounts counts = countBody(shape);
  double volume = 0;
  if (counts.solids > 0) {
    GProp_GProps props;
    BRepGProp::VolumeProperties(shape, props);
    volume = props.Mass();
  }
  char line[160];
  std::snprintf(line, sizeof line, "%d Flächen, %d Schalen, %d Volumen, %d offene Kanten, Volumen %.1f mm³",
                counts.faces, counts.shells, counts.solids, counts.openEdges, volume);
  return line;
}

// The report of every body of the document, in the order met; each geometry
// measured once, the geometries on the kernel's threads.
std::vector<std::string> bareReport(const Handle(TDocStd_Document) & document) {
  TDF_LabelSequence free;
  XCAFDoc_DocumentTool::ShapeTool(document->Main())->GetFreeShapes(free);
  std::vector<TopoDS_Shape> bodies;
  for (const TDF_Label& label : free) collectBodies(label, TopLoc_Location(), bodies);
  std::map<std::pair<const TopoDS_TShape*, TopAbs_Orientation>, std::size_t> index;
  std::vector<std::size_t> geometryOf;
  std::vector<const TopoDS_Shape*> geometries;
  for (const TopoDS_Shape& body : bodies) {
    const auto [it, fresh] = index.try_emplace({body.TShape().get(), body.Orientation()}, geometries.size());
    if (fresh) geometries.push_back(&body);
    geometryOf.push_back(it->second);
  }
  std::vector<std::string> measured(geometries.size());
  OSD_Parallel::For(0, int(geometries.size()),
                    [&](int i) { measured[std::size_t(i)] = measureLine(*geometries[std::size_t(i)]); });
  std::vector<std::string> lines;
  lines.reserve(bodies.size());
  for (std::size_t g : geometryOf) lines.push_back(measured[g]);
  return lines;
}

// The bare work: read, report (printed as the conversion prints it), write.
std::vector<std::string> bareConvert(const QString& input, const QString& output) {
  STEPControl_Controller::Init();
  const tvk::io::XcafScope scope;
  Handle(TDocStd_Document) document = scope.document();
  STEPCAFControl_Reader reader;
  reader.SetColorMode(Standard_True);
  reader.SetNameMode(Standard_True);
  reader.SetLayerMode(Standard_True);
  if (reader.ReadFile(QFile::encodeName(input).constData()) != IFSelect_RetDone || !reader.Transfer(document))
    return {};
  std::vector<std::string> lines = bareReport(document);
  std::printf("STEP: %zu Körper\n", lines.size());
  for (const std::string& line : lines) std::printf("  %s\n", line.c_str());
  std::fflush(stdout);
  Interface_Static::SetCVal("write.step.schema", "AP242DIS");
  Interface_Static::SetCVal("write.step.unit", "MM");
  STEPCAFControl_Writer writer;
  writer.SetColorMode(Standard_True);
  writer.SetNameMode(Standard_True);
  if (!writer.Transfer(document, STEPControl_AsIs) ||
      writer.Write(QFile::encodeName(output).constData()) != IFSelect_RetDone)
    return {};
  return lines;
}

// A file's report as the bare side makes it, to compare what was written.
std::vector<std::string> reportOf(const QString& path) {
  STEPControl_Controller::Init();
  const tvk::io::XcafScope scope;
  Handle(TDocStd_Document) document = scope.document();
  STEPCAFControl_Reader reader;
  if (reader.ReadFile(QFile::encodeName(path).constData()) != IFSelect_RetDone || !reader.Transfer(document))
    return {};
  return bareReport(document);
}

// Standard output goes to the given file for the scope: both sides print
// their reports, which would otherwise fill the benchmark's output.
class StdoutTo {
 public:
  explicit StdoutTo(const char* path) : saved_(dup(1)) {
    std::fflush(stdout);
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    close(fd);
  }
  ~StdoutTo() {
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }
  StdoutTo(const StdoutTo&) = delete;
  StdoutTo& operator=(const StdoutTo&) = delete;

 private:
  int saved_;
};

// The body lines of our report, without the bodies' names.
std::vector<std::string> oursReport(const QString& printed) {
  QFile file(printed);
  std::vector<std::string> lines;
  if (!file.open(QIODevice::ReadOnly)) return lines;
  for (const QByteArray& line : file.readAll().split('\n')) {
    const qsizetype colon = line.indexOf(": ");
    if (line.startsWith("  ") && line.contains(" Flächen, ") && colon > 0)
      lines.push_back(line.mid(colon + 2).toStdString());
  }
  return lines;
}

std::vector<std::string> sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

void convertPaired(benchmark::State& state, const QString& input) {
  const QString ours = folder().filePath(QStringLiteral("aus.step"));
  const QString bare = folder().filePath(QStringLiteral("roh.step"));
  const QByteArray printed = QFile::encodeName(folder().filePath(QStringLiteral("bericht.txt")));
  int status = 0;
  std::vector<std::string> bareLines;
  {
    const StdoutTo capture(printed.constData());
    status = tvk::app::runConvertCommand(input + QLatin1Char(':') + ours);
  }
  {
    const StdoutTo capture("/dev/null");
    bareLines = bareConvert(input, bare);
  }
  const std::vector<std::string> oursLines = oursReport(QFile::decodeName(printed));
  if (status != 0 || bareLines.empty() || oursLines != bareLines) {
    state.SkipWithError("the reports differ");
    return;
  }
  if (sorted(reportOf(ours)) != sorted(reportOf(bare)) || reportOf(ours).size() != bareLines.size()) {
    state.SkipWithError("the written files differ");
    return;
  }
  const StdoutTo quiet("/dev/null");
  tvk::bench::paired(
      state,
      [&] {
        if (tvk::app::runConvertCommand(input + QLatin1Char(':') + ours) != 0) std::abort();
      },
      [&] {
        if (bareConvert(input, bare).empty()) std::abort();
      });
  state.counters["bodies"] = double(bareLines.size());
}

void BM_ConvertPart(benchmark::State& state) {
  convertPaired(state, partFile());
}
void BM_ConvertAssembly(benchmark::State& state) {
  convertPaired(state, assemblyFile());
}

}  // namespace

BENCHMARK(BM_ConvertPart)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertAssembly)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // As the program's own start does: both sides run under the allocator's
  // settings a user's run has.
  tvk::io::keepFreedMemoryForReuse();
  return tvk::bench::runPairedBenchmarks(argc, argv);
}
