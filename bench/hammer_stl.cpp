// The kernel's sample hammer written as STL at the export's default quality,
// beside the bare kernel meshing the same shape on one thread with the same
// parameters and writing it. Each side starts from an unmeshed copy. Beside
// the times: the faces whose triangles differ between the two (0 when ours
// gives the triangles of the kernel's one-thread run) and whether the files'
// facets are the same. Each side takes the better part of a minute, so one
// measured pair after the warm-up pair is the default here (the other
// benchmarks' nine took a quarter of an hour); --pairs=N asks for more.
#include "io/Export.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <StlAPI_Writer.hxx>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "PairedTiming.h"
#include "tests/support/SameTriangles.h"

namespace {

const char* const kHammer = "/usr/share/opencascade/data/occ/hammer.brep";

TopoDS_Shape unmeshedCopy(const TopoDS_Shape& shape) {
  return BRepBuilderAPI_Copy(shape, Standard_True, Standard_False).Shape();
}

void BM_HammerStl(benchmark::State& state) {
  if (!QFileInfo::exists(QString::fromLatin1(kHammer))) {
    state.SkipWithError("the kernel's sample data (occt-misc) is not installed");
    return;
  }
  TopoDS_Shape hammer;
  BRep_Builder builder;
  BRepTools::Read(hammer, kHammer, builder);
  QTemporaryDir dir;
  const tvk::io::ExportOptions options;
  TopoDS_Shape ours, bare;
  tvk::bench::paired(
      state,
      [&] {
        ours = unmeshedCopy(hammer);
        QString error;
        if (!tvk::io::exportShapes(dir.filePath(QStringLiteral("ours.stl")), {{"Hammer", ours}}, options,
                                   &error))
          state.SkipWithError(error.toUtf8().constData());
      },
      [&] {
        bare = unmeshedCopy(hammer);
        IMeshTools_Parameters parameters;
        parameters.Deflection = options.linearDeflection;
        parameters.Angle = options.angularDeflection;
        parameters.InParallel = Standard_False;
        BRepMesh_IncrementalMesh mesher(bare, parameters);
        StlAPI_Writer writer;
        writer.ASCIIMode() = !options.binaryStl;
        writer.Write(bare, dir.filePath(QStringLiteral("bare.stl")).toUtf8().constData());
      });
  state.counters["differing_faces"] = tvk::test::facesMeshedOtherwise(ours, bare);
  // The files past their 80-byte headers: the count and the facets.
  const auto facets = [&](const char* name) {
    QFile file(dir.filePath(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll().mid(80) : QByteArray();
  };
  state.counters["same_facets"] = facets("ours.stl") == facets("bare.stl");
}
BENCHMARK(BM_HammerStl)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  tvk::bench::pairCount() = 1;
  return tvk::bench::runPairedBenchmarks(argc, argv);
}
