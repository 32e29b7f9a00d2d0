// A dimension record turned into lines, arrowheads and text on the sheet,
// rebuilt from the record on every paint and hit test so that it follows its
// view wherever that is moved or scaled.
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "app/drawings/DimensionPaint.h"
#include "app/drawings/DrawingWindow.h"
#include "app/drawings/SheetVectors.h"
#include "sketch/Angles.h"

namespace tvk::app {

namespace {

using drawing::P2;

using namespace sheetvec;

bool finite(P2 p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

// Nothing of a dimension that a file placed at infinity is drawn or hit.
bool finiteGeometry(const DimGeometry& g) {
  // One coordinate that is NaN or infinite rejects the whole dimension, since a part of it would
  // mislead more than none.
  for (const DimGeometry::Segment& s : g.lines)
    if (!finite(s.from) || !finite(s.to)) return false;
  for (const DimGeometry::Arrow& a : g.arrows)
    if (!finite(a.tip) || !finite(a.direction)) return false;
  for (const auto* polylines : {&g.arcs, &g.pitchCircles})
    for (const QPolygonF& polyline : *polylines)
      for (const QPointF& p : polyline)
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) return false;
  return finite(g.textPos) && std::isfinite(g.textAngle);
}

// A gap of 1 mm at the object and an overshoot of 2 mm beyond the dimension line.
void extensionLine(DimGeometry& g, P2 object, P2 end) {
  const double l = norm(sub(end, object));
  // Where the object lies on the dimension line there is no direction to draw in, and dividing by
  // l would fail.
  if (l < 1e-9) return;
  const P2 u = mul(1 / l, sub(end, object));
  // For an object at (0, 0) and an end at (0, 10) the line runs from (0, 1) to (0, 12).
  g.lines.push_back({add(object, u), add(end, mul(2, u)), true});
}

// A and B are sheet points, o is the offset of the dimension line, w the text width, r the arrow
// length and shift the text's move along the line. The kind only decides where the ends D1 and D2
// lie; all that follows works from these two.
void linear(DimGeometry& g, int kind, P2 A, P2 B, double o, double w, double r, double shift) {
  P2 D1, D2;
  if (kind == drawing::DimHorizontal) {
    // The offset counts from halfway between the points: heights 0 and 10 with an offset of 20 put
    // the line at 25.
    const double y0 = (A.y + B.y) / 2 + o;
    D1 = {A.x, y0};
    D2 = {B.x, y0};
  } else if (kind == drawing::DimVertical) {
    const double x0 = (A.x + B.x) / 2 + o;
    D1 = {x0, A.y};
    D2 = {x0, B.y};
  } else {
    double l = norm(sub(B, A));
    // Points that coincide give n = (0, 0), so D1 and D2 coincide too and the length check below
    // rejects the dimension.
    if (l <= 1e-9) l = 1;
    const P2 n{-(B.y - A.y) / l, (B.x - A.x) / l};
    D1 = add(A, mul(o, n));
    D2 = add(B, mul(o, n));
  }
  extensionLine(g, A, D1);
  extensionLine(g, B, D2);
  const double L = norm(sub(D2, D1));
  // Written as a negation so that NaN fails as well. A horizontal dimension between points
  // straight above each other also ends here.
  if (!(L >= 1e-9)) {
    g.valid = false;
    return;
  }
  const P2 u = mul(1 / L, sub(D2, D1));
  // Texts read from the left or from below.
  double a = toDegrees(std::atan2(u.y, u.x));
  // Turns the text by half a circle when it would stand on its head: 135 becomes 315 and then -45,
  // -90 becomes 90. The small margins keep rounding from flipping a vertical text.
  if (a < -89.999 || a > 90.001) a += 180;
  if (a > 180) a -= 360;
  g.textAngle = a;
  const double theta = toRadians(a);
  // The reading direction. It is opposite to u when the angle was turned, so the text is placed
  // along t and the arrows along u.
  const P2 t{std::cos(theta), std::sin(theta)};
  const P2 up{-std::sin(theta), std::cos(theta)};

  // How far the drawn line reaches before and past the middle, along t.
  double low = -L / 2, high = L / 2;
  // Too short for both arrows inside: they move outside and point at each other, on a line drawn
  // longer by r + 3 at both ends. With r = 3 this holds below 7.5 mm; a length of 6 gives low = -9
  // and high = 9.
  if (L < 2 * r + 1.5) {
    low -= r + 3;
    high += r + 3;
    g.lines.push_back({sub(D1, mul(r + 3, u)), add(D2, mul(r + 3, u))});
    g.arrows.push_back({D1, u});
    g.arrows.push_back({D2, mul(-1, u)});
  } else {
    g.lines.push_back({D1, D2});
    g.arrows.push_back({D1, mul(-1, u)});
    g.arrows.push_back({D2, u});
  }
  // The text goes in the middle if it fits between the arrows, with r = 3 and w = 10 from 18 mm
  // on. Otherwise it stands past the end that comes last in reading direction, on a line of its
  // own 17 mm long.
  if (L >= 2 * r + w + 2) {
    g.textPos = add(mul(0.5, add(D1, D2)), mul(0.8, up));
  } else {
    const P2 E = dot(sub(D2, D1), t) >= 0 ? D2 : D1;
    g.lines.push_back({E, add(E, mul(r + 3 + w + 1, t))});
    g.textPos = add(add(E, mul(r + 3 + w / 2, t)), mul(0.8, up));
    high = std::max(high, L / 2 + r + 3 + w + 1);
  }
  if (shift == 0) return;
  // A text moved along its line keeps standing on it: the line runs on
  // under it, 1 mm past its end.
  g.textPos = add(g.textPos, mul(shift, t));
  const P2 middle = mul(0.5, add(D1, D2));
  // The text's place along t, measured from the middle like low and high. With L = 40, w = 10 and
  // a shift of 30, c is 30 and the line is continued from 20 to 36.
  const double c = dot(sub(g.textPos, middle), t);
  if (c + w / 2 + 1 > high)
    g.lines.push_back({add(middle, mul(high, t)), add(middle, mul(c + w / 2 + 1, t))});
  if (c - w / 2 - 1 < low) g.lines.push_back({add(middle, mul(low, t)), add(middle, mul(c - w / 2 - 1, t))});
}

void diameterOrRadius(DimGeometry& g, const drawing::Dim& dim, P2 C, double R, double w) {
  if (dim.pitch) {
    QPolygonF circle;
    // 97 points, the last on top of the first, so that the polyline closes.
    for (int i = 0; i <= 96; ++i) {
      const double phi = i * 2 * std::numbers::pi / 96;
      circle << QPointF(C.x + R * std::cos(phi), C.y + R * std::sin(phi));
    }
    g.pitchCircles.push_back(circle);
  }
  const double lambda = toRadians(dim.leader);
  const P2 v{std::cos(lambda), std::sin(lambda)};
  // R is already in sheet mm. The offset counts from the circle's edge along the leader, so the
  // bend Q keeps its distance from the edge when the view's scale changes.
  const P2 Q = add(C, mul(R + dim.offset, v));
  const P2 P = add(C, mul(R, v));
  if (dim.kind == drawing::DimDiameter) {
    const P2 far = sub(C, mul(R, v));
    g.lines.push_back({far, Q});
    g.arrows.push_back({P, mul(-1, v)});
    g.arrows.push_back({far, v});
  } else {
    g.lines.push_back({C, Q});
    g.arrows.push_back({P, v});
  }
  // The shoulder runs to the side the leader leans to. It is 2 mm longer than the text, which is
  // centred on it and so has 1 mm free at both ends.
  const double s = v.x >= 0 ? 1 : -1;
  const P2 end{Q.x + s * (w + 2), Q.y};
  g.lines.push_back({Q, end});
  g.textPos = {(Q.x + end.x) / 2, Q.y + 0.8};
  g.textAngle = 0;
}

// Legs and the point `at` are view points; the sheet mapping only scales and
// moves them, so directions carry over unchanged.
void angle(DimGeometry& g, const drawing::Dim& dim, const std::function<P2(P2)>& sheet, double w, double h) {
  P2 V, g1, g2;
  if (!dim.angleLegs(&V, &g1, &g2)) {
    g.valid = false;
    return;
  }
  const P2 Vs = sheet(V);
  // The arc passes through the placed point but keeps a radius of at least 3 mm, so it does not
  // collapse when that point lies on the vertex.
  const double rho = std::max(3.0, norm(sub(Vs, sheet(dim.at))));
  const double a1 = std::atan2(g1.y, g1.x);
  const double a2 = std::atan2(g2.y, g2.x);
  // Takes the short way round: from 170° to -170° the difference of -340° becomes 20°, not nearly
  // a full circle.
  const double sweep = std::remainder(a2 - a1, 2 * std::numbers::pi);
  QPolygonF arc;
  for (int i = 0; i <= 48; ++i) {
    const double phi = a1 + i * sweep / 48;
    arc << QPointF(Vs.x + rho * std::cos(phi), Vs.y + rho * std::sin(phi));
  }
  g.arcs.push_back(arc);
  const double s = sweep >= 0 ? 1 : -1;
  // The arrows lie along the arc's tangents and point away from its middle; s swaps them when the
  // arc runs clockwise.
  g.arrows.push_back({{arc.first().x(), arc.first().y()}, {s * std::sin(a1), -s * std::cos(a1)}});
  g.arrows.push_back({{arc.last().x(), arc.last().y()}, {-s * std::sin(a2), s * std::cos(a2)}});

  // Where the arc lies beyond a leg's drawn edge, the leg is extended to it.
  const auto extend = [&](P2 first, P2 second, double alpha) {
    const P2 dir{std::cos(alpha), std::sin(alpha)};
    // Distances along the leg from the vertex, not below 0. If the edge ends at 5 and 20 and the
    // arc has a radius of 30, the extension runs from 21 to 32.
    const double f0 = std::max(0.0, dot(sub(sheet(first), Vs), dir));
    const double f = std::max(f0, dot(sub(sheet(second), Vs), dir));
    if (rho > f + 0.5) g.lines.push_back({add(Vs, mul(f + 1, dir)), add(Vs, mul(rho + 2, dir))});
  };
  extend(dim.a, dim.b, a1);
  extend(dim.c, dim.d, a2);

  const double mu = a1 + sweep / 2;
  // The text sits outside the arc on the bisector. Beside the vertex its width reaches towards the
  // arc, so it moves out further: with h = 3.5, w = 10 and rho = 20 it is 25.65 mm away at 0° and
  // 23.15 mm at 90°.
  g.textPos = add(Vs, mul(0.9 * h + rho + 0.25 * w * std::abs(std::cos(mu)), {std::cos(mu), std::sin(mu)}));
  g.textAngle = 0;
  g.textCentred = true;
}

}  // namespace

DimGeometry DrawingWindow::dimGeometry(const drawing::Dim& dim) {
  DimGeometry g;
  const drawing::View* view = findView(dim.view);
  // A dimension can outlive its view, and a file can hold an unknown kind. The range check relies
  // on the order of the enum values, so a new kind needs a look here.
  if (!view || dim.kind < drawing::DimHorizontal || dim.kind > drawing::DimAngle) return g;
  const drawing::Style& style = currentSheet().style;
  g.text = drawing::dimensionText(dim, style);
  const double w = dimTextWidth(g.text, style.textHeight);
  const double h = style.textHeight;
  const double r = style.arrow;
  g.valid = true;
  const drawing::View copy = *view;
  const auto sheet = [&](P2 p) { return toSheet(copy, p); };
  switch (dim.kind) {
    case drawing::DimHorizontal:
    case drawing::DimVertical:
    case drawing::DimAligned:
      linear(g, dim.kind, sheet(dim.a), sheet(dim.b), dim.offset, w, r, dim.textShift);
      break;
    case drawing::DimDiameter:
    case drawing::DimRadius:
      // For these kinds b is not a point: b.x is the radius in view units, which the view's factor
      // turns into sheet mm.
      diameterOrRadius(g, dim, sheet(dim.a), viewFactor(copy) * dim.b.x, w);
      break;
    default:
      angle(g, dim, sheet, w, h);
      break;
  }
  // Checked last, so that whatever the branches computed is covered before anything is painted or
  // hit.
  if (g.valid && !finiteGeometry(g)) g.valid = false;
  return g;
}

// Points go to the painter as sheet coordinates, so it must already be set up in sheet mm.
// sheetToDevice serves only the text.
void DrawingWindow::paintDimension(QPainter& painter, const QTransform& sheetToDevice,
                                   const DimGeometry& geometry, QColor colour) {
  if (!geometry.valid) return;
  const drawing::Style& style = currentSheet().style;
  painter.save();
  QPen pen(QBrush(colour), 0.25, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  for (const DimGeometry::Segment& s : geometry.lines)
    painter.drawLine(QPointF(s.from.x, s.from.y), QPointF(s.to.x, s.to.y));
  for (const QPolygonF& arc : geometry.arcs) painter.drawPolyline(arc);
  if (!geometry.pitchCircles.empty()) {
    // Dash and gap lengths count in pen widths: 12, 2, 1, 2 mm.
    QPen dashed = pen;
    dashed.setDashPattern({48, 8, 4, 8});
    painter.setPen(dashed);
    for (const QPolygonF& circle : geometry.pitchCircles) painter.drawPolyline(circle);
    // Back to the solid pen, or the arrowheads would get a dashed outline.
    painter.setPen(pen);
  }
  painter.setBrush(QBrush(colour, Qt::SolidPattern));
  for (const DimGeometry::Arrow& a : geometry.arrows) drawArrowHead(painter, a.tip, a.direction, style.arrow);
  drawDimText(painter, sheetToDevice, geometry.textPos, geometry.textAngle, geometry.text, style.textHeight,
              colour, geometry.textCentred);
  painter.restore();
}

int DrawingWindow::dimensionAt(drawing::P2 sheetPoint, double tolerance) {
  double best = tolerance;
  int found = 0;
  const double height = currentSheet().style.textHeight;
  // A copy: the geometry may start projections, which must not touch the list walked.
  const std::vector<drawing::Dim> dims = currentSheet().dims;
  for (const drawing::Dim& dim : dims) {
    const DimGeometry g = dimGeometry(dim);
    if (!g.valid) continue;
    // The text counts as a disc half its width in radius. Inside it the distance is negative: 2 mm
    // from the centre of a 10 mm text gives -3, which beats a line hit exactly.
    double d = norm(sub(sheetPoint, g.textPos)) - dimTextWidth(g.text, height) / 2;
    for (const DimGeometry::Segment& s : g.lines) d = std::min(d, segmentDistance(sheetPoint, s.from, s.to));
    // Only the angle arcs are tested, piece by piece. Pitch circles are left out, so a click on
    // one does not pick the dimension.
    for (const QPolygonF& arc : g.arcs)
      for (qsizetype i = 1; i < arc.size(); ++i)
        d = std::min(d,
                     segmentDistance(sheetPoint, {arc[i - 1].x(), arc[i - 1].y()}, {arc[i].x(), arc[i].y()}));
    // Strictly smaller, so the first of two equally near dimensions wins, and one exactly at the
    // tolerance is not hit.
    if (d < best) {
      best = d;
      found = dim.id;
    }
  }
  return found;
}

}  // namespace tvk::app
