#include "app/sketcher/SketchMeasureText.h"

#include "model/ValueText.h"
#include "model/expr/Expression.h"
#include "sketch/Angles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tvk::app {

namespace {

using sketch::Vec2;

constexpr double kShortest = 1e-12;
constexpr double kThinnest = 1e-9;

QString number(double value, int decimals) {
  return model::formatValueComma(value, decimals);
}

QString sizeText(double width, double height) {
  return number(std::abs(width), 2) + QStringLiteral(" × ") + number(std::abs(height), 2);
}

}  // namespace

double ellipseMinorRadius(Vec2 centre, Vec2 majorEnd, Vec2 live) {
  const double major = (majorEnd - centre).length();
  if (major <= kShortest) return 0;
  return std::max(kThinnest, std::abs(sketch::cross(live - centre, (majorEnd - centre) / major)));
}

QString toolMeasureText(SketchEditor::Tool tool, const std::vector<Vec2>& clicks, Vec2 live) {
  if (clicks.empty()) return {};
  const Vec2 first = clicks.front(), last = clicks.back();
  switch (tool) {
    case SketchEditor::Line: {
      const Vec2 d = live - last;
      return number(d.length(), 2) + QStringLiteral(" mm  ·  ") + number(toDegrees(std::atan2(d.y, d.x)), 1) +
             QStringLiteral("°");
    }
    case SketchEditor::Rect:
      return sizeText(live.x - first.x, live.y - first.y);
    case SketchEditor::RectCenter:
      return sizeText(2 * (live.x - first.x), 2 * (live.y - first.y));
    case SketchEditor::Circle:
      return QStringLiteral("⌀ ") + number(2 * (live - first).length(), 2);
    case SketchEditor::Ellipse: {
      if (clicks.size() < 2) return {};
      const double minor = ellipseMinorRadius(first, clicks[1], live);
      return minor > 0 ? sizeText(2 * (clicks[1] - first).length(), 2 * minor) : QString();
    }
    case SketchEditor::ImageCalibrate:
    case SketchEditor::ImageMove:
      return number((live - first).length(), 2) + QStringLiteral(" mm");
    default:
      return {};
  }
}

}  // namespace tvk::app
