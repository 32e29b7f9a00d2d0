// A sketch being edited in the shown main window, seen from above at a fixed
// scale, with helpers to paint its overlay into an image and read colours.
#pragma once

#include "app/shell/DocumentController.h"
#include "app/sketcher/SketchEditor.h"
#include "app/theme/Theme.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "model/Origin.h"
#include "tests/window/SketchWindowFixture.h"

#include <AIS_AnimationCamera.hxx>

#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace tvk::test {

class SketchPaintFixture : public SketchWindowFixture {
 protected:
  const app::Theme& theme() const { return app::Theme::instance(); }

  // The core's projection is still a stand-in while it returns one point for every plane point.
  bool projects() const { return editor->toScreen({10, 0}) != editor->toScreen({0, 0}); }

  QImage paint() {
    editor->solveAndAnalyse();
    QImage image(window->context().viewer()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    editor->paint(&painter);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
  }

  static int distance(const QColor& a, const QColor& b) {
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
  }

  // An opaque enough pixel of about that colour.
  static bool near(const QImage& image, QPoint at, const QColor& colour, int minAlpha = 200,
                   int tolerance = 24) {
    const QColor c = image.pixelColor(at);
    return c.alpha() >= minAlpha && distance(c, colour) <= tolerance;
  }

  // How many pixels of the rectangle have about that colour.
  static int count(const QImage& image, const QRect& area, const QColor& colour, int minAlpha = 200,
                   int tolerance = 24) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        n += near(image, {x, y}, colour, minAlpha, tolerance) ? 1 : 0;
    return n;
  }

  QString toastText() const { return test::toastText(*window); }
  bool toastWarns() const { return window->context().toast()->styleSheet().contains(theme().danger.name()); }
  void clearToast() { window->showToast(QStringLiteral("–"), false); }
};

}  // namespace tvk::test
