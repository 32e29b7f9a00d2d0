// Import of a large STEP assembly made here: several hundred coloured, named
// bodies in a two-level product structure. Splits the time between the
// kernel's reader and the front end's own work (walk, names, colours,
// placements) and the blobs the bodies are then stored as.
#include "io/Import.h"
#include "io/ShapeBlob.h"
#include "io/Xcaf.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BinTools.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Controller.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopLoc_Location.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Ax2.hxx>
#include <gp_Trsf.hxx>

#include <QFile>
#include <QTemporaryDir>

#include "KernelBenchmarks.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kGroups = 20;
constexpr int kPerGroup = 20;
constexpr int kDistinctParts = 100;

// Writes the assembly once per process and returns its path.
const QString& stepFile() {
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString file = dir.filePath(QStringLiteral("maschine.step"));
    const tvk::io::XcafScope scope;
    const Handle(TDocStd_Document)& document = scope.document();
    const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(document->Main());
    const Handle(XCAFDoc_ColorTool) colors = XCAFDoc_DocumentTool::ColorTool(document->Main());

    std::vector<TDF_Label> parts;
    for (int i = 0; i < kDistinctParts; ++i) {
      const TopoDS_Shape shape = i % 2 ? BRepPrimAPI_MakeBox(5 + i % 7, 8 + i % 5, 3 + i % 4).Shape()
                                       : BRepPrimAPI_MakeCylinder(2 + i % 6, 10 + i % 9).Shape();
      const TDF_Label part = shapes->AddShape(shape, Standard_False);
      TDataStd_Name::Set(part, TCollection_ExtendedString(("Teil " + std::to_string(i)).c_str()));
      colors->SetColor(part, Quantity_Color((i % 10) / 10.0, (i % 7) / 7.0, (i % 3) / 3.0, Quantity_TOC_sRGB),
                       XCAFDoc_ColorSurf);
      parts.push_back(part);
    }
    const TDF_Label top = shapes->NewShape();
    TDataStd_Name::Set(top, "Maschine");
    for (int g = 0; g < kGroups; ++g) {
      const TDF_Label group = shapes->NewShape();
      TDataStd_Name::Set(group, TCollection_ExtendedString(("Gruppe " + std::to_string(g)).c_str()));
      for (int k = 0; k < kPerGroup; ++k) {
        gp_Trsf place;
        place.SetTranslation(gp_Vec(30.0 * k, 0, 0));
        const TDF_Label instance =
            shapes->AddComponent(group, parts[(g * kPerGroup + k) % kDistinctParts], TopLoc_Location(place));
        TDataStd_Name::Set(instance, TCollection_ExtendedString(("Pos " + std::to_string(k)).c_str()));
      }
      gp_Trsf shift;
      shift.SetTranslation(gp_Vec(0, 40.0 * g, 0));
      shapes->AddComponent(top, group, TopLoc_Location(shift));
    }
    shapes->UpdateAssemblies();
    STEPControl_Controller::Init();
    STEPCAFControl_Writer writer;
    writer.SetColorMode(Standard_True);
    writer.SetNameMode(Standard_True);
    if (!writer.Transfer(document, STEPControl_AsIs) ||
        writer.Write(QFile::encodeName(file).constData()) != IFSelect_RetDone) {
      std::abort();
    }
    return file;
  }();
  return path;
}

void readDocument(const tvk::io::XcafScope& scope) {
  STEPControl_Controller::Init();
  Handle(TDocStd_Document) document = scope.document();
  STEPCAFControl_Reader reader;
  reader.SetColorMode(Standard_True);
  reader.SetNameMode(Standard_True);
  reader.SetLayerMode(Standard_True);
  if (reader.ReadFile(QFile::encodeName(stepFile()).constData()) != IFSelect_RetDone ||
      !reader.Transfer(document)) {
    std::abort();
  }
}

void BM_ImportShapes(benchmark::State& state) {
  const QString& path = stepFile();
  for (auto _ : state) {
    const tvk::io::ImportResult result = tvk::io::importShapes(path);
    if (result.bodies.size() != kGroups * kPerGroup) state.SkipWithError("falsche Körperzahl");
    benchmark::DoNotOptimize(result.bodies.data());
  }
  state.counters["bodies"] = kGroups * kPerGroup;
}

void BM_KernelReadAndTransfer(benchmark::State& state) {
  stepFile();
  for (auto _ : state) {
    const tvk::io::XcafScope scope;
    readDocument(scope);
  }
}

void BM_FrontEndWalk(benchmark::State& state) {
  const tvk::io::XcafScope scope;
  readDocument(scope);
  for (auto _ : state) {
    tvk::io::ImportResult result;
    tvk::io::collectXcafBodies(scope.document(), result);
    benchmark::DoNotOptimize(result.bodies.data());
  }
}

void BM_BlobsOfAllBodies(benchmark::State& state) {
  tvk::io::ImportResult result;
  {
    const tvk::io::XcafScope scope;
    readDocument(scope);
    tvk::io::collectXcafBodies(scope.document(), result);
  }
  for (auto _ : state) {
    qsizetype total = 0;
    for (const auto& body : result.bodies) total += tvk::io::shapeToBlob(body.shape).size();
    benchmark::DoNotOptimize(total);
  }
}

std::vector<QString> blobsOfAllBodies() {
  tvk::io::ImportResult result;
  {
    const tvk::io::XcafScope scope;
    readDocument(scope);
    tvk::io::collectXcafBodies(scope.document(), result);
  }
  std::vector<QString> blobs;
  for (const auto& body : result.bodies) blobs.push_back(tvk::io::shapeToBlob(body.shape));
  return blobs;
}

// Reading the blobs back, as loading a part file with imported bodies does.
void BM_BodiesFromBlobs(benchmark::State& state) {
  const std::vector<QString> blobs = blobsOfAllBodies();
  for (auto _ : state) {
    for (const QString& blob : blobs) benchmark::DoNotOptimize(tvk::io::shapeFromBlob(blob));
  }
}

// The bare kernel read of the same B-rep bytes, without decoding and guards.
void BM_KernelBinaryReadOfAllBodies(benchmark::State& state) {
  std::vector<std::string> raws;
  for (const QString& blob : blobsOfAllBodies())
    raws.push_back(qUncompress(QByteArray::fromBase64(blob.toLatin1())).toStdString());
  for (auto _ : state) {
    for (const std::string& raw : raws) {
      std::istringstream stream(raw, std::ios::in | std::ios::binary);
      TopoDS_Shape shape;
      BinTools::Read(shape, stream);
      benchmark::DoNotOptimize(shape);
    }
  }
}

}  // namespace

BENCHMARK(BM_BodiesFromBlobs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelBinaryReadOfAllBodies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportShapes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelReadAndTransfer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrontEndWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlobsOfAllBodies)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return runKernelBenchmarks(argc, argv);
}
