// The click tools that place details, breakouts, GD&T frames, datums and
// balloons, and the editing of annotations on a double click.
#include <QInputDialog>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/drawings/DrawingTools.h"
#include "app/drawings/DrawingWindow.h"
#include "app/drawings/SheetCanvas.h"
#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "model/Document.h"

namespace tvk::app {

using drawing::Note;
using drawing::P2;
using drawing::View;

namespace {

// The letters of datums and details, in the order they are handed out.
const QString kDatumLetters = QStringLiteral("ABCDEFGHJKLMNPRSTUVWXYZ");
// Details are lettered from Z down to R and datums from A up, so the suggested letters meet only
// on a sheet with many of them.
const QString kDetailLetters = QStringLiteral("ZYXWVUTSR");

// Must stay in ascending order: freePlace() tries the scales from the front and stops at the first
// one that fits without overlap.
const double kDetailScales[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50};

// The title serves both as the caption of the edit dialog and as the label of the recorded change.
// Text notes take the default.
QString noteTitle(int kind) {
  switch (kind) {
    case drawing::NoteGdt:
      return QStringLiteral("Form-/Lagetoleranz");
    case drawing::NoteDatum:
      return QStringLiteral("Bezug");
    case drawing::NoteBalloon:
      return QStringLiteral("Positionsnummer");
    case drawing::NoteSurface:
      return QStringLiteral("Oberflächenangabe");
    default:
      return QStringLiteral("Hinweis");
  }
}

// The point of the picked geometry nearest to f (view coordinates).
P2 snapTo(const DimPick& pick, P2 f) {
  // What pick.a means depends on the kind: the point itself, the start of an edge, or the centre
  // of a circle or an arc.
  switch (pick.kind) {
    case DimPick::Point:
      return pick.a;
    case DimPick::Edge: {
      const P2 d{pick.b.x - pick.a.x, pick.b.y - pick.a.y};
      const double length2 = d.x * d.x + d.y * d.y;
      // Written as a negation so that NaN is caught as well as zero; the start then stands for the
      // whole edge.
      if (!(length2 > 0)) return pick.a;
      // The clamp keeps the anchor on the edge even if the click lies past its end: for the edge
      // (0,0) to (10,0) and f = (13,2) the raw 1.3 becomes 1, which gives (10,0).
      const double t = std::clamp(((f.x - pick.a.x) * d.x + (f.y - pick.a.y) * d.y) / length2, 0.0, 1.0);
      return {pick.a.x + t * d.x, pick.a.y + t * d.y};
    }
    case DimPick::Circle:
    case DimPick::Arc: {
      const double r = std::hypot(f.x - pick.a.x, f.y - pick.a.y);
      // From the centre no direction leads to the circle, so the click is kept as it is.
      if (!(r > 1e-9)) return f;
      // Moves f along its ray from the centre to the radius: centre (0,0), pick.r = 5 and f =
      // (6,8) give r = 10 and the point (3,4).
      return {pick.a.x + pick.r * (f.x - pick.a.x) / r, pick.a.y + pick.r * (f.y - pick.a.y) / r};
    }
    default:
      return f;
  }
}

// An upright rectangle on the sheet; overlap() needs x0 <= x1 and y0 <= y1.
struct Box {
  double x0, y0, x1, y1;
};

// The shared area of two boxes, exactly 0 when they are apart or only touch. For (0,0,4,4) and
// (3,2,6,6) the common part is 1 wide and 2 high, so the result is 2.
double overlap(const Box& a, const Box& b) {
  const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
  const double h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
  return w > 0 && h > 0 ? w * h : 0;
}

// Only a suggestion for the dialog, where the user can overwrite it. Once all letters are taken it
// falls back to A.
QString firstFreeDatum(const drawing::Sheet& sheet) {
  QStringList used;
  for (const Note& note : sheet.notes)
    if (note.kind == drawing::NoteDatum) used << note.text;
  for (const QChar letter : kDatumLetters)
    if (!used.contains(QString(letter))) return QString(letter);
  return QStringLiteral("A");
}

// One more than the highest number in use, so gaps are not filled: balloons "1", "4" and "A" give
// 5. Texts that are no whole number are skipped, and a sheet without balloons starts at 1.
QString nextBalloonNumber(const drawing::Sheet& sheet) {
  int next = 1;
  for (const Note& note : sheet.notes) {
    if (note.kind != drawing::NoteBalloon) continue;
    bool ok = false;
    const int number = note.text.toInt(&ok);
    // Far from INT_MAX, so that the next number cannot overflow.
    if (ok && number < 1000000000) next = std::max(next, number + 1);
  }
  return QString::number(next);
}

// The first letter no view of the sheet has yet; none when all are used.
QString freeDetailLetter(const drawing::Sheet& sheet) {
  for (const QChar letter : kDetailLetters) {
    const bool used = std::any_of(sheet.views.begin(), sheet.views.end(),
                                  [&](const View& v) { return v.letter == QString(letter); });
    if (!used) return QString(letter);
  }
  return {};
}

// The dashed line of a placement tool's preview.
void setPreviewPen(QPainter& painter) {
  painter.setPen(
      QPen(QBrush(Theme::instance().accent3.darker(110)), 0.35, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
  painter.setBrush(Qt::NoBrush);
}

}  // namespace

// The range check relies on the placement tools lying together in the enum, from ToolDetail to
// ToolBalloon. Without an active tool the click is dropped.
void DrawingWindow::placeAnnotation(P2 click, double tolerance) {
  if (tool_ >= ToolDetail && tool_ <= ToolBalloon)
    if (DrawingTool* active = activeTool()) active->click(click, tolerance);
}

// The result tells the caller whether a first click was really waiting or there was nothing to
// drop.
bool PlacementTool::dropPending() {
  const bool pending = !points.empty();
  points.clear();
  return pending;
}

QString BreakoutTool::prompt() const {
  return QStringLiteral("Ausbruch: erste Ecke des Bereichs in einer Ansicht anklicken");
}

// The first click chooses the view and a corner, the second the opposite corner. A first click
// inside an existing breakout removes that breakout instead of starting a new one.
void BreakoutTool::click(P2 click, double) {
  if (points.empty()) {
    View* view = window_.viewAt(click);
    if (!view || view->isDetail() || view->type == drawing::ViewIso) {
      window_.setHint(QStringLiteral("Ausbruch: in eine Normalansicht klicken"));
      return;
    }
    if (view->hasBreakout) {
      window_.geometry(*view);
      const P2 p = window_.fromSheet(*view, click);
      const double* b = view->breakout;
      // The corners are stored in the order they were clicked, so either one may be the smaller;
      // min and max sort them for each axis.
      if (p.x >= std::min(b[0], b[2]) && p.x <= std::max(b[0], b[2]) && p.y >= std::min(b[1], b[3]) &&
          p.y <= std::max(b[1], b[3])) {
        view->hasBreakout = false;
        window_.setTool(DrawingWindow::ToolSelect);
        window_.recordChange(QStringLiteral("Ausbruch entfernen"));
        return;
      }
    }
    points.push_back(click);
    // The id is kept rather than the pointer, since the views may change before the second click.
    placeView = view->id;
    window_.setHint(QStringLiteral("Ausbruch: gegenüberliegende Ecke anklicken"));
    return;
  }
  View* view = window_.findView(placeView);
  if (view) window_.geometry(*view);
  const P2 first = points.front();
  points.clear();
  // Corners less than 1 sheet unit apart in either direction make no usable area: (10,10) and
  // (10.5,40) are dropped. The points are already cleared, so the next click is a first corner
  // again.
  if (!view || std::abs(click.x - first.x) < 1 || std::abs(click.y - first.y) < 1) return;
  const P2 a = window_.fromSheet(*view, first);
  const P2 b = window_.fromSheet(*view, click);
  view->hasBreakout = true;
  // A view shows either a full section or a breakout, so setting the one here switches the other
  // off.
  view->section = false;
  // Stored in view coordinates, so the area stays on the same geometry when the view is moved on
  // the sheet.
  view->breakout[0] = a.x;
  view->breakout[1] = a.y;
  view->breakout[2] = b.x;
  view->breakout[3] = b.y;
  window_.setTool(DrawingWindow::ToolSelect);
  window_.recordChange(QStringLiteral("Ausbruch"));
}

void BreakoutTool::paintPreview(QPainter& painter, const QTransform&, P2 cursor) {
  if (points.size() != 1) return;
  setPreviewPen(painter);
  // The cursor may lie on any side of the first corner; normalized() turns a negative width or
  // height round.
  painter.drawRect(QRectF(pointF(points.front()), pointF(cursor)).normalized());
}

QString DetailTool::prompt() const {
  return QStringLiteral("Einzelheit: Mitte des Ausschnitts in einer Ansicht anklicken");
}

// Looks for a place and a scale for a detail of radius r whose parent is drawn at scale k. For
// each scale it slides the detail's square over a grid and adds up the overlap with the views and
// the title block; the least overlap wins. The result is the centre on the sheet, and the scale
// goes out through the pointer.
P2 DetailTool::freePlace(const drawing::Sheet& sheet, double k, double r, double* scale) {
  std::vector<double> scales;
  // A detail is drawn at least twice as large as its parent: k = 0.5 leaves 1, 2, 5 and up. The
  // 1e-12 keeps an exact double that rounding would otherwise shut out. Above k = 25 the table has
  // nothing left, and 2 * k is used as it is.
  for (double v : kDetailScales)
    if (v >= 2 * k - 1e-12) scales.push_back(v);
  if (scales.empty()) scales.push_back(2 * k);

  const auto [W, H] = drawing::sheetSize(sheet);
  double titleHeight = 45;
  // A parts list makes the blocked corner higher by 7 for each row and one more: 4 rows give 45 +
  // 35 = 80.
  if (sheet.bom) titleHeight += double(window_.controller()->document().bomRows().size() + 1) * 7;
  std::vector<Box> obstacles{{W - 190, 10, W - 10, 10 + titleHeight}};
  for (const View& view : sheet.views) {
    const drawing::ViewProjection& g = window_.layoutGeometry(view);
    const double s = sheet.scale * view.mul;
    // Half the drawn width on the sheet plus a margin of 6; the box is centred on the position of
    // the view.
    const double hx = s * (g.max.x - g.min.x) / 2 + 6;
    const double hy = s * (g.max.y - g.min.y) / 2 + 6;
    obstacles.push_back({view.x - hx, view.y - hy, view.x + hx, view.y + hy});
  }

  // These values stand if the square is too large for the paper at every scale, because then the
  // loops below never run.
  P2 best{W - 60, H - 60};
  double bestScale = scales.front();
  double bestCost = 1e18;
  for (double v : scales) {
    // Half the side of the square: the radius as drawn at this scale, plus 9 of space around it.
    const double e = r * v + 9;
    // The grid is coarse (5 mm) and bounded by the paper, so even an A0
    // sheet is scanned quickly.
    for (double y = H - 14 - e; y >= e + 12; y -= 5) {
      // The scan starts at the upper right and goes left, then down. Starting values and limits
      // include e, so the whole square stays on the paper.
      for (double x = W - 14 - e; x >= e + 24; x -= 5) {
        const Box square{x - e, y - e, x + e, y + e};
        double cost = 0;
        for (const Box& o : obstacles) cost += overlap(square, o);
        // Only a real improvement replaces the best place, so among equal ones the first found
        // stays: the smaller scale, then the higher row, then the place further right.
        if (cost < bestCost - 1e-9) {
          bestCost = cost;
          best = {x, y};
          bestScale = v;
        }
      }
    }
    // Nothing beats a place without overlap, so larger scales are not tried. The exact comparison
    // works because overlap() returns a plain 0 for boxes that are apart.
    if (bestCost == 0) break;
  }
  *scale = bestScale;
  return best;
}

// The first click sets the centre of the cut-out and its view, the second the radius. Details of
// details are refused, which deleteSelection() relies on when it removes a view together with its
// details.
void DetailTool::click(P2 click, double) {
  drawing::Sheet& sheet = window_.currentSheet();
  if (points.empty()) {
    const View* view = window_.viewAt(click);
    if (!view || view->isDetail()) {
      window_.setHint(QStringLiteral("Einzelheit: in eine Ansicht klicken"));
      return;
    }
    points.push_back(click);
    placeView = view->id;
    window_.setHint(QStringLiteral("Einzelheit: Radius des Ausschnitts anklicken"));
    return;
  }
  const View* parent = window_.findView(placeView);
  if (parent) window_.geometry(*parent);
  const P2 centre = points.front();
  points.clear();
  if (!parent) return;
  const double k = sheet.scale * parent->mul;
  // Divides the sheet distance by the drawing scale to get view units: 10 on the sheet at k = 0.5
  // is a radius of 20.
  const double r = std::hypot(click.x - centre.x, click.y - centre.y) / k;
  // Two clicks on the same spot give a radius of 0 and create nothing; the tool then waits for a
  // new centre.
  if (!(r > 0) || !std::isfinite(r)) return;

  View detail;
  detail.type = parent->type;
  detail.hidden = parent->hidden;
  detail.center = true;
  detail.section = parent->section;
  detail.explode = parent->explode;
  detail.detailOf = parent->id;
  detail.detailC = window_.fromSheet(*parent, centre);
  detail.detailR = r;
  detail.letter = freeDetailLetter(sheet);
  double bestScale = 0;
  // Must run before the new view is added, or the detail would count as an obstacle to itself.
  const P2 best = freePlace(sheet, k, r, &bestScale);
  // The factor applies on top of the sheet scale: a wanted scale of 2 on a sheet at 0.5 gives 4.
  detail.mul = bestScale / sheet.scale;
  detail.x = best.x;
  detail.y = best.y;
  detail.id = sheet.next++;
  // Adding to the list can move its elements, so parent must not be used after this line.
  sheet.views.push_back(detail);
  window_.selectedView() = detail.id;
  window_.setTool(DrawingWindow::ToolSelect);
  window_.recordChange(QStringLiteral("Einzelheit ") + detail.letter);
}

void DetailTool::paintPreview(QPainter& painter, const QTransform&, P2 cursor) {
  if (points.size() != 1) return;
  setPreviewPen(painter);
  const P2 f = points.front();
  const double r = std::hypot(cursor.x - f.x, cursor.y - f.y);
  painter.drawEllipse(pointF(f), r, r);
}

// The common course of the two-click tools. The derived tool supplies placePrompt(), id() and
// fill(), which sets the kind and the content; anchor, position, id and recording are handled
// here.
void MarkerTool::click(P2 click, double tolerance) {
  if (points.empty()) {
    points.push_back(click);
    const View* view = window_.viewAt(click);
    // 0 stands for no view; the anchor then is a sheet point.
    placeView = view ? view->id : 0;
    window_.setHint(placePrompt());
    return;
  }

  const View* view = placeView ? window_.findView(placeView) : nullptr;
  // The anchor is taken from the final projection; a cancelled wait leaves
  // the first click pending.
  if (view) window_.geometry(*view);
  const P2 reference = points.front();
  // Cleared before fill(), so a cancelled dialog ends this placement and the next click starts a
  // new one.
  points.clear();

  Note note;
  note.view = view ? view->id : 0;
  note.anchor =
      view ? snapTo(window_.pickGeometry(*view, reference, tolerance), window_.fromSheet(*view, reference))
           : reference;
  note.pos = click;
  // Until here nothing has touched the sheet: a refused note uses up no id and records no change.
  if (!fill(note)) return;
  // Re-read after the modal prompt.
  drawing::Sheet& target = window_.currentSheet();
  note.id = target.next++;
  target.notes.push_back(note);
  window_.recordChange(noteTitle(note.kind));
  // Selects the same tool again, so that several marks can be placed one after the other.
  window_.setTool(id());
}

void MarkerTool::paintPreview(QPainter& painter, const QTransform&, P2 cursor) {
  if (points.size() != 1) return;
  setPreviewPen(painter);
  painter.drawLine(pointF(points.front()), pointF(cursor));
}

QString GdtTool::prompt() const {
  return QStringLiteral("Form-/Lagetoleranz: Kante oder Punkt anklicken, auf den sich die Toleranz bezieht");
}

QString GdtTool::placePrompt() const {
  return QStringLiteral("Form-/Lagetoleranz: Lage des Toleranzrahmens anklicken");
}

// Puts defaults into the note, which the dialog then edits in place. After a cancel the tool is
// selected afresh.
bool GdtTool::fill(Note& note) {
  note.kind = drawing::NoteGdt;
  note.symbol = 1;
  note.value = QStringLiteral("0,05");
  if (window_.gdtDialog(note)) return true;
  window_.setTool(kId);
  return false;
}

QString DatumTool::prompt() const {
  return QStringLiteral("Bezug: Kante anklicken, die Bezugselement wird");
}

QString DatumTool::placePrompt() const {
  return QStringLiteral("Bezug: Lage des Bezugsbuchstabens anklicken");
}

bool DatumTool::fill(Note& note) {
  note.kind = drawing::NoteDatum;
  bool ok = false;
  const QString text =
      QInputDialog::getText(&window_, QStringLiteral("Bezug"), QStringLiteral("Bezugsbuchstabe:"),
                            QLineEdit::Normal, firstFreeDatum(window_.currentSheet()), &ok)
          .trimmed();
  if (!ok || text.isEmpty()) return false;
  // Upper case keeps the entry comparable with the capital letters firstFreeDatum() looks for.
  note.text = text.toUpper();
  return true;
}

QString BalloonTool::prompt() const {
  return QStringLiteral("Positionsnummer: Punkt auf dem Teil anklicken, dann Lage der Nummer");
}

QString BalloonTool::placePrompt() const {
  return QStringLiteral("Positionsnummer: Lage der Nummer anklicken");
}

bool BalloonTool::fill(Note& note) {
  note.kind = drawing::NoteBalloon;
  bool ok = false;
  const QString text =
      QInputDialog::getText(&window_, QStringLiteral("Positionsnummer"), QStringLiteral("Pos.:"),
                            QLineEdit::Normal, nextBalloonNumber(window_.currentSheet()), &ok)
          .trimmed();
  if (!ok || text.isEmpty()) return false;
  // Any text is accepted; one that is no number is simply passed over by nextBalloonNumber().
  note.text = text;
  return true;
}

void DrawingWindow::editAnnotation(int noteId) {
  drawing::Sheet& sheet = currentSheet();
  const auto it = std::find_if(sheet.notes.begin(), sheet.notes.end(),
                               [noteId](const Note& n) { return n.id == noteId; });
  if (it == sheet.notes.end()) return;
  // Taken before a dialog opens, because the iterator is not used once one has run.
  const QString title = noteTitle(it->kind);
  if (it->kind == drawing::NoteGdt) {
    // The dialog works on a copy, so a cancel leaves the note on the sheet as it was.
    Note edited = *it;
    if (!gdtDialog(edited)) return;
    // The dialog ran modally: find the note again rather than trust the iterator.
    for (Note& note : currentSheet().notes)
      if (note.id == noteId) {
        note = edited;
        break;
      }
    recordChange(title + QStringLiteral(" bearbeiten"));
    return;
  }
  bool ok = false;
  const QString text =
      QInputDialog::getText(this, title, QStringLiteral("Text:"), QLineEdit::Normal, it->text, &ok).trimmed();
  // An empty entry counts as a cancel and does not blank the note.
  if (!ok || text.isEmpty()) return;
  // Looked up by id again, for the dialog was modal here too. Only the text changes; the process
  // of a surface note stays.
  for (Note& note : currentSheet().notes)
    if (note.id == noteId) {
      note.text = text;
      break;
    }
  recordChange(title + QStringLiteral(" bearbeiten"));
}

}  // namespace tvk::app
