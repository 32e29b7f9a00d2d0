// Painting the current sheet: the title block and the parts list through a
// sink, paper, frame and views with the painter.
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QSettings>

#include <cmath>
#include <set>

#include "app/drawings/DimensionPaint.h"
#include "app/drawings/DrawingTools.h"
#include "app/drawings/DrawingWindow.h"
#include "app/shell/DocumentController.h"
#include "app/theme/FixedColours.h"
#include "app/theme/Theme.h"
#include "drawing/DimensionCheck.h"
#include "drawing/TitleBlock.h"
#include "model/Document.h"

namespace tvk::app {

void DrawingWindow::drawTitleBlock(SheetSink& sink) {
  const QString logoPath = QSettings().value(QStringLiteral("titleBlock/logo")).toString();
  const drawing::Sheet& sheet = currentSheet();
  // The parts list stands where the caption would: the caption goes on top.
  drawing::drawTitleBlock(sink, sheet, sheetIndex_ + 1, int(controller_->document().drawings.size()),
                          drawing::titleBlockLogo(logoPath), titleCorner().bottom());
}

QString logoProblem(const QString& path) {
  QString problem;
  if (path.isEmpty() || !drawing::titleBlockLogo(path, &problem).isNull()) return {};
  return QStringLiteral("Firmenlogo „%1“ %2 – das Schriftfeld bleibt ohne Logo")
      .arg(QFileInfo(path).fileName(), problem);
}

QString viewName(const drawing::View& view) {
  if (!view.label.isEmpty()) return view.label;
  if (view.isDetail()) return QStringLiteral("Einzelheit %1").arg(view.letter);
  if (view.section) return QStringLiteral("Schnitt A–A");
  const QString type = drawing::viewTypeName(view.type);
  return type.isEmpty() ? QStringLiteral("Ansicht %1").arg(view.id) : type;
}

QStringList DrawingWindow::sheetDrawingProblems() {
  QStringList problems;
  int orphans = 0;
  for (const drawing::Dim& dim : currentSheet().dims)
    if (!findView(dim.view)) ++orphans;
  if (orphans == 1)
    problems << QStringLiteral("Ein Maß gehört zu keiner Ansicht mehr und wird nicht gezeigt");
  else if (orphans > 1)
    problems
        << QStringLiteral("%1 Maße gehören zu keiner Ansicht mehr und werden nicht gezeigt").arg(orphans);
  QStringList outdated;
  // A copy: the texts may start projections.
  const std::vector<drawing::Dim> dims = currentSheet().dims;
  for (const drawing::Dim& dim : dims)
    if (dimOutdated(dim)) outdated << QStringLiteral("„%1“").arg(dimGeometry(dim).text.singleLine());
  if (outdated.size() == 1)
    problems << QStringLiteral(
                    "Ein Maß passt nicht mehr zum Modell (orange: %1) – neu setzen oder „Auto-Maße“")
                    .arg(outdated.front());
  else if (outdated.size() > 1)
    problems << QStringLiteral(
                    "%1 Maße passen nicht mehr zum Modell (orange: %2) – neu setzen oder „Auto-Maße“")
                    .arg(outdated.size())
                    .arg(outdated.join(QStringLiteral(", ")));
  // One sentence for all of them, so that the hint line shows it whole; with
  // the views what else lies over the edge, which a user would not look for
  // beside a view he moves.
  QStringList outside;
  for (const QString& view : viewsOutsideDrawingArea()) outside << QStringLiteral("„%1“").arg(view);
  const QStringList beside = outside.isEmpty() ? QStringList() : itemsOverTheEdge();
  const QString also =
      beside.isEmpty() ? QString() : QStringLiteral(", ebenso %1").arg(beside.join(QStringLiteral(", ")));
  if (outside.size() == 1)
    problems << QStringLiteral(
                    "Ansicht %1 passt nicht in den Zeichnungsbereich (ragt über Rahmen, "
                    "Schriftfeld oder Stückliste)%2 – Maßstab verkleinern oder Ansicht verschieben")
                    .arg(outside.front(), also);
  else if (outside.size() > 1)
    problems << QStringLiteral(
                    "Ansichten %1 passen nicht in den Zeichnungsbereich (ragen über Rahmen, "
                    "Schriftfeld oder Stückliste)%2 – Maßstab verkleinern oder Ansichten verschieben")
                    .arg(outside.join(QStringLiteral(", ")), also);
  return problems;
}

QString DrawingWindow::sheetProblems() {
  QStringList problems = sheetDrawingProblems();
  // What the layout could not keep clear, whole: a user finds each on the
  // sheet by its name. After the problems above, which ask for a change that
  // moves things anyway, it would only push them out of the line.
  const QStringList crowded = problems.isEmpty() ? crowdedItems() : QStringList();
  if (!crowded.isEmpty())
    problems << QStringLiteral("Nicht frei platziert: %1 – verschieben oder anderen Maßstab wählen")
                    .arg(crowded.join(QStringLiteral(", ")));
  const QString logo = logoProblem(QSettings().value(QStringLiteral("titleBlock/logo")).toString());
  if (!logo.isEmpty()) problems << logo;
  return problems.join(QStringLiteral("; "));
}

void DrawingWindow::reportSheetProblems() {
  const QString problems = sheetProblems();
  if (!problems.isEmpty() && problems != reportedProblems_)
    setHint(problems);
  else if (problems.isEmpty() && !reportedProblems_.isEmpty() && hintLabel_->text() == reportedProblems_)
    // Problems mended: the line names none that are gone.
    showPrompt();
  reportedProblems_ = problems;
}

QStringList DrawingWindow::exportWarnings(bool allSheets) {
  QStringList warnings;
  const int remembered = sheetIndex_;
  const int count = int(controller_->document().drawings.size());
  for (int i = allSheets ? 0 : sheetIndex_; i < (allSheets ? count : sheetIndex_ + 1); ++i) {
    sheetIndex_ = i;
    if (currentSheet().views.empty() && count > 1) continue;
    for (const QString& problem : sheetDrawingProblems())
      warnings << (count > 1 ? QStringLiteral("Blatt %1: %2").arg(i + 1).arg(problem) : problem);
  }
  sheetIndex_ = remembered;
  const QString logo = logoProblem(QSettings().value(QStringLiteral("titleBlock/logo")).toString());
  if (!logo.isEmpty()) warnings << logo;
  return warnings;
}

bool DrawingWindow::dimOutdated(const drawing::Dim& dim) {
  const drawing::View* view = findView(dim.view);
  if (!view) return false;
  // Only the exact projection can tell: a preview is coarse by design.
  const drawing::ViewProjection& g = layoutGeometry(*view);
  return isFinal(*view) && drawing::dimensionOutdated(dim, g);
}

std::vector<QString> DrawingWindow::viewsOutsideDrawingArea() {
  const drawing::Sheet& sheet = currentSheet();
  const auto [w, h] = drawing::sheetSize(sheet);
  // Half a line width of slack: a view touching the frame still fits.
  const QRectF frame(QPointF(20 - 0.5, 10 - 0.5), QPointF(w - 10 + 0.5, h - 10 + 0.5));
  const QRectF titleBlock = titleCorner();
  std::vector<QString> outside;
  // A copy: the projections may run events.
  const std::vector<drawing::View> views = sheet.views;
  for (const drawing::View& view : views) {
    const drawing::ViewProjection& g = layoutGeometry(view);
    if (g.lines.empty() || !isFinal(view)) continue;
    const double f = viewFactor(view);
    const double halfW = view.isDetail() ? view.detailR * f : (g.max.x - g.min.x) * f / 2;
    const double halfH = view.isDetail() ? view.detailR * f : (g.max.y - g.min.y) * f / 2;
    const QRectF box(QPointF(view.x - halfW, view.y - halfH), QPointF(view.x + halfW, view.y + halfH));
    // Touching the title block's outline is no overlap.
    const QRectF core = box.adjusted(0.5, 0.5, -0.5, -0.5);
    // Its caption belongs to it: a caption over the frame is cut off with it.
    const auto caption = viewCaption(view, g, f);
    const bool captionInside =
        !caption || (frame.contains(caption->box()) && !caption->box().intersects(titleBlock));
    if (frame.contains(box) && !core.intersects(titleBlock) && captionInside) continue;
    outside.push_back(viewName(view));
  }
  return outside;
}

void DrawingWindow::drawPartsList(SheetSink& sink) {
  std::vector<drawing::PartsListRow> rows;
  for (const model::BomRow& row : controller_->document().bomRows())
    rows.push_back({row.position, row.name, row.material, row.file, row.quantity});
  drawing::drawPartsList(sink, drawing::sheetSize(currentSheet()).first, rows);
}

namespace {

// Beyond these the sheet's values are absurd (a file may say anything): a
// view so large or small draws nothing rather than overflowing the painter.
constexpr double kLargestFactor = 1e6;
// A sheet is at most about a metre wide: a view reaching beyond 100 m would
// only make the painter dash and clip lines of millions of pixels.
constexpr double kLargestCoordinate = 1e5;
constexpr double kLargestText = 4000;  // device pixels

bool finitePoint(drawing::P2 p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::abs(p.x) < kLargestCoordinate &&
         std::abs(p.y) < kLargestCoordinate;
}

QPointF qp(drawing::P2 p) {
  return {p.x, p.y};
}

double lineWidth(int lineClass, bool a4) {
  switch (lineClass) {
    case drawing::LineVisible:
    case drawing::LineSilhouette:
      return a4 ? 0.35 : 0.5;
    case drawing::LineHatch:
      return a4 ? 0.13 : 0.18;
    default:
      return a4 ? 0.18 : 0.25;
  }
}

// Qt measures dash patterns in pen widths; the drawing's are millimetres.
QVector<qreal> dashes(std::initializer_list<double> millimetres, double width) {
  QVector<qreal> pattern;
  for (double mm : millimetres) pattern << mm / width;
  return pattern;
}

}  // namespace

void drawSheetText(QPainter* painter, const QTransform& transform, QPointF at, double height,
                   const QString& text, int alignment, const QColor& colour) {
  const double px = std::hypot(transform.m11(), transform.m12()) * height;
  if (!(px >= 1.5) || px > kLargestText) return;
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setWeight(QFont::Normal);
  drawing::drawUprightText(painter, transform.map(at), px, font, text, alignment, colour);
}

void DrawingWindow::paintSheet(QPainter* painter, const QTransform& transform, bool onScreen) {
  drawing::Sheet& sheet = currentSheet();
  const auto [W, H] = drawing::sheetSize(sheet);
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setTransform(transform);

  painter->setPen(Qt::NoPen);
  painter->setBrush(QBrush(Paper::sheet, Qt::SolidPattern));
  painter->drawRect(QRectF(0, 0, W, H));

  painter->setPen(QPen(QBrush(Paper::ink), 0.7, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(QRectF(20, 10, W - 30, H - 20));
  painter->setPen(QPen(QBrush(Paper::ink), 0.7, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  painter->drawLine(QPointF(W / 2, 5), QPointF(W / 2, 10));
  painter->drawLine(QPointF(W / 2, H - 10), QPointF(W / 2, H - 5));
  painter->drawLine(QPointF(15, H / 2), QPointF(20, H / 2));
  painter->drawLine(QPointF(W - 10, H / 2), QPointF(W - 5, H / 2));

  std::unique_ptr<SheetSink> sink = makePainterSink(painter, transform);
  drawTitleBlock(*sink);
  if (sheet.bom) drawPartsList(*sink);
  painter->setTransform(transform);

  const bool a4 = sheet.format == QLatin1String("A4");
  // Views not drawn (an empty projection, absurd values from a file) take
  // their dimensions along.
  std::set<int> undrawn;
  for (const drawing::View& view : sheet.views) {
    const double f = sheet.scale * view.mul;
    if (!std::isfinite(f) || !(f > 0) || f > kLargestFactor || !finitePoint({view.x, view.y})) {
      undrawn.insert(view.id);
      continue;
    }
    const drawing::ViewProjection& g = layoutGeometry(view);
    if (g.lines.empty() || !((g.max.x - g.min.x) * f < kLargestCoordinate) ||
        !((g.max.y - g.min.y) * f < kLargestCoordinate)) {
      undrawn.insert(view.id);
      continue;
    }
    paintViewLines(painter, view, g, a4, onScreen && view.id == selectedView_);
    paintCallouts(painter, transform, view, g);
    paintViewLabel(painter, transform, view, g, f);
  }

  for (const drawing::Dim& dim : sheet.dims) {
    if (undrawn.count(dim.view)) continue;
    // Every output shows a dimension that no longer measures its view in the
    // warning colour: no sheet may pass off an old size as the model's.
    const QColor colour = onScreen && dim.id == selectedDim_ ? Paper::selected
                          : dimOutdated(dim)                 ? Paper::outdated
                                                             : Paper::ink;
    paintDimension(*painter, transform, dimGeometry(dim), colour);
  }
  paintNotes(*painter, transform, onScreen);
  drawAnnotations(*sink, onScreen);
  painter->setTransform(transform);

  if (onScreen) paintPreviews(painter, transform);
  painter->resetTransform();
}

void DrawingWindow::paintViewLines(QPainter* painter, const drawing::View& view,
                                   const drawing::ViewProjection& g, bool a4, bool selected) {
  for (const drawing::ViewLine& line : g.lines) {
    if (line.lineClass == drawing::LineCentre && !view.center) continue;
    const double width = lineWidth(line.lineClass, a4);
    QColor colour = line.lineClass == drawing::LineHidden ? Paper::hiddenInk : Paper::ink;
    if (selected) colour = Paper::selected;
    QPen pen(QBrush(colour, Qt::SolidPattern), width, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
    if (line.lineClass == drawing::LineCentre) pen.setDashPattern(dashes({12, 2, 1, 2}, width));
    if (line.lineClass == drawing::LineHidden) pen.setDashPattern(dashes({3, 1.5}, width));
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    QPolygonF points;
    points.reserve(qsizetype(line.points.size()));
    for (const drawing::P2& p : line.points) points << qp(toSheet(view, p));
    painter->drawPolyline(points);
  }
}

bool DrawingWindow::calloutLeader(const drawing::View& view, const drawing::ViewProjection& g,
                                  const drawing::Callout& c, drawing::P2* k, drawing::P2* e, drawing::P2* f) {
  const double length = std::hypot(c.direction.x, c.direction.y);
  if (!(length >= 1e-9)) return false;
  *k = toSheet(view, c.anchor);
  const drawing::P2 u{c.direction.x / length, c.direction.y / length};
  *e = leaderEnd(view, g, *k, u);
  // The text's estimated width, the same on every output.
  const double w = double(c.text.size()) * 3.5 * 0.62 + 2;
  *f = {u.x >= 0 ? e->x + w : e->x - w, e->y};
  return true;
}

void DrawingWindow::paintCallouts(QPainter* painter, const QTransform& transform, const drawing::View& view,
                                  const drawing::ViewProjection& g) {
  for (const drawing::Callout& c : g.callouts) {
    drawing::P2 k, e, f;
    if (!calloutLeader(view, g, c, &k, &e, &f)) continue;
    painter->setPen(QPen(QBrush(Paper::ink), 0.25, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(QBrush(Paper::ink, Qt::SolidPattern));
    painter->drawLine(qp(k), qp(e));
    painter->drawLine(qp(e), qp(f));
    const double shaft = std::hypot(k.x - e.x, k.y - e.y);
    if (shaft >= 1e-12) {
      const drawing::P2 b{(k.x - e.x) / shaft, (k.y - e.y) / shaft};
      const drawing::P2 n{-b.y * 2.5 / 6, b.x * 2.5 / 6};
      const drawing::P2 base{k.x - 2.5 * b.x, k.y - 2.5 * b.y};
      painter->drawPolygon(
          QPolygonF({qp(k), QPointF(base.x + n.x, base.y + n.y), QPointF(base.x - n.x, base.y - n.y)}));
    }
    drawSheetText(painter, transform, QPointF((e.x + f.x) / 2, (e.y + f.y) / 2 + 0.8), 3.5, c.text,
                  Qt::AlignHCenter | Qt::AlignBottom, Paper::ink);
  }
}

std::optional<DrawingWindow::Caption> DrawingWindow::viewCaption(const drawing::View& view,
                                                                 const drawing::ViewProjection& g,
                                                                 double factor) {
  const double half = (g.max.y - g.min.y) * factor / 2;
  if (view.isDetail())
    return Caption{QStringLiteral("%1 (%2)").arg(view.letter, drawing::scaleText(factor)),
                   QPointF(view.x, view.y + half + 3), 5, Qt::AlignHCenter | Qt::AlignBottom};
  if (view.type != drawing::ViewIso && view.label.isEmpty() && !view.section) return std::nullopt;
  const QString text = !view.label.isEmpty() ? view.label
                       : view.section        ? QStringLiteral("Schnitt A–A")
                                             : drawing::viewTypeName(view.type);
  // Below the view, and below the view's own dimensions and inspection
  // numbers where they stand under it: a caption on top of a size hides both.
  const double bottom = view.y - half;
  const double reach = double(text.size()) * 2.5 * 0.62 / 2 + 1;
  double y = bottom - 4;
  // A copy: the dimensions' geometry may start projections.
  const std::vector<drawing::Dim> dims = currentSheet().dims;
  for (const drawing::Dim& dim : dims) {
    if (dim.view != view.id) continue;
    // In sheet millimetres (y up) a rectangle's top() is its lowest y.
    const QRectF box = dimBounds(dim);
    const bool under = box.bottom() < bottom + 0.5;
    if (box.isNull() || !under || box.left() > view.x + reach || box.right() < view.x - reach) continue;
    y = std::min(y, box.top() - 1.5);
  }
  return Caption{text, QPointF(view.x, y), 2.5, Qt::AlignHCenter | Qt::AlignTop};
}

QRectF DrawingWindow::Caption::box() const {
  drawing::DimText line;
  line.main = text;
  const double width = dimTextWidth(line, height);
  // y up: a caption aligned at its top hangs below the point.
  const double low = (alignment & Qt::AlignTop) ? at.y() - height * 1.2 : at.y();
  return QRectF(at.x() - width / 2, low, width, height * 1.2);
}

void DrawingWindow::paintViewLabel(QPainter* painter, const QTransform& transform, const drawing::View& view,
                                   const drawing::ViewProjection& g, double factor) {
  if (const auto caption = viewCaption(view, g, factor))
    drawSheetText(painter, transform, caption->at, caption->height, caption->text, caption->alignment,
                  view.isDetail() ? Paper::ink : Paper::labelInk);
}

void DrawingWindow::paintPreviews(QPainter* painter, const QTransform& transform) {
  if (DrawingTool* active = activeTool()) active->paintPreview(*painter, transform, sheetCursor_);
}

}  // namespace tvk::app
