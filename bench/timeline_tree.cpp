// The timeline's paint and the model tree's refresh for parts of 200 and
// 2 000 features with as many bodies, side by side with the bare Qt work
// beneath them: painting the visible chips with no rules, and filling a
// QTreeWidget with plain rows of one shared icon.
#include "WidgetBenchmarks.h"
#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "app/tree/Browser.h"
#include "app/tree/Timeline.h"

#include <QImage>
#include <QPainter>
#include <QTreeWidget>

#include <algorithm>

namespace {

using tvk::app::DocumentController;
using tvk::app::Theme;

// Boxes, every fifth with a warning, and one body per feature as recompute
// would leave them; the bodies carry no shape, which neither widget reads.
void fill(DocumentController& controller, int count) {
  tvk::model::Document& document = controller.document();
  for (int i = 0; i < count; ++i) {
    tvk::model::Feature* feature = document.addFeature(QStringLiteral("box"), {}, -1);
    if (i % 5 == 0) feature->warning = QStringLiteral("Hinweis");
    tvk::model::Body& body = document.finalState.bodies[feature->id * 100 + 1];
    body.id = feature->id * 100 + 1;
    body.name = feature->name;
  }
}

void BM_TimelinePaint(benchmark::State& state) {
  DocumentController controller;
  fill(controller, int(state.range(0)));
  controller.document().rollback = int(state.range(0)) / 2;
  tvk::app::Timeline timeline(tvk::app::DocumentSource::of(&controller));
  timeline.resize(1600, 46);
  QImage image(timeline.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    timeline.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}

// What any painting of the visible chips costs: rounded rectangles and icon
// pixmaps, rendered once beforehand.
void BM_BareChipPaint(benchmark::State& state) {
  const Theme& theme = Theme::instance();
  const QPixmap icon = theme.iconPixmap(QStringLiteral("box"), 18, theme.text);
  QImage image(1600, 46, QImage::Format_ARGB32_Premultiplied);
  const int visible = std::min(int(state.range(0)), (1600 - 96) / 34 + 1);
  for (auto _ : state) {
    image.fill(theme.bg1);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme.lineBright, 1.0));
    painter.setBrush(theme.bg2);
    for (int i = 0; i < visible; ++i) {
      painter.drawRoundedRect(QRectF(96.5 + 34 * i, 8.5, 29, 29), 6, 6);
      painter.drawPixmap(QPointF(102 + 34 * i, 13), icon);
    }
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

void BM_TreeRefresh(benchmark::State& state) {
  DocumentController controller;
  fill(controller, int(state.range(0)));
  tvk::app::Browser tree(tvk::app::DocumentSource::of(&controller));
  tree.resize(300, 800);
  tree.refresh();  // the icons of the first refresh stay with the tree
  for (auto _ : state) tree.refresh();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Clearing and filling a tree widget with as many plain rows under one
// folder, without kinds, tooltips, eyes or the document.
void BM_BareTreeFill(benchmark::State& state) {
  const QIcon icon = Theme::instance().icon(QStringLiteral("body"));
  QTreeWidget tree;
  tree.setColumnCount(2);
  tree.resize(300, 800);
  for (auto _ : state) {
    tree.clear();
    auto* root = new QTreeWidgetItem;
    for (int i = 0; i < state.range(0); ++i) {
      auto* item = new QTreeWidgetItem(root);
      item->setText(0, QStringLiteral("Quader%1").arg(i + 1));
      item->setIcon(0, icon);
    }
    tree.addTopLevelItem(root);
    root->setExpanded(true);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_TimelinePaint)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareChipPaint)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeRefresh)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTreeFill)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return runWidgetBenchmarks(argc, argv);
}
