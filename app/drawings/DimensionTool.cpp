// The dimension tool: what lies under a click in a view, the click sequence
// of single, chain and baseline dimensioning, and the rule that turns a
// placing point into a dimension's offset, leader or angle position.
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/drawings/DrawingTools.h"
#include "app/drawings/DrawingWindow.h"
#include "app/drawings/SheetCanvas.h"
#include "app/drawings/SheetVectors.h"
#include "app/theme/Theme.h"
#include "sketch/Angles.h"

namespace tvk::app {

namespace {

using drawing::P2;

using namespace sheetvec;

// Foot of the perpendicular from p on the infinite line through a and b.
P2 foot(P2 p, P2 a, P2 b) {
  const P2 d = sub(b, a);
  const double l2 = dot(d, d);
  // Points closer together than about 1e-9 give no direction, so a stands in and the division is
  // avoided. Otherwise, for p (3, 4) and a line from (0, 0) to (10, 0), the factor is 30 / 100 and
  // the foot is (3, 0).
  if (l2 < 1e-18) return a;
  return add(a, mul(dot(sub(p, a), d) / l2, d));
}

// The smallest angle not below `from` that equals `angle` modulo 360.
double raiseTo(double angle, double from) {
  if (angle >= from) return angle;
  // For -90 and a lower bound of 0 the ceiling is 1, which gives 270.
  return angle + 360 * std::ceil((from - angle) / 360);
}

bool straight(const drawing::ViewLine& line) {
  return !line.arc && line.points.size() == 2;
}

// Extends a picked straight edge over the collinear visible segments it
// touches or overlaps; hidden segments never extend it.
void extendCollinear(const std::vector<drawing::ViewLine>& lines, P2& a, P2& b) {
  // The start point and the direction stay fixed while s0 and s1 grow as positions along that
  // direction, so repeated growth does not tilt the edge.
  const P2 p0 = a;
  const double length = norm(sub(b, a));
  if (!(length > 0)) return;
  const P2 u = mul(1 / length, sub(b, a));
  // The tolerance grows with the edge, but is never below 1e-5.
  const double e = length > 1 ? 1e-5 * length : 1e-5;
  double s0 = 0, s1 = length;
  // The segments come in no set order, so one pass may not be enough. With an edge from 0 to 10
  // and a list holding 20-30 before 10-20, the first sweep reaches 20 and the second 30.
  for (int sweep = 0; sweep < 20; ++sweep) {
    bool changed = false;
    for (const drawing::ViewLine& line : lines) {
      if (!straight(line) ||
          (line.lineClass != drawing::LineVisible && line.lineClass != drawing::LineSilhouette))
        continue;
      const P2 q0p = sub(line.points[0], p0), q1p = sub(line.points[1], p0);
      // As u has length 1, the cross products are the distances of both ends from the edge's line.
      if (std::abs(cross(u, q0p)) > e || std::abs(cross(u, q1p)) > e) continue;
      const double q0 = std::min(dot(q0p, u), dot(q1p, u));
      const double q1 = std::max(dot(q0p, u), dot(q1p, u));
      // The segment has to touch the current range and also reach beyond it; without the second
      // condition segments already covered would keep the sweeps going.
      if (q1 >= s0 - e && q0 <= s1 + e && (q0 < s0 - e || q1 > s1 + e)) {
        s0 = std::min(s0, q0);
        s1 = std::max(s1, q1);
        changed = true;
      }
    }
    if (!changed) break;
  }
  a = add(p0, mul(s0, u));
  b = add(p0, mul(s1, u));
}

// Horizontal or vertical where the measured points line up so, aligned by
// the axis rule; else as the cursor M lies beside the box of A and B (sheet).
int linearKind(P2 A, P2 B, const drawing::Dim& dim, bool axisRule, P2 M) {
  // Lined-up points are tested in view coordinates, the cursor in sheet coordinates. For A (0, 0)
  // and B (30, 20), a cursor at (15, 25) gives horizontal, (40, 10) vertical and (15, 10) aligned.
  // Beyond a corner of the box horizontal wins, because y is tested first.
  if (std::abs(dim.a.y - dim.b.y) < 1e-7) return drawing::DimHorizontal;
  if (std::abs(dim.a.x - dim.b.x) < 1e-7) return drawing::DimVertical;
  if (axisRule) return drawing::DimAligned;
  if (M.y < std::min(A.y, B.y) || M.y > std::max(A.y, B.y)) return drawing::DimHorizontal;
  if (M.x < std::min(A.x, B.x) || M.x > std::max(A.x, B.x)) return drawing::DimVertical;
  return drawing::DimAligned;
}

// A preview circle beyond this (sheet mm) would only make the painter clip.
constexpr double kLargestPreview = 1e5;

}  // namespace

void DrawingWindow::resetDimensionChain() {
  clickTool<DimensionTool>().resetChain();
}

DimPick DrawingWindow::pickGeometry(const drawing::View& view, drawing::P2 sheetPoint, double t) {
  // The canvas's hover highlight picks while it paints, where no wait (and no
  // progress dialog) may run: it makes do with what the view shows.
  const bool painting = canvas_ && canvas_->paintingActive();
  const drawing::ViewProjection& g = painting ? layoutGeometry(view) : geometry(view);
  const double s = viewFactor(view);
  // The centre comes from layoutGeometry in both cases, so the mapping to the sheet does not
  // depend on which projection g is.
  const drawing::ViewProjection& box = layoutGeometry(view);
  const P2 centre{(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2};
  const auto sheet = [&](P2 p) { return P2{view.x + s * (p.x - centre.x), view.y + s * (p.y - centre.y)}; };
  const auto distance = [&](P2 p) { return norm(sub(sheet(p), sheetPoint)); };

  DimPick result;
  // Writes the nearest point straight into result. The bound is exclusive, and of equally near
  // points the first one wins.
  const auto snap = [&](const std::vector<P2>& points, double bound) {
    double best = bound;
    for (const P2& p : points) {
      const double d = distance(p);
      if (d < best) {
        best = d;
        result = {DimPick::Point, p, p, 0};
      }
    }
    return result.kind == DimPick::Point;
  };
  // Vertices go before lines: an edge's end within reach is picked as a point even when the click
  // lies exactly on the edge. Midpoints take part only with Ctrl held, and then reach half as far
  // again.
  if (snap(g.vertices, t)) return result;
  if ((QGuiApplication::keyboardModifiers() & Qt::ControlModifier) && snap(g.midpoints, 1.5 * t))
    return result;

  double best = t;
  for (const drawing::ViewLine& line : g.lines) {
    if (line.lineClass != drawing::LineVisible && line.lineClass != drawing::LineHidden &&
        line.lineClass != drawing::LineSilhouette)
      continue;
    double score = line.lineClass == drawing::LineHidden ? 0.6 * t : 0;
    DimPick candidate;
    if (line.arc) {
      // Distance from the click to the full circle, in sheet units; for an arc the test of the
      // angle below decides whether the click faces the part that exists.
      score += std::abs(distance(line.center) - s * line.radius);
      if (line.endAngle - line.startAngle >= 359.999) {
        candidate = {DimPick::Circle, line.center, line.center, line.radius};
      } else {
        const P2 c = sub(fromSheet(view, sheetPoint), line.center);
        const double start = line.startAngle;
        if (!std::isfinite(start) || !std::isfinite(line.endAngle)) continue;
        // End and click angle are both raised above the start, so arcs across 0 degrees work. For
        // an arc from 350 to 20 the end becomes 380: a click at 10 becomes 370 and counts, one at
        // 40 becomes 400 and is passed over.
        const double end = raiseTo(line.endAngle, start);
        const double angle = raiseTo(toDegrees(std::atan2(c.y, c.x)), start);
        if (!(angle <= end + 1e-6)) continue;
        candidate = {DimPick::Arc, line.center, line.center, line.radius};
      }
    } else if (line.points.size() == 2) {
      score += segmentDistance(sheetPoint, sheet(line.points[0]), sheet(line.points[1]));
      candidate = {DimPick::Edge, line.points[0], line.points[1], 0};
    } else {
      // Curves given as longer point lists offer nothing to dimension and are passed over.
      continue;
    }
    if (score < best) {
      best = score;
      result = candidate;
    }
  }
  // Only the winner is extended, so an edge that the projection splits into several segments is
  // measured over its whole run.
  if (result.kind == DimPick::Edge) extendCollinear(g.lines, result.a, result.b);
  return result;
}

std::optional<drawing::Dim> DrawingWindow::dimensionFromPicks(drawing::P2 sheetPoint) {
  return clickTool<DimensionTool>().fromPicks(sheetPoint);
}

// Fills in only the value that depends on the cursor. The kind, the view and the measured points
// must be set before; if the view is not found, the dimension stays as it is.
void DrawingWindow::placeDimension(drawing::Dim& dim, drawing::P2 M) {
  const drawing::View* view = findView(dim.view);
  if (!view) return;
  const P2 A = toSheet(*view, dim.a);
  switch (dim.kind) {
    case drawing::DimHorizontal:
      // Sheet distance from the mean height of the two points to the cursor: with heights 10 and
      // 20 and the cursor at 40 the offset is 25.
      dim.offset = M.y - (A.y + toSheet(*view, dim.b).y) / 2;
      break;
    case drawing::DimVertical:
      dim.offset = M.x - (A.x + toSheet(*view, dim.b).x) / 2;
      break;
    case drawing::DimAligned: {
      const P2 B = toSheet(*view, dim.b);
      double l = norm(sub(B, A));
      if (l <= 1e-9) l = 1;
      // The normal points to the left of the way from A to B, so swapping the points changes the
      // sign of the offset. For coinciding points l was set to 1, which avoids a division by zero.
      const P2 n{-(B.y - A.y) / l, (B.x - A.x) / l};
      dim.offset = dot(sub(M, mul(0.5, add(A, B))), n);
      break;
    }
    case drawing::DimDiameter:
    case drawing::DimRadius:
      dim.leader = toDegrees(std::atan2(M.y - A.y, M.x - A.x));
      // Here a is the centre and b.x the radius in view units. With radius 10, factor 2 and the
      // cursor 26 from the centre the offset is 6; inside the circle it stays at the minimum of 2.
      dim.offset = std::max(2.0, norm(sub(M, A)) - viewFactor(*view) * dim.b.x);
      break;
    case drawing::DimAngle:
      // Stored in view coordinates, unlike the offsets above, which are sheet distances.
      dim.at = fromSheet(*view, M);
      break;
    default:
      break;
  }
}

void DrawingWindow::dimensionTool(drawing::P2 p, double t) {
  clickTool<DimensionTool>().click(p, t);
}

void DimensionTool::resetChain() {
  chainActive = false;
  chainView = 0;
  chainKind = 0;
  chainPoint = {};
  chainLine = 0;
  chainStep = 0;
}

void DimensionTool::reset() {
  dropPending();
  resetChain();
}

// Drops the picks but leaves a running chain alone; place relies on this, as it sets up the chain
// before calling here. The result tells whether there was anything to drop.
bool DimensionTool::dropPending() {
  const bool pending = !dimPicks.empty();
  dimPickView = 0;
  dimPicks.clear();
  dimPlacing = false;
  return pending;
}

QString DimensionTool::prompt() const {
  return window_.dimMode() == 0
             ? QStringLiteral(
                   "Bemaßen: Kante, Kreis, Bogen oder Eckpunkt anklicken (Strg: Kantenmitte) · Esc beendet")
             : QStringLiteral(
                   "Erstes Maß wie gewohnt setzen, danach nur noch Punkte anklicken · Esc beendet");
}

// Builds the dimension from one or two picks without changing the tool. Preview and placing both
// come through here, so what is shown under the cursor is what a click there creates.
std::optional<drawing::Dim> DimensionTool::fromPicks(drawing::P2 sheetPoint) {
  const drawing::View* view = dimPickView ? window_.findView(dimPickView) : nullptr;
  if (!view || dimPicks.empty()) return std::nullopt;
  drawing::Dim dim;
  dim.view = dimPickView;
  bool linear = true;
  bool axisRule = false;
  const DimPick& p = dimPicks[0];
  if (dimPicks.size() == 1) {
    // A single point measures nothing yet; it needs a second pick.
    if (p.kind == DimPick::Point || p.kind == DimPick::None) return std::nullopt;
    if (p.kind == DimPick::Edge) {
      dim.a = p.a;
      dim.b = p.b;
    } else {
      dim.kind = p.kind == DimPick::Circle ? drawing::DimDiameter : drawing::DimRadius;
      dim.a = p.a;
      // The radius travels in b.x, where placeDimension reads it.
      dim.b = {p.r, 0};
      linear = false;
    }
  } else {
    const DimPick& q = dimPicks[1];
    if (p.kind == DimPick::Edge && q.kind == DimPick::Edge) {
      const P2 v = sub(p.b, p.a), w = sub(q.b, q.a);
      // Compares the sine of the angle between the edges with 1e-6, so the lengths do not matter
      // and edges running in opposite directions count as parallel too.
      if (std::abs(cross(v, w)) <= norm(v) * norm(w) * 1e-6) {
        // Parallel edges are measured at right angles, from the middle of the first to the line
        // through the second, even where that foot lies beyond its ends.
        dim.a = mul(0.5, add(p.a, p.b));
        dim.b = foot(dim.a, q.a, q.b);
        axisRule = true;
      } else {
        dim.kind = drawing::DimAngle;
        dim.a = p.a;
        dim.b = p.b;
        dim.c = q.a;
        dim.d = q.b;
        linear = false;
      }
    } else if (p.kind == DimPick::Edge || q.kind == DimPick::Edge) {
      // The order of picking makes no difference: a is the foot on the edge and b the other pick.
      const DimPick& edge = p.kind == DimPick::Edge ? p : q;
      const DimPick& point = p.kind == DimPick::Edge ? q : p;
      dim.a = foot(point.a, edge.a, edge.b);
      dim.b = point.a;
      axisRule = true;
    } else {
      // A circle or arc as the second pick enters by its centre, which is what its a holds.
      dim.a = p.a;
      dim.b = q.a;
    }
  }
  // The order counts: linearKind needs both points, and placeDimension needs the kind chosen here.
  if (linear)
    dim.kind =
        linearKind(window_.toSheet(*view, dim.a), window_.toSheet(*view, dim.b), dim, axisRule, sheetPoint);
  window_.placeDimension(dim, sheetPoint);
  return dim;
}

// A click either places the pending dimension, adds the next member of a chain or becomes a pick,
// tried in that order.
void DimensionTool::click(drawing::P2 p, double t) {
  // A lone edge is placed by a click that finds nothing else to pick.
  bool ready = dimPlacing;
  std::optional<DimPick> pickedHere;
  drawing::View* view = nullptr;
  if (!ready && dimPicks.size() == 1 && dimPicks.front().kind == DimPick::Edge) {
    view = window_.viewAt(p);
    if (view && view->id == dimPickView) {
      pickedHere = window_.pickGeometry(*view, p, t);
      ready = pickedHere->kind == DimPick::None;
    } else {
      // Outside the edge's own view there is nothing to combine it with, so the click can only
      // place its length.
      ready = true;
    }
  }
  if (ready) return place(p);

  if (!view) view = window_.viewAt(p);
  // Both picks must lie in the same view; a click elsewhere is ignored and the first pick stays.
  if (!view || (!dimPicks.empty() && view->id != dimPickView)) return;
  // Reuses the pick made above, so the view is not searched twice for one click.
  const DimPick pick = pickedHere ? *pickedHere : window_.pickGeometry(*view, p, t);
  if (continueChain(*view, pick)) return;
  if (pick.kind == DimPick::None) return;
  addPick(*view, pick);
}

void DimensionTool::place(drawing::P2 p) {
  std::optional<drawing::Dim> dim = fromPicks(p);
  if (!dim) return;
  drawing::Sheet& sheet = window_.currentSheet();
  dim->id = sheet.next++;
  sheet.dims.push_back(*dim);
  // Only horizontal and vertical dimensions can start a chain, because its line is kept as a
  // single sheet coordinate.
  const bool axial = dim->kind == drawing::DimHorizontal || dim->kind == drawing::DimVertical;
  const int mode = window_.dimMode();
  if (mode != 0 && axial) {
    const drawing::View* dimView = window_.findView(dim->view);
    const P2 A = window_.toSheet(*dimView, dim->a), B = window_.toSheet(*dimView, dim->b);
    chainActive = true;
    chainView = dim->view;
    chainKind = dim->kind;
    // Turns the offset back into the absolute position of the dimension line: with heights 10 and
    // 20 and offset 25 it lies at 40.
    chainLine = (dim->kind == drawing::DimHorizontal ? (A.y + B.y) / 2 : (A.x + B.x) / 2) + dim->offset;
    // Mode 1 goes on from the second point, while the other mode measures again from the first.
    chainPoint = mode == 1 ? dim->b : dim->a;
    // The sign keeps further baselines moving away from the object. With a line at 40 and a
    // spacing of 8 the next one lies at 48.
    chainStep = dim->offset >= 0 ? sheet.autoSpacing : -sheet.autoSpacing;
    if (mode == 2) chainLine += chainStep;
  }
  // The picks are used up: the next step is a chain's next point or a new dimension.
  if (chainActive)
    window_.setHint(mode == 1 ? QStringLiteral("Kettenmaß: nächsten Punkt anklicken · Esc beendet")
                              : QStringLiteral("Bezugsmaß: nächsten Punkt anklicken · Esc beendet"));
  else
    window_.setHint(prompt());
  dropPending();
  window_.recordChange(QStringLiteral("Bemaßung"));
}

// Returns true when the click is used up. False lets it go on as an ordinary pick, so an edge
// clicked during a chain starts a new dimension.
bool DimensionTool::continueChain(const drawing::View& view, const DimPick& pick) {
  if (!chainActive || !dimPicks.empty() || pick.kind != DimPick::Point || view.id != chainView) return false;
  drawing::Dim dim;
  dim.view = view.id;
  dim.kind = chainKind;
  dim.a = chainPoint;
  dim.b = pick.a;
  const P2 A = window_.toSheet(view, dim.a), B = window_.toSheet(view, dim.b);
  dim.offset = chainLine - (chainKind == drawing::DimHorizontal ? (A.y + B.y) / 2 : (A.x + B.x) / 2);
  // A repeated or level point would measure zero. The click is swallowed and the chain stays where
  // it was.
  if (dim.measured() < 1e-6) return true;
  drawing::Sheet& sheet = window_.currentSheet();
  dim.id = sheet.next++;
  sheet.dims.push_back(dim);
  // A chain moves its start and keeps its line; baselines keep the start and move the line.
  if (window_.dimMode() == 1)
    chainPoint = pick.a;
  else
    chainLine += chainStep;
  window_.recordChange(QStringLiteral("Bemaßung"));
  return true;
}

void DimensionTool::addPick(const drawing::View& view, const DimPick& pick) {
  dimPickView = view.id;
  dimPicks.push_back(pick);
  if (dimPicks.size() == 1) {
    if (pick.kind == DimPick::Point) {
      window_.setHint(QStringLiteral("Punkt gewählt: zweiten Punkt oder eine Kante wählen"));
    } else if (pick.kind == DimPick::Edge) {
      window_.setHint(QStringLiteral(
          "Kante gewählt: Maß platzieren (Länge) oder zweite Kante/Punkt wählen (Abstand, Winkel)"));
    } else {
      // A circle or arc is complete on its own, so the next click places it; after an edge or a
      // point a second pick is still possible.
      dimPlacing = true;
      window_.setHint(QStringLiteral("Maß platzieren (Durchmesser bzw. Radius)"));
    }
  } else {
    dimPlacing = true;
    window_.setHint(QStringLiteral("Maß platzieren · Esc bricht ab"));
  }
  window_.canvas()->update();
}

void DimensionTool::paintPreview(QPainter& painter, const QTransform& transform, drawing::P2 cursor) {
  const drawing::View* view = dimPickView ? window_.findView(dimPickView) : nullptr;
  if (!view) return;
  const QColor accent = Theme::instance().accent3;
  painter.setPen(QPen(QBrush(accent.darker(105)), 0.6, Qt::SolidLine));
  painter.setBrush(Qt::NoBrush);
  // Radii are stored in view units and need the scale that toSheet applies to points.
  const double factor = window_.currentSheet().scale * view->mul;
  for (const DimPick& pick : dimPicks) {
    const QPointF a = pointF(window_.toSheet(*view, pick.a));
    if (pick.kind == DimPick::Point) {
      painter.drawEllipse(a, 1.2, 1.2);
    } else if (pick.kind == DimPick::Edge) {
      painter.drawLine(a, pointF(window_.toSheet(*view, pick.b)));
    } else {
      const double r = pick.r * factor;
      if (std::isfinite(r) && r < kLargestPreview) painter.drawEllipse(a, r, r);
    }
  }
  // A lone edge already shows its length, although the next click may still add a second pick to
  // it.
  if (dimPlacing || (dimPicks.size() == 1 && dimPicks.front().kind == DimPick::Edge))
    if (const std::optional<drawing::Dim> dim = fromPicks(cursor))
      window_.paintDimension(painter, transform, window_.dimGeometry(*dim), accent.darker(110));
}

}  // namespace tvk::app
