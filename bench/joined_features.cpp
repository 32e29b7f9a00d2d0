// A gear, a coil spring and a text, each with the defaults the command panels
// start with, joined to one box: every combination and order, loaded from the
// saved part and recomputed, to show whether three together cost more than
// the pairs and singles they are made of.
#include <BOPAlgo_BOP.hxx>
#include <BOPAlgo_PaveFiller.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/KernelBenchmarks.h"
#include "model/Document.h"
#include "model/builders/CombineBodies.h"

namespace {

using namespace tvk::model;

// The parts in the order given: 'g' gear, 's' spring, 't' text, each joined
// to the box built first.
QString savedPart(const QString& folder, const std::string& parts) {
  Document doc;
  doc.addFeature(QStringLiteral("box"), {}, -1);
  for (char c : parts) {
    const char* type = c == 'g' ? "gear" : c == 's' ? "coil" : "text";
    doc.addFeature(QString::fromLatin1(type), QJsonObject{{"op", "join"}}, -1);
  }
  const QString file = QDir(folder).filePath(QString::fromStdString(parts) + ".tvk");
  if (!doc.saveDocument(file)) std::abort();
  return file;
}

// separated: whether joins leave out the pairs a freeform face's pieces prove
// apart.
void BM_OpenJoined(benchmark::State& state, const std::string& parts, bool separated) {
  setSeparateApartPairs(separated);
  const QTemporaryDir dir;
  const QString file = savedPart(dir.path(), parts);
  std::size_t bodies = 0;
  for (auto _ : state) {
    Document doc;
    if (!doc.loadDocument(file)) state.SkipWithError("loading failed");
    if (doc.recompute() != 0) state.SkipWithError("a feature failed");
    bodies = doc.finalState.bodies.size();
  }
  state.counters["bodies"] = double(bodies);
  setSeparateApartPairs(true);
}

int faceCount(const TopoDS_Shape& shape) {
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(shape, TopAbs_FACE, faces);
  return faces.Extent();
}

// The tool shapes a recompute of the part made, the box's first, and the
// number of faces of the body it ended with.
std::vector<TopoDS_Shape> toolShapes(const std::string& parts, int& faces) {
  Document doc;
  doc.addFeature(QStringLiteral("box"), {}, -1);
  for (char c : parts) {
    const char* type = c == 'g' ? "gear" : c == 's' ? "coil" : "text";
    doc.addFeature(QString::fromLatin1(type), QJsonObject{{"op", "join"}}, -1);
  }
  if (doc.recompute() != 0) std::abort();
  std::vector<TopoDS_Shape> tools;
  for (const auto& [id, tool] : doc.finalState.tools) tools.push_back(tool.shape);
  faces = faceCount(doc.finalState.bodies.begin()->second.shape);
  return tools;
}

// The bare kernel doing the joins' unions on the same tool shapes in the same
// order: the tool's check, the union (in the kernel's two phases: intersecting
// the arguments, then building the result), and the merging of faces. The
// counters give each phase's share in seconds.
void BM_BareJoined(benchmark::State& state, const std::string& parts) {
  int faces = 0;
  const std::vector<TopoDS_Shape> tools = toolShapes(parts, faces);
  using Clock = std::chrono::steady_clock;
  double check = 0, intersect = 0, build = 0, unify = 0;
  std::vector<double> unions(tools.size(), 0.0);
  const auto since = [](Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
  };
  for (auto _ : state) {
    TopoDS_Shape body = tools.front();
    for (std::size_t i = 1; i < tools.size(); ++i) {
      const auto start = Clock::now();
      auto t = start;
      if (!BRepCheck_Analyzer(tools[i], Standard_True, Standard_False).IsValid())
        state.SkipWithError("bad tool");
      check += since(t);
      t = Clock::now();
      TopTools_ListOfShape arguments;
      arguments.Append(body);
      arguments.Append(tools[i]);
      BOPAlgo_PaveFiller filler;
      filler.SetArguments(arguments);
      filler.SetRunParallel(true);
      filler.Perform();
      intersect += since(t);
      t = Clock::now();
      BOPAlgo_BOP fuse;
      fuse.AddArgument(body);
      fuse.AddTool(tools[i]);
      fuse.SetOperation(BOPAlgo_FUSE);
      fuse.SetRunParallel(true);
      fuse.PerformWithFiller(filler);
      if (fuse.HasErrors()) state.SkipWithError("union failed");
      build += since(t);
      t = Clock::now();
      ShapeUpgrade_UnifySameDomain merge(fuse.Shape(), Standard_True, Standard_True, Standard_False);
      merge.AllowInternalEdges(Standard_False);
      merge.Build();
      body = merge.Shape();
      unify += since(t);
      unions[i] += since(start);
    }
    if (faceCount(body) != faces) state.SkipWithError("not the body the recompute made");
  }
  state.counters["check_s"] = check;
  state.counters["intersect_s"] = intersect;
  state.counters["build_s"] = build;
  state.counters["unify_s"] = unify;
  // Each join's share, in the order of the part's features.
  for (std::size_t i = 1; i < tools.size(); ++i)
    state.counters[std::string(1, parts[i - 1]) + "_s"] = unions[i];
}

}  // namespace

int main(int argc, char** argv) {
  // Each alone, each pair in both orders (a join costs more when it follows
  // than when it leads: "tsg" is made of "ts", "tg" and "sg"), and all three
  // in three orders.
  // Each order with and without leaving out pairs apart, alternating.
  for (const char* parts : {"g", "s", "t", "gs", "gt", "st", "sg", "tg", "ts", "gst", "tsg", "sgt"})
    for (const bool separated : {false, true})
      benchmark::RegisterBenchmark(
          (std::string(separated ? "BM_OpenJoined/" : "BM_OpenJoinedPlainUnion/") + parts).c_str(),
          BM_OpenJoined, std::string(parts), separated)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
  for (const char* parts : {"g", "s", "t", "gs", "gt", "st", "sg", "tg", "ts", "gst", "tsg", "sgt"})
    benchmark::RegisterBenchmark((std::string("BM_BareJoined/") + parts).c_str(), BM_BareJoined,
                                 std::string(parts))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  return runKernelBenchmarks(argc, argv);
}
