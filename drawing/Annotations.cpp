#include "drawing/Annotations.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

#include "drawing/Gdt.h"
#include "drawing/SheetSink.h"
#include "sketch/Angles.h"

namespace tvk::drawing {

namespace {

constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter;
const QColor kInspectionRed(200, 30, 30);

QPointF qp(P2 p) {
  return {p.x, p.y};
}

QString frameValue(const Note& note) {
  return note.dia ? QStringLiteral("⌀") + note.value : note.value;
}

}  // namespace

double gdtValueWidth(const Note& note, double h) {
  const double H = 2 * h;
  const double c =
      double(frameValue(note).size()) * h * 0.62 + (note.modifier.isEmpty() ? 2.5 : 2.5 + 0.9 * H);
  return std::max(c, H);
}

QRectF gdtFrameRect(const Note& note, double h) {
  const double H = 2 * h;
  return {note.pos.x, note.pos.y - h, H + gdtValueWidth(note, h) + double(note.datums.size()) * H, H};
}

QRectF symbolRect(const Note& note, double h) {
  const P2 P = note.pos;
  switch (note.kind) {
    case NoteGdt:
      return gdtFrameRect(note, h);
    case NoteDatum:
      return {P.x - h, P.y - h, 2 * h, 2 * h};
    case NoteBalloon:
      return {P.x - kBalloonRadius * h, P.y - kBalloonRadius * h, 2 * kBalloonRadius * h,
              2 * kBalloonRadius * h};
    default:
      return {};
  }
}

std::array<P2, 3> gdtLeader(const Note& note, P2 A, double h) {
  const QRectF R = gdtFrameRect(note, h);
  const double H = R.height();
  // The leader leaves the frame on the side facing the anchor; an anchor
  // below or above the frame gets a straight drop from the symbol cell.
  P2 S;
  P2 E;
  if (R.x() > A.x) {
    S = {R.x(), R.y() + H / 2};
    E = {S.x - 4, S.y};
  } else if (A.x > R.x() + R.width()) {
    S = {R.x() + R.width(), R.y() + H / 2};
    E = {S.x + 4, S.y};
  } else {
    S = E = {R.x() + H / 2, R.y() > A.y ? R.y() : R.y() + H};
  }
  return {S, E, A};
}

void drawGdtFrame(SheetSink& sink, const Note& note, P2 A, const Style& style) {
  const double h = style.textHeight;
  const QRectF R = gdtFrameRect(note, h);
  const double H = R.height();
  const double V = gdtValueWidth(note, h);

  const std::array<P2, 3> leader = gdtLeader(note, A, h);
  const P2 S = leader[0];
  const P2 E = leader[1];
  sink.line(qp(S), qp(E), 0.25);
  sink.line(qp(E), qp(A), 0.25);
  const P2 v{A.x - E.x, A.y - E.y};
  const double L = std::hypot(v.x, v.y);
  if (L >= 1e-9) {
    const P2 u{v.x / L, v.y / L};
    const double a = style.arrow;
    const P2 base{A.x - a * u.x, A.y - a * u.y};
    const P2 n{-u.y * a / 6, u.x * a / 6};
    sink.polygon(
        QPolygonF({qp(A), QPointF(base.x + n.x, base.y + n.y), QPointF(base.x - n.x, base.y - n.y)}));
  }

  sink.polyline(QPolygonF({R.bottomLeft(), R.bottomRight(), R.topRight(), R.topLeft(), R.bottomLeft()}),
                0.35);
  sink.line(QPointF(R.x() + H, R.y()), QPointF(R.x() + H, R.y() + H), 0.35);
  for (const std::vector<P2>& stroke :
       gdtSymbolStrokes(unsigned(note.symbol), {R.x() + H / 2, R.y() + H / 2}, H)) {
    QPolygonF points;
    for (const P2& p : stroke) points << qp(p);
    sink.polyline(points, 0.3);
  }
  sink.text(QPointF(R.x() + H + 1.2, R.y() + H / 2), h, frameValue(note), Qt::AlignLeft | Qt::AlignVCenter,
            false, QColor());

  double D = R.x() + H + V;
  if (!note.modifier.isEmpty()) {
    const QPointF M(D - 0.45 * H - 0.8, R.y() + H / 2);
    const bool single = note.modifier.size() == 1;
    if (single) sink.circle(M, 0.62 * h, 0.25);
    sink.text(M, single ? 0.8 * h : 0.75 * h, note.modifier, kCentred, false, QColor());
  }
  for (const QString& datum : note.datums) {
    sink.line(QPointF(D, R.y()), QPointF(D, R.y() + H), 0.35);
    sink.text(QPointF(D + H / 2, R.y() + H / 2), h, datum, kCentred, false, QColor());
    D += H;
  }
}

void drawDatum(SheetSink& sink, const Note& note, P2 A, double h) {
  const P2 P = note.pos;
  const P2 d{P.x - A.x, P.y - A.y};
  const double m = std::hypot(d.x, d.y);
  const P2 u = m > 1e-9 ? P2{d.x / m, d.y / m} : P2{0, 1};
  const P2 w{-u.y * 0.54 * h, u.x * 0.54 * h};
  const P2 apex{A.x + 0.9 * h * u.x, A.y + 0.9 * h * u.y};
  sink.polygon(QPolygonF({QPointF(A.x + w.x, A.y + w.y), QPointF(A.x - w.x, A.y - w.y), qp(apex)}));
  // Where the line from the box centre towards the anchor leaves the box.
  const double s = h / std::max(std::abs(u.x), std::abs(u.y));
  sink.line(qp(apex), QPointF(P.x - s * u.x, P.y - s * u.y), 0.25);
  sink.polyline(QPolygonF({QPointF(P.x - h, P.y - h), QPointF(P.x + h, P.y - h), QPointF(P.x + h, P.y + h),
                           QPointF(P.x - h, P.y + h), QPointF(P.x - h, P.y - h)}),
                0.35);
  sink.text(qp(P), h, note.text, kCentred, false, QColor());
}

void drawBalloon(SheetSink& sink, const Note& note, P2 A, double h) {
  const P2 P = note.pos;
  const double B = kBalloonRadius * h;
  const P2 v{A.x - P.x, A.y - P.y};
  const double L = std::hypot(v.x, v.y);
  if (L > B) sink.line(QPointF(P.x + B * v.x / L, P.y + B * v.y / L), qp(A), 0.25);
  QPolygonF dot;
  for (int k = 0; k < 12; ++k) {
    const double t = toRadians(k * 30);
    dot << QPointF(A.x + 0.55 * std::cos(t), A.y + 0.55 * std::sin(t));
  }
  sink.polygon(dot);
  sink.circle(qp(P), B, 0.35);
  sink.text(qp(P), 1.15 * h, note.text, kCentred, false, QColor());
}

void drawDetailCircle(SheetSink& sink, P2 centre, double r, const QString& letter, double h) {
  sink.circle(qp(centre), r, 0.35);
  sink.text(QPointF(centre.x + (r + 4) * 0.7071067811865476, centre.y + (r + 4) * 0.7071067811865475),
            1.4 * h, letter, kCentred, true, QColor());
}

void drawInspectionNumber(SheetSink& sink, P2 C, int number) {
  const QColor before = sink.colour;
  sink.colour = kInspectionRed;
  QPolygonF ellipse;
  for (int k = 0; k <= 24; ++k) {
    const double t = toRadians(k * 15);
    ellipse << QPointF(C.x + 3 * std::cos(t), C.y + 2.2 * std::sin(t));
  }
  ellipse.back() = ellipse.front();
  sink.polyline(ellipse, 0.25);
  sink.text(qp(C), 2.2, QString::number(number), kCentred, true, kInspectionRed);
  sink.colour = before;
}

P2 inspectionBesideText(P2 textPos, double angleDeg, int characters, double h) {
  const double a = toRadians(angleDeg);
  const double v = characters * h * 0.6 * 0.5 + 3.5;
  return {textPos.x - v * std::cos(a) - 0.55 * h * std::sin(a),
          textPos.y - v * std::sin(a) + 0.55 * h * std::cos(a)};
}

P2 inspectionBesideFrame(P2 framePos, double h) {
  return {framePos.x - 3, framePos.y - h + 2.5};
}

std::vector<P2> inspectionPlacesBesideText(P2 textPos, double angleDeg, int characters, double h) {
  const double a = toRadians(angleDeg);
  const P2 along{std::cos(a), std::sin(a)};
  const P2 across{-along.y, along.x};
  const double v = characters * h * 0.6 * 0.5 + 3.5;
  const auto at = [&](double a1, double a2) {
    return P2{textPos.x + a1 * along.x + a2 * across.x, textPos.y + a1 * along.y + a2 * across.y};
  };
  // Before the text, after it, a little further out on either side, then
  // over and under the text's middle.
  return {at(-v, 0.55 * h),     at(v, 0.55 * h),     at(-v - 4, 0.55 * h), at(v + 4, 0.55 * h),
          at(0, 1.1 * h + 2.7), at(0, -2.7),         at(-v - 8, 0.55 * h), at(v + 8, 0.55 * h),
          at(0, 1.1 * h + 6.5), at(-v, 1.1 * h + 4), at(v, 1.1 * h + 4)};
}

std::vector<P2> inspectionPlacesBesideFrame(const QRectF& frame, double h) {
  const P2 pos{frame.left(), frame.center().y()};
  return {{pos.x - 3, pos.y - h + 2.5},
          {frame.right() + 3.5, pos.y},
          {pos.x + 3, frame.bottom() + 2.7},
          {pos.x + 3, frame.top() - 2.7}};
}

P2 clearInspectionPlace(const std::vector<P2>& places, const std::vector<QRectF>& boxes,
                        const std::vector<std::pair<P2, P2>>& lines, const std::vector<P2>& placed) {
  // The ellipse is 6 × 4.4 mm; half a millimetre kept free around it.
  const auto clear = [&](P2 c) {
    const QRectF ellipse(c.x - 3.5, c.y - 2.7, 7, 5.4);
    for (const QRectF& box : boxes)
      if (ellipse.intersects(box)) return false;
    for (const auto& [from, to] : lines) {
      const QLineF line(qp(from), qp(to));
      if (ellipse.contains(line.p1()) || ellipse.contains(line.p2())) return false;
      const QPointF corners[] = {ellipse.topLeft(), ellipse.topRight(), ellipse.bottomRight(),
                                 ellipse.bottomLeft()};
      for (int i = 0; i < 4; ++i)
        if (line.intersects(QLineF(corners[i], corners[(i + 1) % 4]), nullptr) == QLineF::BoundedIntersection)
          return false;
    }
    for (const P2& other : placed)
      if (std::abs(other.x - c.x) < 7 && std::abs(other.y - c.y) < 5.4) return false;
    return true;
  };
  for (const P2& c : places)
    if (clear(c)) return c;
  return places.empty() ? P2{} : places.front();
}

}  // namespace tvk::drawing
