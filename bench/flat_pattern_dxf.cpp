// The flat patterns as DXF: a part with 20 flat patterns of 100 holes each,
// written by exportFlatPatternDxf, beside the bare kernel walk that writes
// the same entities (face and edge explorers, the tangential sampling, the
// bounding box, the dxf… calls) into a plain file.
#include "PairedTiming.h"
#include "app/manufacturing/FlatPatternDxf.h"
#include "app/shell/DocumentController.h"
#include "drawing/Sheet.h"
#include "io/DxfWriter.h"
#include "model/Document.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Ax2.hxx>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>

namespace {

// 20 plates of 300 × 200 × 2 on z = 0 … 2, each with a 10 × 10 grid of bores.
struct Patterns {
  tvk::app::DocumentController controller;
  Patterns() {
    for (int k = 0; k < 20; ++k) {
      TopoDS_Compound bores;
      BRep_Builder builder;
      builder.MakeCompound(bores);
      for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
          builder.Add(bores, BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(15 + 30 * i, 10 + 20 * j, -1), gp::DZ()),
                                                      4 + 0.01 * k, 4)
                                 .Shape());
      tvk::model::Body body;
      body.id = 100 * (k + 1);
      body.shape = BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(300, 200, 2).Shape(), bores).Shape();
      body.info =
          QJsonObject{{"kind", "flat"},
                      {"plane", QJsonArray{0, 0, 0, 0, 0, 1, 1, 0, 0}},
                      {"shift", 0},
                      {"bendLines", QJsonArray{QJsonArray{0, 40, 300, 40}, QJsonArray{0, 44, 300, 44}}}};
      controller.document().finalState.bodies[body.id] = body;
    }
  }
};

// The same entities with nothing around them.
QByteArray bareWalk(const tvk::app::DocumentController& controller) {
  QByteArray dxf;
  tvk::drawing::dxfHeader(dxf);
  double e = 0;
  for (const auto& [id, body] : controller.document().finalState.bodies) {
    for (TopExp_Explorer faces(body.shape, TopAbs_FACE); faces.More(); faces.Next()) {
      const BRepAdaptor_Surface surface(TopoDS::Face(faces.Current()));
      if (surface.GetType() != GeomAbs_Plane ||
          std::abs(surface.Plane().Axis().Direction().Z()) < 0.9999999 ||
          std::abs(surface.Plane().Location().Z()) > 1e-6)
        continue;
      for (TopExp_Explorer it(faces.Current(), TopAbs_EDGE); it.More(); it.Next()) {
        const BRepAdaptor_Curve curve(TopoDS::Edge(it.Current()));
        if (curve.GetType() == GeomAbs_Line) {
          const gp_Pnt a = curve.Value(curve.FirstParameter()), b = curve.Value(curve.LastParameter());
          tvk::drawing::dxfLine(dxf, a.X() + e, a.Y(), b.X() + e, b.Y(), "SICHTBAR");
        } else if (curve.GetType() == GeomAbs_Circle &&
                   std::abs(curve.LastParameter() - curve.FirstParameter() - 2 * M_PI) < 1e-9) {
          const gp_Pnt c = curve.Circle().Location();
          tvk::drawing::dxfCircle(dxf, c.X() + e, c.Y(), curve.Circle().Radius(), "SICHTBAR");
        } else {
          const GCPnts_TangentialDeflection sampling(curve, 0.05, 0.02, 2, 1e-9, 1e-7);
          std::vector<tvk::drawing::P2> points;
          for (int i = 1; i <= sampling.NbPoints(); ++i)
            points.push_back({sampling.Value(i).X() + e, sampling.Value(i).Y()});
          tvk::drawing::dxfPolyline(dxf, points, "SICHTBAR");
        }
      }
      break;
    }
    for (const QJsonValue& line : body.info.value(QStringLiteral("bendLines")).toArray()) {
      const QJsonArray l = line.toArray();
      tvk::drawing::dxfLine(dxf, l[0].toDouble() + e, l[1].toDouble(), l[2].toDouble() + e, l[3].toDouble(),
                            "MITTELLINIEN");
    }
    Bnd_Box box;
    BRepBndLib::Add(body.shape, box, true);
    e += std::sqrt(box.SquareExtent()) + 20;
  }
  tvk::drawing::dxfFooter(dxf);
  return dxf;
}

void BM_FlatPatternDxf20x100(benchmark::State& state) {
  const Patterns patterns;
  QTemporaryDir dir;
  const QString ours = dir.filePath(QStringLiteral("ours.dxf")),
                bare = dir.filePath(QStringLiteral("bare.dxf"));
  tvk::bench::paired(
      state, [&] { benchmark::DoNotOptimize(tvk::app::exportFlatPatternDxf(patterns.controller, ours)); },
      [&] {
        QFile file(bare);
        if (file.open(QIODevice::WriteOnly)) file.write(bareWalk(patterns.controller));
      });
  state.counters["ours_bytes"] = double(QFile(ours).size());
  state.counters["bare_bytes"] = double(QFile(bare).size());
}
BENCHMARK(BM_FlatPatternDxf20x100)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return tvk::bench::runPairedBenchmarks(argc, argv);
}
