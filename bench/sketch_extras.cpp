// Outside drawings in the sketch editor, each beside the bare work it wraps:
//  - importing a DXF of 20 000 lines into an empty sketch (refresh included)
//    against reading it, adding it to a sketch and one solve with the
//    degree-of-freedom analysis;
//  - inserting a 6000 × 4000 JPEG as reference image against the scaled read,
//    the RGB888 conversion, the JPEG at quality 88 and the Base64 of it;
//  - painting the overlay (1600 × 980) with a 2048 × 1536 reference image
//    against the paint without it plus one bare drawImage with the same transform;
//  - placing a line of 100 characters as curves against QPainterPath::addText,
//    adding the same lines and splines through the sketch interface and one solve.
// Run under an X server: xvfb-run -a build/bench/bench_sketch_extras
#include "ViewerBench.h"

#include "app/WindowModules.h"
#include "app/shell/MainWindow.h"
#include "app/sketcher/ReferenceImage.h"
#include "app/sketcher/SketchEditor.h"
#include "app/theme/Theme.h"
#include "io/DxfDrawing.h"
#include "io/DxfWriter.h"
#include "model/Origin.h"
#include "sketch/PointCache.h"
#include "sketch/Sketch.h"
#include "sketch/Solver.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>
#include <QTemporaryDir>
#include <QTransform>

#include <cstdio>
#include <memory>

namespace {

using namespace tvk;
using sketch::Vec2;

constexpr int kSettleMilliseconds = 1500;

// A staircase of lines whose neighbours share their ends, as in the DXF reader's benchmark.
QByteArray staircase(int lines) {
  QByteArray out;
  drawing::dxfHeader(out);
  double x = 0, y = 0;
  for (int i = 0; i < lines; ++i) {
    const double nx = i % 2 ? x : x + 1.5;
    const double ny = i % 2 ? y + 1.5 : y;
    drawing::dxfLine(out, x, y, nx, ny, "SICHTBAR");
    x = nx;
    y = ny;
    if (x > 3000) x = 0, y += 7;
  }
  drawing::dxfFooter(out);
  return out;
}

// A photo-like picture: smooth gradients with some texture, so that the JPEG is of usual size.
QImage photo(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = qRgb((x * 255) / w, (y * 255) / h, ((x ^ y) & 63) * 3);
  }
  return image;
}

QString tempFile(const QString& name) {
  static QTemporaryDir dir;
  return dir.filePath(name);
}

// The shown main window editing a new sketch on XY, its view at rest.
class EditorScene {
 public:
  EditorScene() {
    app::Theme::instance().apply(*qApp);
    QSettings().clear();
    window = std::make_unique<app::MainWindow>();
    window->resize(1900, 1200);
    window->show();
    bench::showViewer(*window->context().viewer());
    window->startSketch(model::datumRef(model::OriginXY));
    settle();
    editor = window->context().sketchEditor();
  }
  static void settle() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kSettleMilliseconds) QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  void clear() {
    editor->sketch()->clear();
    editor->undoStack().clear();
    editor->refresh();
  }

  std::unique_ptr<app::MainWindow> window;
  app::SketchEditor* editor = nullptr;
};

// Kept between benchmarks, dropped before the application object goes.
std::unique_ptr<EditorScene> editorScene;

EditorScene& scene() {
  if (!editorScene) editorScene = std::make_unique<EditorScene>();
  return *editorScene;
}

const QString& dxfFile() {
  static const QString path = [] {
    const QString p = tempFile(QStringLiteral("treppe.dxf"));
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(staircase(20'000));
    return p;
  }();
  return path;
}

void BM_ImportDxf(benchmark::State& state) {
  EditorScene& s = scene();
  for (auto _ : state) {
    state.PauseTiming();
    s.clear();
    state.ResumeTiming();
    s.editor->importDxf(dxfFile());
  }
  s.clear();
}

void BM_BareDxf(benchmark::State& state) {
  for (auto _ : state) {
    io::DxfDrawing drawing;
    io::readDxfFile(dxfFile(), &drawing, nullptr);
    sketch::Sketch sketch;
    drawing.addToSketch(sketch, 0, 0);
    sketch::solveSketch(sketch);
    std::vector<bool> determined;
    benchmark::DoNotOptimize(sketch::analyzeDof(sketch, &determined).dof);
  }
}

const QString& photoFile() {
  static const QString path = [] {
    const QString p = tempFile(QStringLiteral("foto.jpg"));
    QImageWriter writer(p, "jpeg");
    writer.setQuality(90);
    writer.write(photo(6000, 4000));
    return p;
  }();
  return path;
}

// Peak resident memory of the process so far, in MB.
double peakMb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
  return 0;
}

void BM_InsertImage(benchmark::State& state) {
  EditorScene& s = scene();
  for (auto _ : state) s.editor->insertImage(photoFile(), 100);
  state.counters["peak_MB"] = peakMb();
  s.editor->removeImage();
}

void BM_BareImage(benchmark::State& state) {
  for (auto _ : state) {
    QImageReader reader(photoFile());
    reader.setAutoTransform(true);
    reader.setScaledSize(QSize(2048, 1365));
    reader.setQuality(100);
    const QImage image = reader.read().convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(88);
    writer.write(image);
    benchmark::DoNotOptimize(QString::fromLatin1(bytes.toBase64()));
  }
}

// A 2048 × 1536 reference image under a small sketch, fitted into the view.
struct PaintScene {
  PaintScene() : target(1600, 980, QImage::Format_ARGB32_Premultiplied) {
    EditorScene& s = scene();
    s.clear();
    const QString path = tempFile(QStringLiteral("vorlage.png"));
    photo(2048, 1536).save(path);
    s.editor->insertImage(path, 200);
    for (int i = 0; i < 20; ++i)
      s.editor->sketch()->addLine(Vec2{-90.0 + 9 * i, -60}, Vec2{-90.0 + 9 * i, 60});
    s.editor->refresh();
    s.window->context().viewer()->fitAll(false);
    EditorScene::settle();
    block = s.editor->imageBlock();
  }
  void paint() {
    target.fill(Qt::transparent);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing, true);
    scene().editor->paint(&painter);
  }
  QImage target;
  QJsonObject block;
};

std::unique_ptr<PaintScene> paintSceneKept;

PaintScene& paintScene() {
  if (!paintSceneKept) paintSceneKept = std::make_unique<PaintScene>();
  return *paintSceneKept;
}

void BM_PaintWithImage(benchmark::State& state) {
  PaintScene& p = paintScene();
  scene().editor->setImageBlock(p.block);
  p.paint();  // decodes once
  const qint64 decoded = scene().editor->imageCache().cacheKey();
  for (auto _ : state) p.paint();
  state.counters["decodes"] = scene().editor->imageCache().cacheKey() == decoded ? 0 : 1;
}

void BM_PaintWithoutImage(benchmark::State& state) {
  PaintScene& p = paintScene();
  scene().editor->setImageBlock({});
  for (auto _ : state) p.paint();
  scene().editor->setImageBlock(p.block);
}

void BM_BareDrawImage(benchmark::State& state) {
  PaintScene& p = paintScene();
  app::SketchEditor& editor = *scene().editor;
  const double x = p.block.value("x").toDouble(), y = p.block.value("y").toDouble();
  const double w = p.block.value("w").toDouble(), h = p.block.value("h").toDouble();
  const QImage image = app::decodeReferenceImage(p.block.value("data").toString());
  const QPolygonF corners{editor.toScreen({x, y}), editor.toScreen({x + w, y}),
                          editor.toScreen({x + w, y + h}), editor.toScreen({x, y + h})};
  const double W = image.width(), H = image.height();
  QTransform transform;
  QTransform::quadToQuad(QPolygonF{QPointF(0, H), QPointF(W, H), QPointF(W, 0), QPointF(0, 0)}, corners,
                         transform);
  for (auto _ : state) {
    QPainter painter(&p.target);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setTransform(transform);
    painter.setOpacity(0.55);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QPointF(0, 0), image);
  }
}

// --- text ---

const QString& hundredCharacters() {
  static const QString text = QStringLiteral(
      "Tarvik 2.3 – Gravur 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz Typenschild Nr. "
      "42");
  return text;
}

void BM_PlaceText(benchmark::State& state) {
  EditorScene& s = scene();
  s.editor->text() = hundredCharacters().left(100);
  s.editor->textFont() = QStringLiteral("DejaVu Sans");
  s.editor->textHeight() = 10;
  s.editor->textBold() = false;
  for (auto _ : state) {
    state.PauseTiming();
    s.clear();
    state.ResumeTiming();
    s.editor->placeText({0, 0});
  }
  state.counters["entities"] = double(s.editor->sketch()->entities.size());
  s.clear();
}

// The same outline, its lines and splines added through the sketch interface
// as placing makes them (ends merged through the point cache, a run that ends
// where it starts a closed spline), then one solve with the degree-of-freedom
// analysis. The entity counts of both sides are reported to show they agree.
void BM_BareText(benchmark::State& state) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(200);
  font.setHintingPreference(QFont::PreferNoHinting);
  std::size_t entities = 0;
  for (auto _ : state) {
    QPainterPath path;
    path.addText(0, 0, font, hundredCharacters().left(100));
    const double scale = 10 / QFontMetricsF(font).capHeight();
    path = QTransform(scale, 0, 0, -scale, 0, 0).map(path);
    sketch::Sketch sketch;
    sketch::PointCache cache(sketch, 1e-4);
    Vec2 current;
    const int count = path.elementCount();
    for (int i = 0; i < count;) {
      const QPainterPath::Element e = path.elementAt(i);
      const Vec2 q{e.x, e.y};
      if (e.isMoveTo()) {
        current = q;
        ++i;
      } else if (e.isLineTo()) {
        if ((q - current).length() > 1e-9) sketch.addLine(cache.findOrAdd(current), cache.findOrAdd(q));
        current = q;
        ++i;
      } else if (e.isCurveTo() && i + 2 < count) {
        std::vector<Vec2> run{current};
        while (i + 2 < count && path.elementAt(i).isCurveTo()) {
          const QPainterPath::Element c1 = path.elementAt(i), c2 = path.elementAt(i + 1),
                                      end = path.elementAt(i + 2);
          run.push_back((current + Vec2{c1.x, c1.y} * 3 + Vec2{c2.x, c2.y} * 3 + Vec2{end.x, end.y}) / 8);
          current = {end.x, end.y};
          run.push_back(current);
          i += 3;
        }
        const std::int32_t first = cache.findOrAdd(run.front()), last = cache.findOrAdd(run.back());
        const bool closed = first == last;
        if (closed && run.size() < 4) continue;
        std::vector<std::int32_t> ids{first};
        for (std::size_t k = 1; k + 1 < run.size(); ++k) ids.push_back(sketch.addPoint(run[k], true));
        if (!closed) ids.push_back(last);
        sketch.addSpline(ids, closed);
      } else {
        ++i;
      }
    }
    sketch::solveSketch(sketch);
    std::vector<bool> determined;
    benchmark::DoNotOptimize(sketch::analyzeDof(sketch, &determined).dof);
    entities = sketch.entities.size();
  }
  state.counters["entities"] = double(entities);
}

}  // namespace

BENCHMARK(BM_ImportDxf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDxf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWithImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWithoutImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDrawImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaceText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareText)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // The window is built as the program builds it, with all its modules.
  tvk::app::registerWindowModules();
  return tvk::bench::runViewerBenchmarks(argc, argv, [] {
    paintSceneKept.reset();
    editorScene.reset();
  });
}
