// Icons for every name of the table, as the command table makes them when the
// window is built, against the bare SVG renderings the same pixmaps need.
#include "app/theme/IconPaths.h"
#include "app/theme/Theme.h"

#include <QApplication>
#include <QPainter>
#include <QSvgRenderer>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using tvk::app::Theme;

void BM_IconAllNames(benchmark::State& state) {
  const QStringList names = tvk::app::iconPaths().keys();
  Theme& theme = Theme::instance();
  for (auto _ : state)
    for (const QString& name : names) benchmark::DoNotOptimize(theme.icon(name));
  state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_IconAllNames)->Unit(benchmark::kMillisecond);

void BM_IconPixmap24(benchmark::State& state) {
  Theme& theme = Theme::instance();
  for (auto _ : state) benchmark::DoNotOptimize(theme.iconPixmap(QStringLiteral("save"), 24, theme.accent));
}
BENCHMARK(BM_IconPixmap24)->Unit(benchmark::kMicrosecond);

// The floor: what each icon needs at least, three documents (normal, accent,
// disabled) parsed and rendered at five sizes, without lookup, recolouring
// or QIcon.
void BM_BareSvgRenderAllNames(benchmark::State& state) {
  QList<QByteArray> documents;
  for (const QString& markup : tvk::app::iconPaths())
    documents << QStringLiteral(
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
                     "stroke=\"#00e5ff\" stroke-width=\"1.6\" stroke-linecap=\"round\" "
                     "stroke-linejoin=\"round\">%1</svg>")
                     .arg(QString(markup).replace(QLatin1String("\"C\""), QLatin1String("\"#00e5ff\"")))
                     .toUtf8();
  for (auto _ : state) {
    for (const QByteArray& document : documents) {
      for (int colour = 0; colour < 3; ++colour) {
        QSvgRenderer renderer(document);
        for (int size : {16, 20, 24, 32, 40}) {
          QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
          image.fill(Qt::transparent);
          QPainter painter(&image);
          painter.setRenderHint(QPainter::Antialiasing);
          renderer.render(&painter);
          benchmark::DoNotOptimize(image.constBits());
        }
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * documents.size());
}
BENCHMARK(BM_BareSvgRenderAllNames)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
