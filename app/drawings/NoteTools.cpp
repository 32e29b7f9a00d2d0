// The note tool (a text with a leader) and the surface tool (a surface
// symbol after ISO 1302 on an edge), and the hit test of every note.
#include <QInputDialog>
#include <QPainter>

#include <cmath>

#include "app/drawings/DrawingTools.h"
#include "app/drawings/DrawingWindow.h"
#include "app/drawings/SheetCanvas.h"
#include "app/theme/Theme.h"

namespace tvk::app {

using drawing::Note;
using drawing::P2;

namespace {

// Shown again whenever a pick fails, so that the user knows the tool still waits for an edge.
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
  // With an edge from (0,0) to (10,0) and F = (3,2), length2 is 100 and t is 0.3, so the foot is
  // (3,0) and the normal (0,1).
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
    // For circles and arcs pick.a is the centre. A click on the centre itself has no direction, so
    // the normal stays at the default (0,1) instead of dividing by nearly zero.
    const double r = distance(F, pick.a);
    if (r > 1e-9) *normal = {(F.x - pick.a.x) / r, (F.y - pick.a.y) / r};
  }
  return true;
}

}  // namespace

// Every tool other than ToolSurface ends up in the note tool here, so callers must check the tool
// first, as the canvas does before it calls this.
void DrawingWindow::surfaceNoteTool(P2 click, double tolerance) {
  if (tool_ == ToolSurface)
    clickTool<SurfaceTool>().click(click, tolerance);
  else
    clickTool<NoteTool>().click(click, tolerance);
}

QString NoteTool::prompt() const {
  return QStringLiteral("Hinweis: Bezugspunkt anklicken");
}

// Works in two clicks, with the points vector as the only state: empty means the reference point
// is still to come, one entry means the text position is next. Both are kept in sheet coordinates.
void NoteTool::click(P2 click, double tolerance) {
  if (points.empty()) {
    points.push_back(click);
    window_.setHint(QStringLiteral("Hinweis: Lage des Textes anklicken"));
    window_.canvas()->update();
    return;
  }
  // The anchor comes from the view's final projection: wait for it before
  // the click is taken, so that a cancelled wait drops only this click.
  drawing::View* view = window_.viewAt(points.front());
  if (view) window_.geometry(*view);
  points.push_back(click);
  bool ok = false;
  const QString text = QInputDialog::getText(&window_, QStringLiteral("Hinweis"), QStringLiteral("Text:"),
                                             QLineEdit::Normal, QString(), &ok)
                           .trimmed();
  // Both points are copied out before the vector is cleared. It is cleared before the answer is
  // checked, so a cancelled dialog or an empty text also leaves the tool ready for a new reference
  // point.
  const P2 reference = points.front();
  const P2 textPos = points[1];
  points.clear();
  window_.setHint(prompt());
  if (!ok || text.isEmpty()) return;
  drawing::Sheet& sheet = window_.currentSheet();
  Note note;
  note.id = sheet.next++;
  note.kind = drawing::NoteText;
  // The view is looked up again because the dialog ran modally and the earlier pointer may no
  // longer hold.
  view = window_.viewAt(reference);
  if (view) {
    note.view = view->id;
    const DimPick pick = window_.pickGeometry(*view, reference, tolerance);
    // On a view the anchor is stored in view coordinates, so that the leader follows the view.
    // Only a picked point is snapped to; on an edge or a circle the click itself is kept.
    note.anchor = pick.kind == DimPick::Point ? pick.a : window_.fromSheet(*view, reference);
  } else {
    // Outside every view the anchor is a plain sheet point.
    note.anchor = reference;
  }
  // The text position stays in sheet coordinates in both cases.
  note.pos = textPos;
  note.text = text;
  sheet.notes.push_back(note);
  window_.recordChange(QStringLiteral("Hinweis"));
}

void NoteTool::paintPreview(QPainter& painter, const QTransform&, drawing::P2 cursor) {
  if (points.size() != 1) return;
  painter.setPen(QPen(QBrush(Theme::instance().accent3.darker(110)), 0.3, Qt::DashLine));
  painter.setBrush(Qt::NoBrush);
  painter.drawLine(pointF(points.front()), pointF(cursor));
}

QString SurfaceTool::prompt() const {
  return QStringLiteral("Oberflächenangabe: Kante anklicken");
}

// The stored pick is the state of the tool: as long as its kind is None the click chooses the
// edge, afterwards it chooses the side.
void SurfaceTool::click(P2 click, double tolerance) {
  if (pick.kind == DimPick::None)
    pickEdge(click, tolerance);
  else
    placeSymbol(click);
}

void SurfaceTool::pickEdge(P2 click, double tolerance) {
  const drawing::View* at = window_.viewAt(click);
  if (!at) return;
  window_.geometry(*at);
  const DimPick picked = window_.pickGeometry(*at, click, tolerance);
  // This relies on the order of the enum: a kind inserted between Edge and Arc would be accepted
  // here too. With any other result the pick stays None and the next click tries again.
  if (picked.kind >= DimPick::Edge && picked.kind <= DimPick::Arc) {
    pick = picked;
    view = at->id;
    // Kept in view coordinates like the pick itself, because surfaceFrame() combines the two.
    pickPoint = window_.fromSheet(*at, click);
    window_.setHint(QStringLiteral(
        "Oberflächenangabe: Seite anklicken, auf der das Symbol stehen soll (außerhalb des Materials)"));
    window_.canvas()->update();
  } else {
    window_.setHint(kEdgePrompt);
  }
}

void SurfaceTool::placeSymbol(P2 click) {
  // The pick is copied and reset first, so that each early return below leaves the tool waiting
  // for a new edge.
  const DimPick edge = pick;
  pick = DimPick{};
  // Only the id was kept between the clicks; the view may have been removed since.
  const drawing::View* at = window_.findView(view);
  if (!at) return;
  const P2 S = window_.fromSheet(*at, click);
  P2 foot;
  P2 normal;
  if (!surfaceFrame(edge, pickPoint, &foot, &normal)) {
    window_.setHint(kEdgePrompt);
    window_.canvas()->update();
    return;
  }
  bool ok = false;
  // The list is editable, so other values can be typed in; index 3, "Ra 3,2", is preselected.
  const QStringList roughness{QStringLiteral("Ra 0,4"), QStringLiteral("Ra 0,8"), QStringLiteral("Ra 1,6"),
                              QStringLiteral("Ra 3,2"), QStringLiteral("Ra 6,3"), QStringLiteral("Ra 12,5"),
                              QStringLiteral("Rz 25")};
  const QString text = QInputDialog::getItem(&window_, QStringLiteral("Oberflächenangabe"),
                                             QStringLiteral("Rauheit (ISO 1302):"), roughness, 3, true, &ok);
  if (!ok) return;
  // A negative dot product means that the click lies on the other side of the edge, so the normal
  // is turned. With foot (3,0), normal (0,1) and S = (4,-2) it is -2, and the normal becomes
  // (0,-1).
  if ((S.x - foot.x) * normal.x + (S.y - foot.y) * normal.y < 0) normal = {-normal.x, -normal.y};
  const QStringList processes{QStringLiteral("beliebig"), QStringLiteral("materialabtrennend (spanend)"),
                              QStringLiteral("ohne Materialabtrag")};
  const QString process =
      QInputDialog::getItem(&window_, QStringLiteral("Oberflächenangabe"),
                            QStringLiteral("Fertigungsverfahren:"), processes, 1, false, &ok);
  if (!ok) return;
  drawing::Sheet& sheet = window_.currentSheet();
  Note note;
  note.id = sheet.next++;
  note.view = view;
  note.kind = drawing::NoteSurface;
  note.anchor = foot;
  // For a surface note pos holds the unit normal, a direction and not a place. Code that moves or
  // measures notes by pos must treat this kind apart.
  note.pos = normal;
  note.text = text;
  // The index in the list is what gets stored, so the order of the entries must not change. The
  // list is not editable, which keeps the index within 0 to 2.
  note.process = int(processes.indexOf(process));
  sheet.notes.push_back(note);
  window_.setHint(prompt());
  window_.recordChange(QStringLiteral("Oberflächenangabe"));
}

// Returns the id of the first note in list order that is hit, or 0 for none. The point is in sheet
// coordinates, and the tolerance widens each hit area.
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
        // The pos of a surface note is a direction, so its spot is derived from the anchor: an
        // anchor at (50,80) gives (50,84), and with a tolerance of 1 a click less than 6 away from
        // there hits. A click close to the anchor itself counts for both kinds.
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
