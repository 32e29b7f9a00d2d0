// What the benchmarks of the 3D view share: a view shown on the X server
// with its first frame drawn, and a main that runs them inside a Qt
// application.
#pragma once

#include "app/view/Viewer.h"

#include <OSD.hxx>

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

namespace tvk::bench {

// Shows the view at 1280 × 800 and waits (at most 10 s) for its first frame.
inline void showViewer(app::Viewer& viewer) {
  viewer.resize(1280, 800);
  viewer.show();
  QElapsedTimer clock;
  clock.start();
  while (!(viewer.windowHandle() && viewer.windowHandle()->isExposed() && viewer.firstFrameDone) &&
         clock.elapsed() < 10000)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Shows the window holding the view at 1280 × 800 and waits (at most 10 s)
// for the view's first frame.
inline void showWindowWithViewer(QWidget& window, const app::Viewer& viewer) {
  window.resize(1280, 800);
  window.show();
  QElapsedTimer clock;
  clock.start();
  while (!viewer.firstFrameDone && clock.elapsed() < 10000)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// beforeExit runs while the application object still lives: windows kept
// between benchmarks must go before it.
inline int runViewerBenchmarks(int argc, char** argv, const std::function<void()>& beforeExit = {}) {
  OSD::SetSignal(false);
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (beforeExit) beforeExit();
  return 0;
}

}  // namespace tvk::bench
