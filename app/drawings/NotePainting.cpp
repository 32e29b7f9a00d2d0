// Notes with their leaders and surface symbols after ISO 1302, painted in
// sheet millimetres.
#include <QPainter>

#include <cmath>

#include "app/drawings/DimensionPaint.h"
#include "app/drawings/DrawingWindow.h"
#include "app/theme/FixedColours.h"
#include "sketch/Angles.h"

namespace tvk::app {

using drawing::Note;
using drawing::P2;

namespace {

QPointF qp(P2 p) {
  return {p.x, p.y};
}

}  // namespace

// Paints text notes and surface symbols; other kinds of note are skipped here. The selection
// colour appears on screen alone, so other output is in ink.
void DrawingWindow::paintNotes(QPainter& painter, const QTransform& sheetToDevice, bool onScreen) {
  const drawing::Sheet& sheet = currentSheet();
  const double h = sheet.style.textHeight;
  const double b = 1.4 * h;
  // The legs of the surface symbol lean 30° from the upright: a leg b high reaches b * t sideways.
  const double t = std::tan(toRadians(30));
  for (const Note& note : sheet.notes) {
    if (note.kind != drawing::NoteText && note.kind != drawing::NoteSurface) continue;
    const QColor colour = onScreen && note.id == selectedNote_ ? Paper::selected : Paper::ink;
    painter.setPen(QPen(QBrush(colour), 0.25, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(QBrush(colour, Qt::SolidPattern));
    const P2 A = noteAnchor(note);
    drawing::DimText text;
    text.main = note.text;
    const double w = dimTextWidth(text, h);

    if (note.kind == drawing::NoteText) {
      const P2 P = note.pos;
      // The shelf under the text points away from the anchor and is 2 mm longer than the text.
      // With the anchor at x = 10, the note at 30 and a width of 12 it ends at 44, and the text is
      // centred at 37.
      const double end = A.x <= P.x ? P.x + w + 2 : P.x - w - 2;
      painter.drawLine(qp(A), qp(P));
      painter.drawLine(qp(P), QPointF(end, P.y));
      drawArrowHead(painter, A, {A.x - P.x, A.y - P.y}, sheet.style.arrow);
      drawDimText(painter, sheetToDevice, {(P.x + end) / 2, P.y + 0.8}, 0, text, h, colour, false);
      continue;
    }

    const P2 n = note.pos;
    P2 M = A;
    if (std::hypot(n.x, n.y) >= 1e-9 && n.y < 0.7) {
      // The symbol would stand sideways or upside down on the edge: it goes
      // on a reference line at the end of a leader instead.
      const P2 O{A.x + 2.2 * b * n.x, A.y + 2.2 * b * n.y};
      painter.drawLine(qp(A), qp(O));
      drawArrowHead(painter, A, {A.x - O.x, A.y - O.y}, sheet.style.arrow);
      painter.setBrush(Qt::NoBrush);
      // The reference line runs to the side the normal points to; an upright one counts as right.
      const double u = n.x >= -1e-9 ? 1 : -1;
      painter.drawLine(qp(O), QPointF(O.x + u * (1.6 * b + w + 2), O.y));
      M = {O.x + 0.9 * b * u, O.y};
    }
    painter.setBrush(Qt::NoBrush);
    // From the tip M the short leg rises b to the left and the long one 2b to the right. A text
    // height of 3.5 gives b = 4.9, so the long leg ends about 5.7 across and 9.8 up, where the
    // line under the text begins.
    const QPointF shortEnd(M.x - b * t, M.y + b);
    const QPointF R(M.x + 2 * b * t, M.y + 2 * b);
    painter.drawLine(shortEnd, qp(M));
    painter.drawLine(qp(M), R);
    if (note.process == drawing::SurfaceRemoval) painter.drawLine(shortEnd, QPointF(M.x + b * t, M.y + b));
    if (note.process == drawing::SurfaceNoRemoval)
      painter.drawEllipse(QPointF(M.x + 0.5 * b * t, M.y + 0.62 * b), 0.3 * b, 0.3 * b);
    painter.drawLine(R, QPointF(R.x() + w + 1, R.y()));
    drawDimText(painter, sheetToDevice, {R.x() + w / 2 + 0.5, R.y() + 0.8}, 0, text, h, colour, false);
  }
}

}  // namespace tvk::app
