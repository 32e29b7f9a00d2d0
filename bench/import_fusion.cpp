// Import of a Fusion design whose one body entry holds about 10 000 faces
// (boxes and cylinders, every fiftieth box with a spline top), beside the
// kernel's STEP reader on the same bodies and beside building the same B-rep
// from already parsed records, which parses nothing. A parse-only case shows
// what reading the records costs of the whole.
#include "io/ForeignReaders.h"
#include "io/Import.h"
#include "io/SabFaces.h"
#include "io/SabRecords.h"
#include "tests/support/FusionFixtures.h"
#include "tests/support/SabFixtures.h"

#include <BRepBuilderAPI_Transform.hxx>
#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <STEPControl_Reader.hxx>
#include <STEPControl_Writer.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Trsf.hxx>

#include <QFile>
#include <QTemporaryDir>

#include "KernelBenchmarks.h"

#include <cstdlib>

namespace {

// 2000 solids: 1334 boxes of 6 faces and 666 cylinders of 3, about 10 000 faces.
constexpr int kSolids = 2000;

QTemporaryDir& scratch() {
  static QTemporaryDir dir;
  return dir;
}

const QByteArray& blob() {
  static const QByteArray bytes = tvk::test::sabManyFaces(kSolids);
  return bytes;
}

const QString& designFile() {
  static const QString path = [] {
    const QString file = scratch().filePath(QStringLiteral("viele.f3d"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(tvk::test::fusionDesign(blob())) < 0) std::abort();
    return file;
  }();
  return path;
}

// The same bodies as the design gives them, written by the kernel's STEP writer.
const QString& stepFile() {
  static const QString path = [] {
    const tvk::io::ImportResult result = tvk::io::importShapes(designFile());
    if (!result.ok) std::abort();
    STEPControl_Writer writer;
    for (const tvk::io::ImportedBody& body : result.bodies) writer.Transfer(body.shape, STEPControl_AsIs);
    const QString file = scratch().filePath(QStringLiteral("viele.step"));
    if (writer.Write(file.toLocal8Bit().constData()) != IFSelect_RetDone) std::abort();
    return file;
  }();
  return path;
}

void BM_ImportShapes(benchmark::State& state) {
  const QString& path = designFile();
  for (auto _ : state) {
    const tvk::io::ImportResult result = tvk::io::importShapes(path);
    if (!result.ok) state.SkipWithError("import failed");
    benchmark::DoNotOptimize(result.bodies.size());
  }
}

// The same reader on the calling thread, without the reader thread and its
// memory budget: what the hand-over to that thread costs.
void BM_ReadFusionOnThisThread(benchmark::State& state) {
  const QString& path = designFile();
  for (auto _ : state) {
    const tvk::io::ImportResult result = tvk::io::readFusion(path, {});
    if (!result.ok) state.SkipWithError("import failed");
    benchmark::DoNotOptimize(result.bodies.size());
  }
}

void BM_KernelStepReadAndTransfer(benchmark::State& state) {
  const QByteArray path = stepFile().toLocal8Bit();
  for (auto _ : state) {
    STEPControl_Reader reader;
    if (reader.ReadFile(path.constData()) != IFSelect_RetDone) state.SkipWithError("read failed");
    reader.TransferRoots();
    benchmark::DoNotOptimize(reader.OneShape());
  }
}

// The kernel calls of the import (faces, fillings, healing, placement and
// scaling) on records parsed once beforehand.
void BM_BuildFromParsedRecords(benchmark::State& state) {
  tvk::io::SabStream stream;
  stream.data = QByteArrayView(blob());
  tvk::io::parseSab(stream);
  for (auto _ : state) {
    tvk::io::SabContext context(stream);
    BRep_Builder builder;
    TopoDS_Compound all;
    builder.MakeCompound(all);
    for (const tvk::io::SabRecord& record : stream.records) {
      if (record.type != "body") continue;
      const TopoDS_Shape shape = tvk::io::buildSabFaces(context, record);
      gp_Trsf scale;
      scale.SetScaleFactor(context.scale);
      builder.Add(all, BRepBuilderAPI_Transform(shape, scale, true).Shape());
    }
    benchmark::DoNotOptimize(all);
  }
}

void BM_ParseOnly(benchmark::State& state) {
  for (auto _ : state) {
    tvk::io::SabStream stream;
    stream.data = QByteArrayView(blob());
    tvk::io::parseSab(stream);
    benchmark::DoNotOptimize(stream.records.size());
  }
  state.SetBytesProcessed(state.iterations() * blob().size());
}

}  // namespace

BENCHMARK(BM_ImportShapes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFusionOnThisThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelStepReadAndTransfer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildFromParsedRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return runKernelBenchmarks(argc, argv);
}
