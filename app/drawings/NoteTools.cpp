// The note tool (a text with a leader) and the surface tool (a surface
// symbol after ISO 1302 on an edge), and the hit test of every note.
#include <QInputDialog>

#include <cmath>

#include "app/drawings/DrawingWindow.h"
#include "app/drawings/SheetCanvas.h"

namespace tvk::app {

using drawing::Note;
using drawing::P2;

namespace {

const QString kEdgePrompt = QStringLiteral("Oberflächenangabe: eine Kante anklicken");

double distance(P2 a, P2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// Where the symbol of a surface on the picked edge stands, seen from the
// click F on it: the foot on the edge and the edge's unit normal (a circle's
// or an arc's outward radius). False for an edge without length.
bool surfaceFrame(const DimPick& pick, P2 F, P2* foot, P2* normal) {
  *foot = F;
  *normal = {0, 1};
  if (pick.kind == DimPick::Edge) {
    const P2 d{pick.b.x - pick.a.x, pick.b.y - pick.a.y};
    const double length2 = d.x * d.x + d.y * d.y;
    // An edge without length has no normal: refuse it rather than store NaN.
    if (!(length2 >= 1e-18) || !std::isfinite(length2)) return false;
    const double t = ((F.x - pick.a.x) * d.x + (F.y - pick.a.y) * d.y) / length2;
    *foot = {pick.a.x + t * d.x, pick.a.y + t * d.y};
    const double length = std::sqrt(length2);
    *normal = {-d.y / length, d.x / length};
  } else {
    const double r = distance(F, pick.a);
    if (r > 1e-9) *normal = {(F.x - pick.a.x) / r, (F.y - pick.a.y) / r};
  }
  return true;
}

}  // namespace

void DrawingWindow::placeTextNote(P2 click, double tolerance) {
  if (notePoints.empty()) {
    notePoints.push_back(click);
    setHint(QStringLiteral("Hinweis: Lage des Textes anklicken"));
    canvas->update();
    return;
  }
  // The anchor comes from the view's final projection: wait for it before
  // the click is taken, so that a cancelled wait drops only this click.
  drawing::View* view = viewAt(notePoints.front());
  if (view) geometry(*view);
  notePoints.push_back(click);
  bool ok = false;
  const QString text = QInputDialog::getText(this, QStringLiteral("Hinweis"), QStringLiteral("Text:"),
                                             QLineEdit::Normal, QString(), &ok)
                           .trimmed();
  const P2 reference = notePoints.front();
  const P2 textPos = notePoints[1];
  notePoints.clear();
  setHint(QStringLiteral("Hinweis: Bezugspunkt anklicken"));
  if (!ok || text.isEmpty()) return;
  drawing::Sheet& sheet = currentSheet();
  Note note;
  note.id = sheet.next++;
  note.kind = drawing::NoteText;
  view = viewAt(reference);
  if (view) {
    note.view = view->id;
    const DimPick pick = pickGeometry(*view, reference, tolerance);
    note.anchor = pick.kind == DimPick::Point ? pick.a : fromSheet(*view, reference);
  } else {
    note.anchor = reference;
  }
  note.pos = textPos;
  note.text = text;
  sheet.notes.push_back(note);
  recordChange(QStringLiteral("Hinweis"));
}

void DrawingWindow::pickSurfaceEdge(P2 click, double tolerance) {
  const drawing::View* view = viewAt(click);
  if (!view) return;
  geometry(*view);
  const DimPick pick = pickGeometry(*view, click, tolerance);
  if (pick.kind >= DimPick::Edge && pick.kind <= DimPick::Arc) {
    surfacePick = pick;
    surfaceView = view->id;
    surfaceClick = fromSheet(*view, click);
    setHint(QStringLiteral(
        "Oberflächenangabe: Seite anklicken, auf der das Symbol stehen soll (außerhalb des Materials)"));
    canvas->update();
  } else {
    setHint(kEdgePrompt);
  }
}

void DrawingWindow::placeSurfaceSymbol(P2 click) {
  const DimPick pick = surfacePick;
  surfacePick = DimPick{};
  const drawing::View* view = findView(surfaceView);
  if (!view) return;
  const P2 S = fromSheet(*view, click);
  P2 foot;
  P2 normal;
  if (!surfaceFrame(pick, surfaceClick, &foot, &normal)) {
    setHint(kEdgePrompt);
    canvas->update();
    return;
  }
  bool ok = false;
  const QStringList roughness{QStringLiteral("Ra 0,4"), QStringLiteral("Ra 0,8"), QStringLiteral("Ra 1,6"),
                              QStringLiteral("Ra 3,2"), QStringLiteral("Ra 6,3"), QStringLiteral("Ra 12,5"),
                              QStringLiteral("Rz 25")};
  const QString text = QInputDialog::getItem(this, QStringLiteral("Oberflächenangabe"),
                                             QStringLiteral("Rauheit (ISO 1302):"), roughness, 3, true, &ok);
  if (!ok) return;
  if ((S.x - foot.x) * normal.x + (S.y - foot.y) * normal.y < 0) normal = {-normal.x, -normal.y};
  const QStringList processes{QStringLiteral("beliebig"), QStringLiteral("materialabtrennend (spanend)"),
                              QStringLiteral("ohne Materialabtrag")};
  const QString process =
      QInputDialog::getItem(this, QStringLiteral("Oberflächenangabe"), QStringLiteral("Fertigungsverfahren:"),
                            processes, 1, false, &ok);
  if (!ok) return;
  drawing::Sheet& sheet = currentSheet();
  Note note;
  note.id = sheet.next++;
  note.view = surfaceView;
  note.kind = drawing::NoteSurface;
  note.anchor = foot;
  note.pos = normal;
  note.text = text;
  note.process = int(processes.indexOf(process));
  sheet.notes.push_back(note);
  setHint(QStringLiteral("Oberflächenangabe: Kante anklicken"));
  recordChange(QStringLiteral("Oberflächenangabe"));
}

void DrawingWindow::surfaceNoteTool(P2 click, double tolerance) {
  if (tool != ToolSurface)
    placeTextNote(click, tolerance);
  else if (surfacePick.kind == DimPick::None)
    pickSurfaceEdge(click, tolerance);
  else
    placeSurfaceSymbol(click);
}

int DrawingWindow::noteAt(P2 point, double tolerance) {
  for (const Note& note : currentSheet().notes) {
    switch (note.kind) {
      case drawing::NoteDatum:
      case drawing::NoteBalloon:
        if (distance(point, note.pos) < tolerance + 5) return note.id;
        break;
      case drawing::NoteGdt:
        if (gdtFrameRect(note)
                .adjusted(-tolerance, -tolerance, tolerance, tolerance)
                .contains(QPointF(point.x, point.y)))
          return note.id;
        break;
      case drawing::NoteText:
      case drawing::NoteSurface: {
        const P2 anchor = noteAnchor(note);
        const P2 spot = note.kind == drawing::NoteText ? note.pos : P2{anchor.x, anchor.y + 4};
        if (distance(point, spot) < 5 + tolerance || distance(point, anchor) < tolerance) return note.id;
        break;
      }
      default:
        break;
    }
  }
  return 0;
}

}  // namespace tvk::app
