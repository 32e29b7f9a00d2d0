// The shown main window editing a new sketch on XY, seen from above with one
// pixel 0.1 mm and the origin on a whole pixel near the view's centre.
#pragma once

#include "app/shell/MainWindow.h"
#include "app/sketcher/SketchEditor.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"
#include "tests/window/SketchCamera.h"
#include "tests/window/WindowFixtures.h"

#include <QPoint>

#include <gtest/gtest.h>

#include <memory>

namespace tvk::test {

class SketchWindowFixture : public ::testing::Test {
 protected:
  static constexpr double kMmPerPixel = 0.1;

  void SetUp() override {
    window = shownWindow();
    window->startSketch(model::datumRef(model::OriginXY));
    editor = window->context().sketchEditor();
    ASSERT_NE(editor, nullptr);
    topView();
  }

  // The fixed top view, again after a test has turned the camera.
  void topView() { sketchTopView(*window->context().viewer(), kMmPerPixel); }

  sketch::Sketch& sketch() { return *editor->sketch(); }

  // The widget pixel of a plane point, which the camera puts on whole pixels.
  QPoint pixel(sketch::Vec2 p) const { return editor->toScreen(p).toPoint(); }

  std::unique_ptr<app::MainWindow> window;
  app::SketchEditor* editor = nullptr;
};

}  // namespace tvk::test
