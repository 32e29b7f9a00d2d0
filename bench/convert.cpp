// The command-line conversion of STEP files (tarvik --convert IN:OUT) beside
// the bare kernel reading and writing the same files: a part of many faces
// and an assembly of 2 000 placed instances of 100 parts.
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Controller.hxx>
#include <TDocStd_Document.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_Compound.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Ax2.hxx>
#include <gp_Trsf.hxx>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>
#include <vector>

#include "KernelBenchmarks.h"
#include "app/startup/WindowlessRuns.h"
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

void convert(benchmark::State& state, const QString& input) {
  const QString output = folder().filePath(QStringLiteral("aus.step"));
  for (auto _ : state)
    if (tvk::app::runConvertCommand(input + QLatin1Char(':') + output) != 0) state.SkipWithError("failed");
}

void bareReadWrite(benchmark::State& state, const QString& input) {
  const QString output = folder().filePath(QStringLiteral("roh.step"));
  for (auto _ : state) {
    STEPControl_Controller::Init();
    const tvk::io::XcafScope scope;
    Handle(TDocStd_Document) document = scope.document();
    STEPCAFControl_Reader reader;
    if (reader.ReadFile(QFile::encodeName(input).constData()) != IFSelect_RetDone ||
        !reader.Transfer(document))
      state.SkipWithError("read failed");
    write(scope, output);
  }
}

void BM_ConvertPart(benchmark::State& state) {
  convert(state, partFile());
}
void BM_BareReadWritePart(benchmark::State& state) {
  bareReadWrite(state, partFile());
}
void BM_ConvertAssembly(benchmark::State& state) {
  convert(state, assemblyFile());
}
void BM_BareReadWriteAssembly(benchmark::State& state) {
  bareReadWrite(state, assemblyFile());
}

}  // namespace

BENCHMARK(BM_ConvertPart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareReadWritePart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertAssembly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareReadWriteAssembly)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return runKernelBenchmarks(argc, argv);
}
