#include "drawing/SheetClearance.h"

#include <algorithm>
#include <cmath>

namespace tvk::drawing {

namespace {

using Kind = SheetItem::Kind;

bool boxesNear(const QRectF& a, const QRectF& b, double gap) {
  return a.adjusted(-gap, -gap, gap, gap).intersects(b.normalized().adjusted(-1e-9, -1e-9, 1e-9, 1e-9));
}

bool anyBoxes(const SheetItem& a, const SheetItem& b, double gap) {
  for (const QRectF& p : a.boxes)
    for (const QRectF& q : b.boxes)
      if (boxesNear(p, q, gap)) return true;
  return false;
}

bool linesOnBoxes(const SheetItem& lines, const SheetItem& boxes, double gap) {
  for (const QRectF& box : boxes.boxes)
    for (const QLineF& line : lines.lines)
      if (lineNearBox(line, box, gap)) return true;
  return false;
}

// Boxes of one against boxes and lines of the other, both ways.
bool touch(const SheetItem& a, const SheetItem& b, double gap) {
  return anyBoxes(a, b, gap) || linesOnBoxes(a, b, gap) || linesOnBoxes(b, a, gap);
}

// Two segments on one course: parallel, the one's ends on the other's line,
// and sharing more than a touch of their length.
bool onOneCourse(const QLineF& a, const QLineF& b, double gap) {
  const double la = a.length(), lb = b.length();
  if (la < 1e-9 || lb < 1e-9) return false;
  const double ux = a.dx() / la, uy = a.dy() / la;
  if (std::abs(ux * b.dy() - uy * b.dx()) / lb > 0.02) return false;
  const auto across = [&](QPointF p) { return std::abs(ux * (p.y() - a.y1()) - uy * (p.x() - a.x1())); };
  if (across(b.p1()) > gap || across(b.p2()) > gap) return false;
  const auto along = [&](QPointF p) { return ux * (p.x() - a.x1()) + uy * (p.y() - a.y1()); };
  const double lo = std::min(along(b.p1()), along(b.p2())), hi = std::max(along(b.p1()), along(b.p2()));
  return std::min(hi, la) - std::max(lo, 0.0) > gap;
}

bool railsMeet(const SheetItem& a, const SheetItem& b, double gap) {
  for (const QLineF& p : a.rails)
    for (const QLineF& q : b.rails)
      if (onOneCourse(p, q, gap)) return true;
  return false;
}

bool isText(Kind k) {
  return k == Kind::Caption || k == Kind::DimText || k == Kind::Symbol || k == Kind::Inspection;
}

}  // namespace

bool lineNearBox(const QLineF& line, const QRectF& box, double gap) {
  const QRectF r = box.normalized().adjusted(-gap, -gap, gap, gap);
  // Liang–Barsky: the part of the segment inside the rectangle.
  double t0 = 0, t1 = 1;
  const double dx = line.dx(), dy = line.dy();
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {line.x1() - r.left(), r.right() - line.x1(), line.y1() - r.top(),
                      r.bottom() - line.y1()};
  for (int i = 0; i < 4; ++i) {
    if (std::abs(p[i]) < 1e-12) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

bool itemsClash(const SheetItem& a, const SheetItem& b, double gap) {
  if (a.owner != 0 && a.owner == b.owner && a.kind != Kind::View && b.kind != Kind::View) return false;
  const auto pair = [&](Kind x, Kind y) {
    return (a.kind == x && b.kind == y) || (a.kind == y && b.kind == x);
  };
  const bool sameView = a.view != 0 && a.view == b.view;
  // A view's box holds its own outlines, dimensions' extension lines and
  // the leaders' ends of its symbols; the others keep off it.
  if (a.kind == Kind::View || b.kind == Kind::View) {
    const SheetItem& view = a.kind == Kind::View ? a : b;
    const SheetItem& other = a.kind == Kind::View ? b : a;
    if (other.kind == Kind::View) return anyBoxes(view, other, gap);
    if (sameView || other.kind == Kind::Outline) return false;
    // Only the box of another view's thing counts: a leader may cross.
    return anyBoxes(view, other, gap) || (other.kind == Kind::DimLines && linesOnBoxes(other, view, gap));
  }
  if (pair(Kind::DimLines, Kind::DimLines)) return railsMeet(a, b, gap);
  if (pair(Kind::Outline, Kind::Outline) || pair(Kind::Outline, Kind::DimLines)) return false;
  if (a.kind == Kind::Outline || b.kind == Kind::Outline) {
    const SheetItem& outline = a.kind == Kind::Outline ? a : b;
    const SheetItem& other = a.kind == Kind::Outline ? b : a;
    // A caption of the view stands under it; a symbol's box stands off it.
    if (other.kind == Kind::Caption && sameView) return false;
    return linesOnBoxes(outline, other, gap);
  }
  if (!isText(a.kind) && !isText(b.kind)) return false;
  return touch(a, b, gap);
}

bool itemOutside(const SheetItem& item, const QRectF& area, const QRectF& titleBlock, double gap) {
  for (const QRectF& box : item.boxes)
    if (!area.contains(box) || boxesNear(box, titleBlock, gap)) return true;
  for (const QLineF& line : item.lines)
    if (!area.contains(line.p1()) || !area.contains(line.p2()) || lineNearBox(line, titleBlock, gap))
      return true;
  return false;
}

}  // namespace tvk::drawing
