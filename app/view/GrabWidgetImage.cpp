#include "app/view/GrabWidgetImage.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QWidget>

namespace tvk::app {

namespace {

// A resize re-lays out nested widgets one level per pass: each layout request
// posts the next to its parent. A few passes settle the deepest window.
constexpr int kEventPasses = 4;

}  // namespace

QImage grabWidgetImage(QWidget* widget) {
  for (int pass = 0; pass < kEventPasses; ++pass) QCoreApplication::processEvents();
  // Qt renders OpenGL children into the grab from their framebuffers.
  return widget->grab().toImage();
}

}  // namespace tvk::app
