// One preview cycle of the feature panel on the last of 200 boxes: a new
// length stored through the panel, then its preview (recompute from the warm
// cache, hint). Side by side: the bare kernel box that the edit rebuilds.
#include "WidgetBenchmarks.h"
#include "app/panel/CommandPanel.h"
#include "app/shell/DocumentController.h"

#include <BRepPrimAPI_MakeBox.hxx>

namespace {

using tvk::app::CommandPanel;
using tvk::app::DocumentController;

void BM_PanelPreviewLastOf200(benchmark::State& state) {
  DocumentController c;
  c.newDocument();
  for (int i = 0; i < 200; ++i)
    c.document().addFeature(QStringLiteral("box"),
                            QJsonObject{{"length", QStringLiteral("%1 mm").arg(10 + i % 7)}}, -1);
  c.commit(QStringLiteral("Quader erstellen"));
  tvk::app::PanelHost host;
  host.document = [&c]() -> tvk::model::Document& { return c.document(); };
  host.rebuild = [&c] { c.rebuild(); };
  host.commit = [&c](const QString& label) { c.commit(label); };
  host.revert = [&c] { c.revert(); };
  CommandPanel panel(std::move(host));
  panel.edit(c.document().features.back()->id, false);
  int round = 0;
  for (auto _ : state) {
    panel.setParam(QStringLiteral("length"), QStringLiteral("%1 mm").arg(20 + 0.001 * ++round));
    panel.preview();
  }
  panel.previewTimer.stop();
  if (!c.document().features.back()->error.isEmpty()) state.SkipWithError("the box failed");
}

void BM_KernelBox(benchmark::State& state) {
  int round = 0;
  for (auto _ : state) benchmark::DoNotOptimize(BRepPrimAPI_MakeBox(20 + 0.001 * ++round, 30, 20).Shape());
}

BENCHMARK(BM_PanelPreviewLastOf200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelBox)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return runWidgetBenchmarks(argc, argv);
}
