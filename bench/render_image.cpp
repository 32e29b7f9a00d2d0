// The render dialog's "Bild speichern" at 4K (3840 × 2160) in render modes 0,
// 1 and 2 with shadows, file written, beside the bare kernel dump of the same
// size and mode plus QImage::save; and one change of the dialog's choices
// (mode switch and scene rebuild) with 1000 bodies.
// Needs an X server: xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_render_image
#include "app/WindowModules.h"
#include "app/dialogs/RenderDialog.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/shell/Examples.h"
#include "app/shell/MainWindow.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "bench/ViewerBench.h"
#include "model/Document.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <Image_PixMap.hxx>
#include <V3d_ImageDumpOptions.hxx>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

namespace {

using tvk::app::MainWindow;
using tvk::app::RenderDialog;

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

void settle() {
  for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The bearing bracket in a shown window.
std::unique_ptr<MainWindow> windowWithModel() {
  auto window = std::make_unique<MainWindow>();
  window->resize(1600, 980);
  window->show();
  settle();
  tvk::app::buildExample(window->context(), QStringLiteral("bracket"));
  window->context().viewer()->fitAll(false);
  settle();
  return window;
}

// Mode 0 is the dialog's closed state; the dialog switches to 1 or 2 itself.
void setMode(RenderDialog& dialog, MainWindow& window, int mode) {
  if (mode == 0) {
    window.context().viewer()->setRenderMode(0, true, false);
    window.context().scene()->rebuild();
  } else {
    dialog.quality->setCurrentIndex(mode - 1);
  }
}

void BM_SaveImageFromDialog(benchmark::State& state) {
  const int mode = int(state.range(0));
  auto window = windowWithModel();
  auto* dialog = new RenderDialog(&window->context());
  dialog->show();
  dialog->imageSize->setCurrentIndex(1);
  setMode(*dialog, *window, mode);
  settle();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bild.png"));
  tvk::app::platform::setFileDialogOverride(
      [&path](const tvk::app::platform::FileDialogRequest&) { return QStringList{path}; });
  for (auto _ : state) dialog->saveImage();
  tvk::app::platform::setFileDialogOverride({});
  if (QImage(path).size() != QSize(kWidth, kHeight)) state.SkipWithError("no 4K image written");
  dialog->reject();
  settle();
}
BENCHMARK(BM_SaveImageFromDialog)->Arg(0)->Arg(1)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond);

// The kernel's dump into a pixel map and Qt's PNG writer on those pixels.
void BM_BareToPixMapAndSave(benchmark::State& state) {
  const int mode = int(state.range(0));
  auto window = windowWithModel();
  tvk::app::Viewer& viewer = *window->context().viewer();
  viewer.setRenderMode(mode, true, false);
  window->context().scene()->rebuild();
  settle();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bild.png"));
  for (auto _ : state) {
    viewer.makeCurrent();
    Image_PixMap pixels;
    V3d_ImageDumpOptions options;
    options.Width = kWidth;
    options.Height = kHeight;
    options.BufferType = Graphic3d_BT_RGB;
    options.ToAdjustAspect = true;
    if (!viewer.view->ToPixMap(pixels, options)) state.SkipWithError("dump failed");
    viewer.doneCurrent();
    const QImage image(pixels.Data(), int(pixels.SizeX()), int(pixels.SizeY()), int(pixels.SizeRowBytes()),
                       QImage::Format_RGB888);
    if (!image.save(path)) state.SkipWithError("save failed");
  }
  viewer.setRenderMode(0, true, true);
}
BENCHMARK(BM_BareToPixMapAndSave)->Arg(0)->Arg(1)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond);

// A changed switch with 1000 bodies shown: the view's mode and the scene's rebuild.
void BM_ChoiceChange1000Bodies(benchmark::State& state) {
  auto window = std::make_unique<MainWindow>();
  window->resize(1600, 980);
  window->show();
  settle();
  tvk::model::BuildState& built = window->context().document()->document().finalState;
  for (int i = 0; i < 1000; ++i) {
    const int id = (i + 1) * 100 + 1;
    built.bodies[id].id = id;
    built.bodies[id].shape =
        BRepPrimAPI_MakeBox(gp_Pnt(15.0 * (i % 32), 15.0 * (i / 32), 0), 10, 10, 10).Shape();
  }
  window->context().scene()->rebuild();
  window->context().viewer()->fitAll(false);
  auto* dialog = new RenderDialog(&window->context());
  dialog->show();
  settle();
  for (auto _ : state) dialog->reflections->toggle();
  dialog->reject();
  settle();
}
BENCHMARK(BM_ChoiceChange1000Bodies)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The window is built as the program builds it, with all its modules.
  tvk::app::registerWindowModules();
  return tvk::bench::runViewerBenchmarks(argc, argv);
}
