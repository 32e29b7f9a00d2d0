// Animated GIF writing of turntable-like frames (a shaded box turning in front
// of a gradient, with antialiased edges), from a list in memory and from PNG
// files fetched one at a time; beside it, what Qt itself spends on the same
// frames: its own reduction to 256 colours, and PNG coding as the frame
// sequence output does.
#include "app/view/AnimatedGif.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

QImage turntableFrame(int w, int h, int i, int n) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, QColor(238, 242, 247));
  sky.setColorAt(1, QColor(176, 186, 201));
  p.fillRect(image.rect(), sky);

  // An isometric box whose footprint turns about the vertical axis.
  const double a = 2 * M_PI * i / n, s = 0.22 * std::min(w, h), cx = w / 2.0, cy = h * 0.58;
  auto project = [&](double x, double y, double z) {
    const double rx = x * std::cos(a) - y * std::sin(a), ry = x * std::sin(a) + y * std::cos(a);
    return QPointF(cx + (rx - ry) * 0.87 * s, cy + (rx + ry) * 0.5 * s - z * s);
  };
  const double corners[4][2] = {{-1, -0.6}, {1, -0.6}, {1, 0.6}, {-1, 0.6}};
  p.setPen(QPen(QColor(30, 34, 40), std::max(1.0, w / 640.0)));
  for (int k = 0; k < 4; ++k) {
    const auto* c0 = corners[k];
    const auto* c1 = corners[(k + 1) % 4];
    const QPolygonF side{project(c0[0], c0[1], 0), project(c1[0], c1[1], 0), project(c1[0], c1[1], 1.2),
                         project(c0[0], c0[1], 1.2)};
    const double light = 0.55 + 0.45 * std::cos(a + k * M_PI / 2);
    QLinearGradient shade(side[0], side[2]);
    shade.setColorAt(0, QColor::fromRgbF(0.25 * light, 0.45 * light, 0.75 * light));
    shade.setColorAt(1, QColor::fromRgbF(0.35 * light, 0.6 * light, 0.9 * light));
    p.setBrush(shade);
    p.drawPolygon(side);
  }
  QPolygonF top;
  for (const auto& c : corners) top << project(c[0], c[1], 1.2);
  p.setBrush(QColor(120, 170, 225));
  p.drawPolygon(top);
  return image;
}

std::vector<QImage> frames(int w, int h, int n) {
  std::vector<QImage> out;
  for (int i = 0; i < n; ++i) out.push_back(turntableFrame(w, h, i, n));
  return out;
}

void setCounters(benchmark::State& state, int n, int w, int h) {
  state.counters["frames/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(state.iterations() * int64_t(n) * w * h * 4);
}

// Arguments: frame count, width, height.
void BM_WriteAnimatedGif(benchmark::State& state) {
  const int n = int(state.range(0)), w = int(state.range(1)), h = int(state.range(2));
  const std::vector<QImage> list = frames(w, h, n);
  QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath(QStringLiteral("a.gif"));
  for (auto _ : state)
    if (!tvk::app::writeAnimatedGif(path, list, 20)) state.SkipWithError("not written");
  setCounters(state, n, w, h);
  state.counters["MB"] = double(QFileInfo(path).size()) / 1e6;
}

void BM_WriteAnimatedGifFromPngFiles(benchmark::State& state) {
  const int n = int(state.range(0)), w = int(state.range(1)), h = int(state.range(2));
  QTemporaryDir dir;
  QStringList files;
  for (int i = 0; i < n; ++i) {
    files << QDir(dir.path()).filePath(QStringLiteral("bild_%1.png").arg(i, 4, 10, QLatin1Char('0')));
    turntableFrame(w, h, i, n).save(files.back());
  }
  const QString path = QDir(dir.path()).filePath(QStringLiteral("a.gif"));
  for (auto _ : state) {
    if (!tvk::app::writeAnimatedGif(
            path, n, [&](int i) { return QImage(files[i]); }, 20))
      state.SkipWithError("not written");
  }
  setCounters(state, n, w, h);
}

// Qt's own reduction of every frame to 256 colours (one palette per frame, no
// coding): what a library call costs for the colour part alone.
void BM_QtIndexed8(benchmark::State& state) {
  const int n = int(state.range(0)), w = int(state.range(1)), h = int(state.range(2));
  const std::vector<QImage> list = frames(w, h, n);
  for (auto _ : state)
    for (const QImage& frame : list)
      benchmark::DoNotOptimize(frame.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither));
  setCounters(state, n, w, h);
}

// The frame-sequence output: every frame coded as PNG.
void BM_QtPngFrames(benchmark::State& state) {
  const int n = int(state.range(0)), w = int(state.range(1)), h = int(state.range(2));
  const std::vector<QImage> list = frames(w, h, n);
  for (auto _ : state)
    for (const QImage& frame : list) {
      QBuffer buffer;
      buffer.open(QIODevice::WriteOnly);
      frame.save(&buffer, "PNG");
      benchmark::DoNotOptimize(buffer.data());
    }
  setCounters(state, n, w, h);
}

#define SIZES ->Args({60, 640, 480})->Args({120, 1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_WriteAnimatedGif) SIZES;
BENCHMARK(BM_WriteAnimatedGifFromPngFiles) SIZES;
BENCHMARK(BM_QtIndexed8) SIZES;
BENCHMARK(BM_QtPngFrames) SIZES;

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // fonts and image plug-ins
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
