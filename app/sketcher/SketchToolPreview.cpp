// What follows the cursor while a tool is drawing: the shape from the clicks
// so far to the point the next click would set.
#include "app/sketcher/SketchMeasureText.h"
#include "app/sketcher/SketchTools.h"
#include "app/theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tvk::app {

namespace {

using sketch::Vec2;

constexpr double kTwoPi = 2 * std::numbers::pi;
// Plane curves are drawn as polylines this close to the curve (pixels).
constexpr double kPreviewTolerancePixels = 0.5;

// The sweep of an arc about c from its start point s (at angle start) to the
// cursor g, on the side the cursor is.
double arcSweep(Vec2 c, Vec2 s, Vec2 g, double start) {
  double sweep = std::atan2(g.y - c.y, g.x - c.x) - start;
  sweep = std::fmod(std::fmod(sweep, kTwoPi) + kTwoPi, kTwoPi);
  // A cursor clockwise of the start gives a negative cross product, and the sweep turns negative.
  // With the start at angle 0 and the cursor at -π/2, the 3π/2 from the line above becomes -π/2,
  // so the arc stays within half a turn, as in Builder::arcCentre.
  if (sketch::cross(s - c, g - c) < 0) sweep -= kTwoPi;
  return sweep;
}

// A regular polygon about c with its first corner at g, closed.
std::vector<Vec2> polygonOutline(Vec2 c, Vec2 g, int corners) {
  const Vec2 r = g - c;
  std::vector<Vec2> outline;
  // The loop runs one step past the last corner: six corners give seven points, the seventh a full
  // turn on and back at g, which closes the polyline.
  for (int i = 0; i <= corners; ++i) {
    const double a = kTwoPi * i / corners;
    outline.push_back(c + Vec2{r.x * std::cos(a) - r.y * std::sin(a), r.x * std::sin(a) + r.y * std::cos(a)});
  }
  return outline;
}

void drawPolyline(const SketchEditor& editor, QPainter* painter, const std::vector<Vec2>& points) {
  QPolygonF line;
  line.reserve(int(points.size()));
  for (const Vec2& p : points) line << editor.toScreen(p);
  painter->drawPolyline(line);
}

void drawRectangle(const SketchEditor& editor, QPainter* painter, Vec2 a, Vec2 b) {
  editor.drawPlaneLine(painter, a, {b.x, a.y});
  editor.drawPlaneLine(painter, {b.x, a.y}, b);
  editor.drawPlaneLine(painter, b, {a.x, b.y});
  editor.drawPlaneLine(painter, {a.x, b.y}, a);
}

void drawEllipse(const SketchEditor& editor, QPainter* painter, const std::vector<Vec2>& clicks, Vec2 g) {
  const Vec2 c1 = clicks.front();
  // The width is not known after one click, so the first half axis is shown with a circle of that
  // radius.
  if (clicks.size() == 1) {
    editor.drawPlaneLine(painter, c1, g);
    editor.drawPlaneArc(painter, c1, (g - c1).length(), 0, kTwoPi);
    return;
  }
  const double b = ellipseMinorRadius(c1, clicks[1], g);
  if (b <= 0) return;
  // A throwaway sketch supplies the tessellation, so that previewing adds nothing to the edited
  // sketch.
  sketch::Sketch preview;
  drawPolyline(editor, painter,
               preview.tessellate(preview.addEllipse(c1, clicks[1], b),
                                  editor.pixelsToModel(kPreviewTolerancePixels)));
}

}  // namespace

void SketchLineTool::paintPreview(QPainter* painter, Vec2 g) {
  if (!clickPoints.empty()) editor_.drawPlaneLine(painter, clickPoints.back(), g);
}

void SketchShapeTool::paintPreview(QPainter* painter, Vec2 g) {
  const size_t clicks = clickPoints.size();
  if (clicks == 0) return;
  const Vec2 c1 = clickPoints.front();
  // Until the second click the cursor stands in for it; afterwards Arc3 and Slot keep showing the
  // line between the two clicks, wherever the cursor goes.
  const Vec2 c2 = clicks > 1 ? clickPoints[1] : g;
  switch (id()) {
    case SketchEditor::Rect:
      drawRectangle(editor_, painter, c1, g);
      break;
    case SketchEditor::RectCenter:
      // The opposite corner is the cursor mirrored at the centre, as in complete: centre (10, 10)
      // and cursor (14, 13) give (6, 7).
      drawRectangle(editor_, painter, c1 * 2 - g, g);
      break;
    case SketchEditor::Circle:
      editor_.drawPlaneArc(painter, c1, (g - c1).length(), 0, kTwoPi);
      break;
    case SketchEditor::Circle3:
      for (const Vec2& p : clickPoints) editor_.drawPlaneLine(painter, p, g);
      break;
    case SketchEditor::Arc3:
    case SketchEditor::Slot:
      editor_.drawPlaneLine(painter, c1, c2);
      break;
    case SketchEditor::ArcCenter:
      if (clicks == 1) {
        editor_.drawPlaneLine(painter, c1, g);
      } else {
        // The second click fixes the radius and the start angle; the cursor gives only the
        // direction of the end, just as arcCentre puts the end on the circle towards the third
        // click.
        const double start = std::atan2(c2.y - c1.y, c2.x - c1.x);
        editor_.drawPlaneArc(painter, c1, (c2 - c1).length(), start, arcSweep(c1, c2, g, start));
      }
      break;
    case SketchEditor::Polygon:
      drawPolyline(editor_, painter, polygonOutline(c1, g, std::max(3, editor_.polygonCorners())));
      break;
    case SketchEditor::Ellipse:
      drawEllipse(editor_, painter, clickPoints, g);
      break;
    default:
      break;
  }
}

void SketchSplineTool::paintPreview(QPainter* painter, Vec2 g) {
  if (clickPoints.empty()) return;
  std::vector<Vec2> through = clickPoints;
  through.push_back(g);
  sketch::Sketch preview;
  drawPolyline(
      editor_, painter,
      preview.tessellate(preview.addSpline(through, false), editor_.pixelsToModel(kPreviewTolerancePixels)));
  for (const Vec2& p : clickPoints) painter->drawEllipse(editor_.toScreen(p), 3, 3);
}

void SketchImageTool::paintPreview(QPainter* painter, Vec2 g) {
  if (!clickPoints.empty()) editor_.drawPlaneLine(painter, clickPoints.front(), g);
}

void SketchTextTool::paintPreview(QPainter* painter, Vec2 g) {
  if (text.isEmpty()) return;
  painter->setPen(QPen(Theme::instance().accent, 1.2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  painter->setBrush(Qt::NoBrush);
  // The outline comes from the function placeText uses, so the preview has the size and place of
  // the curves to come. Each subpath is drawn on its own, since one polyline for all would join
  // separate letters.
  for (const QPolygonF& outline : editor_.textOutline(g).toSubpathPolygons()) {
    QPolygonF onScreen;
    onScreen.reserve(outline.size());
    for (const QPointF& p : outline) onScreen << editor_.toScreen({p.x(), p.y()});
    painter->drawPolyline(onScreen);
  }
}

}  // namespace tvk::app
