/*
 * Measures, outlines and draws the text block of a dimension, and draws arrowheads. dimTextWidth
 * measures with fixed fonts of 100 and 70 pixels and scales the sum to the text height, so it
 * needs no painter; dimTextCorners takes that width and adds the vertical extent. drawDimText
 * instead maps the anchor to device pixels and draws there with fonts of the real pixel size. The
 * routines share no state but repeat the same proportions, such as 0.7 for the small font, so a
 * factor changed in one has to change in the others or layouts keep the wrong area free.
 */
#include "app/drawings/DimensionPaint.h"

#include "sketch/Angles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace tvk::app {

namespace {

// Beyond this a glyph is larger than any sheet and only costs the rasteriser time.
constexpr double kLargestText = 4000;  // device pixels

}  // namespace

QFont sheetFont(double size) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setItalic(false);
  // A size that is not finite becomes 1, and the cap keeps a huge one within int. 12.4 gives 12;
  // 0.3 rounds to 0 and is raised to 1 below, because Qt rejects pixel sizes of 0 or less.
  const double rounded = std::isfinite(size) ? std::round(std::min(size, 1e6)) : 1;
  font.setPixelSize(std::max(1, int(rounded)));
  return font;
}

double dimTextWidth(const drawing::DimText& text, double textHeight) {
  const QFontMetricsF main(sheetFont(100));
  // The sum counts hundredths of the text height, as the main font is 100 pixels: an advance of
  // 250 at height 3.5 gives 8.75 mm.
  double sum = text.limits ? 0 : main.horizontalAdvance(text.main);
  if (text.stacked) {
    const QFontMetricsF small(sheetFont(70));
    // The 15 is the gap that drawDimText leaves as 0.15 of the text height; the two small texts
    // share one column, so the wider one counts.
    sum += (text.limits ? 0 : 15) +
           std::max(small.horizontalAdvance(text.upper), small.horizontalAdvance(text.lower));
  }
  if (text.reference) sum += main.horizontalAdvance(QStringLiteral("()"));
  // The inspection frame reaches 0.4 text heights past the block at either end.
  if (text.inspection) sum += 80;
  return sum / 100 * textHeight;
}

QPolygonF dimTextCorners(drawing::P2 anchor, double angle, const drawing::DimText& text, double textHeight,
                         bool centred) {
  const double a = toRadians(angle);
  const QPointF along(std::cos(a), std::sin(a));
  const QPointF up(-std::sin(a), std::cos(a));
  const QPointF at(anchor.x, anchor.y);
  const double half = dimTextWidth(text, textHeight) / 2;
  double below = centred ? 0.6 * textHeight : 0.2 * textHeight;
  double above = centred ? 0.6 * textHeight : 1.2 * textHeight;
  if (text.stacked) {
    // The upper deviation stands higher than the number, the lower limit of
    // a limits pair lower: the block as drawDimText lays it out.
    const QFontMetricsF main(sheetFont(100));
    const QFontMetricsF small(sheetFont(70));
    // Also in hundredths of the text height, but with y up, so the signs are the reverse of those
    // in drawDimText.
    const double baseline = centred ? (main.descent() - main.ascent()) / 2 : 15 + main.descent();
    const double top = baseline + (text.limits ? 1.05 : 1.1) * small.ascent() + small.ascent();
    const double bottom = baseline - (text.limits ? 0.2 * small.descent() : 0) - small.descent();
    // The stack can only enlarge the box. The 10 is the frame's vertical margin of 0.1 text
    // heights.
    above = std::max(above, (top + (text.inspection ? 10 : 0)) / 100 * textHeight);
    below = std::max(below, -(bottom - (text.inspection ? 10 : 0)) / 100 * textHeight);
  }
  return {at - half * along - below * up, at + half * along - below * up, at + half * along + above * up,
          at - half * along + above * up};
}

void drawArrowHead(QPainter& painter, drawing::P2 tip, drawing::P2 direction, double length) {
  const double n = std::hypot(direction.x, direction.y);
  // The negated test also catches NaN, which a plain "less than" would let through to the
  // division.
  if (!(n >= 1e-12)) return;
  const double ux = direction.x / n;
  const double uy = direction.y / n;
  const QPointF base(tip.x - length * ux, tip.y - length * uy);
  // One sixth of the length to either side of the axis: a head 3 long has a base 1 wide.
  const QPointF side(-uy * length / 6, ux * length / 6);
  const QPolygonF head{QPointF(tip.x, tip.y), base + side, base - side};
  painter.save();
  // A head is always filled, also for a caller that drew lines just before.
  if (painter.brush().style() == Qt::NoBrush) painter.setBrush(painter.pen().color());
  painter.drawPolygon(head);
  painter.restore();
}

void drawDimText(QPainter& painter, const QTransform& sheetToDevice, drawing::P2 anchor, double angle,
                 const drawing::DimText& text, double textHeight, QColor colour, bool centred) {
  // Device pixels per sheet millimetre, taken as the length of the mapped x unit vector, so a
  // rotated transform gives the same value.
  const double k = std::hypot(sheetToDevice.m11(), sheetToDevice.m12());
  const double e = textHeight * k;
  if (!(e >= 1.5) || e > kLargestText) return;
  const QPointF at = sheetToDevice.map(QPointF(anchor.x, anchor.y));
  if (!std::isfinite(at.x()) || !std::isfinite(at.y()) || !std::isfinite(angle)) return;

  const QFont mainFont = sheetFont(e);
  const QFont smallFont = sheetFont(0.7 * e);
  const QFontMetricsF mainMetrics(mainFont, painter.device());
  const QFontMetricsF smallMetrics(smallFont, painter.device());

  const double f = text.limits ? 0 : mainMetrics.horizontalAdvance(text.main);
  const double hs = text.stacked ? std::max(smallMetrics.horizontalAdvance(text.upper),
                                            smallMetrics.horizontalAdvance(text.lower))
                                 : 0;
  const double m = text.reference ? mainMetrics.horizontalAdvance(QStringLiteral("(")) : 0;
  const double u = text.stacked && !text.limits ? 0.15 * e : 0;
  const double W = 2 * m + f + u + hs;

  painter.save();
  // From here on the painter works in device pixels; restore() at the end gives the caller its
  // transform, pen and font back.
  painter.resetTransform();
  painter.translate(at);
  // Negative because the device's y axis points down, where QPainter turns clockwise.
  painter.rotate(-angle);
  const double ascent = mainMetrics.ascent();
  const double descent = mainMetrics.descent();
  const double baseline = centred ? ascent / 2 - descent / 2 : -0.15 * e - descent;

  painter.setPen(QPen(colour));
  painter.setBrush(Qt::NoBrush);
  painter.setFont(mainFont);
  double x = -W / 2;
  if (text.reference) {
    painter.drawText(QPointF(x, baseline), QStringLiteral("("));
    x += m;
  }
  if (!text.limits) {
    painter.drawText(QPointF(x, baseline), text.main);
    x += f + u;
  }
  if (text.stacked) {
    painter.setFont(smallFont);
    if (text.limits) {
      painter.drawText(QPointF(x, baseline - 1.05 * smallMetrics.ascent()), text.upper);
      painter.drawText(QPointF(x, baseline + 0.2 * smallMetrics.descent()), text.lower);
    } else {
      // The upper text's baseline is raised by more than the ascent of the lower one: with a small
      // ascent of 10 it lies 11 higher.
      painter.drawText(QPointF(x, baseline - 1.1 * smallMetrics.ascent()), text.upper);
      painter.drawText(QPointF(x, baseline), text.lower);
    }
    painter.setFont(mainFont);
    x += hs;
  }
  if (text.reference) painter.drawText(QPointF(x, baseline), QStringLiteral(")"));

  if (text.inspection) {
    // Round the whole block: stacked deviations stand above and below the
    // main number, and the frame must not cross them.
    double top = baseline - ascent;
    double bottom = baseline + descent;
    if (text.stacked) {
      const double upper = baseline - (text.limits ? 1.05 : 1.1) * smallMetrics.ascent();
      const double lower = text.limits ? baseline + 0.2 * smallMetrics.descent() : baseline;
      top = std::min(top, upper - smallMetrics.ascent());
      bottom = std::max(bottom, lower + smallMetrics.descent());
    }
    top -= 0.1 * e;
    bottom += 0.1 * e;
    const double H = bottom - top;
    // Half of the shorter side rounds the ends of the frame fully.
    const double r = std::min(H, W + 0.8 * e) / 2;
    painter.setPen(QPen(QBrush(colour), std::max(1.0, 0.25 * k)));
    painter.drawRoundedRect(QRectF(-W / 2 - 0.4 * e, top, W + 0.8 * e, H), r, r);
  }
  painter.restore();
}

}  // namespace tvk::app
