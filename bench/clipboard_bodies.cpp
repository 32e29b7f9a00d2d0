// Copying and pasting 1 000 boxes through the clipboard, beside the bare work
// each does: copy (pick walk, compound, blob, JSON, clipboard) against
// shapeToBlob of the same compound; paste (clipboard read, checks, feature,
// build, commit) against adding the same import feature and committing it.
// Offscreen clipboard unless QT_QPA_PLATFORM says otherwise.
#include "WidgetBenchmarks.h"
#include "app/automation/ClipboardBodies.h"
#include "app/shell/ClipboardPaste.h"
#include "app/shell/DocumentController.h"
#include "app/view/Pick.h"
#include "io/ShapeBlob.h"

#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QMimeData>

#include <set>

namespace {

using tvk::app::DocumentController;
using tvk::app::Pick;

constexpr int kBoxes = 1000;

// 1 000 separate boxes and one face pick on each, as the view's selection lists them.
struct Boxes {
  DocumentController controller;
  QList<Pick> picks;
  Boxes() {
    for (int i = 0; i < kBoxes; ++i)
      controller.document().addFeature(QStringLiteral("box"),
                                       QJsonObject{{QStringLiteral("x"), 60 * (i % 40)},
                                                   {QStringLiteral("y"), 40 * (i / 40)},
                                                   {QStringLiteral("length"), QStringLiteral("50 mm")}},
                                       -1);
    controller.commit(QStringLiteral("Quader erstellen"));
    for (const auto& [id, body] : controller.document().finalState.bodies)
      picks.append(Pick{Pick::Face, id, 0, body.shape});
  }
};

Boxes& boxes() {
  static Boxes shared;
  return shared;
}

void BM_CopyThroughClipboard(benchmark::State& state) {
  Boxes& b = boxes();
  qint64 bytes = 0;
  for (auto _ : state) {
    std::set<int> ids;
    for (const Pick& pick : b.picks)
      if (pick.kind >= Pick::Face && pick.kind <= Pick::Body) ids.insert(pick.id);
    const tvk::app::CopiedBodies copied = tvk::app::copyBodiesJson(b.controller.document(), ids);
    bytes = copied.json.size();
    QGuiApplication::clipboard()->setMimeData(tvk::app::bodiesMimeData(copied));
  }
  state.counters["clipboard_MB"] = double(bytes) / 1e6;
}

void BM_BareShapeToBlob(benchmark::State& state) {
  Boxes& b = boxes();
  for (auto _ : state) {
    BRep_Builder builder;
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    for (const auto& [id, body] : b.controller.document().finalState.bodies)
      builder.Add(compound, body.shape);
    benchmark::DoNotOptimize(tvk::io::shapeToBlob(compound));
  }
}

// The copied data, put on the clipboard once.
const QMimeData* copiedOnClipboard() {
  Boxes& b = boxes();
  std::set<int> ids;
  for (const Pick& pick : b.picks) ids.insert(pick.id);
  QGuiApplication::clipboard()->setMimeData(
      tvk::app::bodiesMimeData(tvk::app::copyBodiesJson(b.controller.document(), ids)));
  return QGuiApplication::clipboard()->mimeData();
}

// Into an empty document; the undo after each round and the emptied cache are not timed.
void BM_PasteFromClipboard(benchmark::State& state) {
  copiedOnClipboard();
  DocumentController target;
  for (auto _ : state) {
    const tvk::app::PasteOutcome outcome =
        tvk::app::pasteBodiesInto(target, QGuiApplication::clipboard()->mimeData());
    if (outcome.bodies != kBoxes) state.SkipWithError("not every box was pasted");
    state.PauseTiming();
    target.undo();
    // The recompute cache would hand the next round the bodies of this one.
    target.document().clearCache();
    state.ResumeTiming();
  }
}

void BM_ImportFeatureDirectly(benchmark::State& state) {
  const QJsonObject params = *tvk::app::pastedImportParams(
      copiedOnClipboard()->data(QString::fromLatin1(tvk::app::kBodiesMimeType)));
  DocumentController target;
  for (auto _ : state) {
    target.document().addFeature(QStringLiteral("import"), params, -1);
    target.commit(QStringLiteral("Einfügen"));
    if (target.document().finalState.bodies.size() != std::size_t(kBoxes))
      state.SkipWithError("boxes missing");
    state.PauseTiming();
    target.undo();
    // The recompute cache would hand the next round the bodies of this one.
    target.document().clearCache();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_CopyThroughClipboard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareShapeToBlob)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteFromClipboard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFeatureDirectly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return runWidgetBenchmarks(argc, argv);
}
