// The current sheet as the clearance rules see it: what is drawn, where, and
// what of it comes too near what it must keep off. The layout asks this
// before it settles and names in the hint line what it could not place.
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/drawings/DimensionPaint.h"
#include "app/drawings/DrawingWindow.h"
#include "app/shell/DocumentController.h"
#include "drawing/Annotations.h"
#include "drawing/TitleBlock.h"

namespace tvk::app {

using drawing::P2;
using drawing::SheetItem;
using drawing::View;

namespace {

QLineF lineOf(P2 a, P2 b) {
  return QLineF(a.x, a.y, b.x, b.y);
}

// The name is also what the hint lists compare: a dimension's lines and text share it and appear
// once, and so do two dimensions that read the same.
QString dimName(const DimGeometry& g) {
  return QStringLiteral("Maß „%1“").arg(g.text.singleLine());
}

}  // namespace

// Collects everything in sheet millimetres with y up: each view's box, outline and caption first,
// then dimensions, notes and inspection marks. The layout's fit checks and both name lists below
// work on this one list, so an item added here affects them all.
std::vector<SheetItem> DrawingWindow::sheetItems() {
  std::vector<SheetItem> items;
  // Copies: the projections may run events.
  const drawing::Sheet sheet = currentSheet();
  const double h = sheet.style.textHeight;
  for (const View& view : sheet.views) {
    const drawing::ViewProjection g = layoutGeometry(view);
    const double f = viewFactor(view);
    SheetItem box{SheetItem::View, view.id, 0, QStringLiteral("„%1“").arg(viewName(view)), {}, {}};
    if (view.isDetail()) {
      const double r = view.detailR * f;
      // A detail counts as the square around its circle, whatever its projection contains.
      box.boxes.push_back(QRectF(view.x - r, view.y - r, 2 * r, 2 * r));
    } else if (g.max.x >= g.min.x && g.max.y >= g.min.y) {
      // The view's position is the centre of its projection. A view 40 by 20 mm on paper at (100,
      // 100) gets a box from (80.5, 90.5) to (119.5, 109.5).
      const double w = (g.max.x - g.min.x) * f, hh = (g.max.y - g.min.y) * f;
      // Its outline may touch what stands beside it by a hair.
      box.boxes.push_back(QRectF(view.x - w / 2, view.y - hh / 2, w, hh).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // A view with nothing to show gives no outline or caption either; its dimensions and notes are
    // still collected further down.
    if (box.boxes.empty()) continue;
    items.push_back(box);
    // The outline bears its box's name, so a view caught by both is named once.
    SheetItem outline{SheetItem::Outline, view.id, 0, box.name, {}, {}};
    for (const drawing::ViewLine& line : g.lines) {
      // Hidden and centre lines do not count as outline.
      if (line.lineClass != drawing::LineVisible) continue;
      for (size_t i = 1; i < line.points.size(); ++i)
        outline.lines.push_back(lineOf(toSheet(view, line.points[i - 1]), toSheet(view, line.points[i])));
    }
    if (!view.isDetail()) items.push_back(std::move(outline));
    if (const auto caption = viewCaption(view, g, f))
      items.push_back({SheetItem::Caption,
                       view.id,
                       0,
                       QStringLiteral("Beschriftung „%1“").arg(caption->text),
                       {caption->box()},
                       {}});
  }
  for (const drawing::Dim& dim : sheet.dims) {
    std::vector<SheetItem> own = dimensionItems(dim);
    std::move(own.begin(), own.end(), std::back_inserter(items));
  }
  for (const drawing::Note& note : sheet.notes) {
    const QRectF box = drawing::symbolRect(note, h);
    // A note without a symbol rectangle has nothing to keep clear and is left out.
    if (box.isNull()) continue;
    const P2 anchor = noteAnchor(note);
    SheetItem symbol{SheetItem::Symbol, note.view, note.id, {}, {box}, {}};
    if (note.kind == drawing::NoteGdt) {
      symbol.name = QStringLiteral("Toleranzrahmen");
      const std::array<P2, 3> leader = drawing::gdtLeader(note, anchor, h);
      symbol.lines = {lineOf(leader[0], leader[1]), lineOf(leader[1], leader[2])};
    } else {
      symbol.name = note.kind == drawing::NoteBalloon ? QStringLiteral("Position %1").arg(note.text)
                                                      : QStringLiteral("Bezug %1").arg(note.text);
      // The leader from the symbol's edge on: its part inside the symbol is
      // the symbol's own.
      const double dx = anchor.x - note.pos.x, dy = anchor.y - note.pos.y;
      const double l = std::hypot(dx, dy);
      // Half the longer side serves as the symbol's radius in every direction, so the cut is exact
      // only for a round symbol.
      const double edge = std::max(box.width(), box.height()) / 2;
      // With the symbol at (0, 0), the anchor at (30, 40) and an edge of 5, the leader starts at
      // (3, 4). An anchor within the edge gets no leader, which also keeps the division off a zero
      // length.
      if (l > edge) symbol.lines = {lineOf({note.pos.x + dx / l * edge, note.pos.y + dy / l * edge}, anchor)};
    }
    items.push_back(std::move(symbol));
  }
  const std::vector<drawing::InspectionRow> plan = drawing::inspectionPlan(sheet);
  for (const auto& [number, c] : inspectionMarks()) {
    // It belongs to its dimension or frame, and with it to their view.
    int owner = 0, view = 0;
    // A number that is not in the plan keeps owner 0, and its mark then normally belongs to no
    // view.
    for (const drawing::InspectionRow& row : plan)
      if (row.number == number) owner = row.dimId != 0 ? row.dimId : row.noteId;
    for (const drawing::Dim& dim : sheet.dims)
      if (dim.id == owner) view = dim.view;
    for (const drawing::Note& note : sheet.notes)
      if (note.id == owner) view = note.view;
    items.push_back({SheetItem::Inspection,
                     view,
                     owner,
                     QStringLiteral("Prüfnummer %1").arg(number),
                     {QRectF(c.x - 3, c.y - 2.2, 6, 4.4)},
                     {}});
  }
  return items;
}

// Gives two items with the same id and name, the lines and the text, so that each can be tested by
// itself; an invalid dimension gives none.
std::vector<SheetItem> DrawingWindow::dimensionItems(const drawing::Dim& dim) {
  const DimGeometry g = dimGeometry(dim);
  if (!g.valid) return {};
  SheetItem lines{SheetItem::DimLines, dim.view, dim.id, dimName(g), {}, {}};
  for (const DimGeometry::Segment& s : g.lines) {
    lines.lines.push_back(lineOf(s.from, s.to));
    // The rails repeat those lines that are not extension lines; arcs and arrowheads added below
    // are not among them.
    if (!s.extension) lines.rails.push_back(lines.lines.back());
  }
  for (const QPolygonF& arc : g.arcs)
    for (qsizetype i = 1; i < arc.size(); ++i) lines.lines.push_back(QLineF(arc[i - 1], arc[i]));
  // The arrowhead's outline: length as drawn, a third of it wide.
  const drawing::Style& style = currentSheet().style;
  const double a = style.arrow;
  for (const DimGeometry::Arrow& arrow : g.arrows) {
    const P2 d = arrow.direction;
    const P2 back{arrow.tip.x - d.x * a, arrow.tip.y - d.y * a};
    // A sixth of the length to each side: an arrow of 3 mm pointing along x with its tip at (10,
    // 0) has its rear corners at (7, 0.5) and (7, -0.5).
    const P2 side{-d.y * a / 6, d.x * a / 6};
    const P2 l{back.x + side.x, back.y + side.y}, r{back.x - side.x, back.y - side.y};
    lines.lines.push_back(lineOf(arrow.tip, l));
    lines.lines.push_back(lineOf(l, r));
    lines.lines.push_back(lineOf(r, arrow.tip));
  }
  // The upright box around the turned text: slanted text claims more room than its letters cover.
  QRectF textBox =
      dimTextCorners(g.textPos, g.textAngle, g.text, style.textHeight, g.textCentred).boundingRect();
  // A leader's shoulder carries the text: what keeps off the text keeps off it.
  if ((dim.kind == drawing::DimDiameter || dim.kind == drawing::DimRadius) && !g.lines.empty()) {
    // This relies on the shoulder being the last of the dimension's lines.
    const QLineF shoulder = lineOf(g.lines.back().from, g.lines.back().to);
    // Normalized because a shoulder may run from right to left, and widened by a hair because a
    // horizontal one has no height.
    textBox |= QRectF(shoulder.p1(), shoulder.p2()).normalized().adjusted(0, -1e-6, 0, 1e-6);
  }
  SheetItem text{SheetItem::DimText, dim.view, dim.id, dimName(g), {textBox}, {}};
  return {std::move(lines), std::move(text)};
}

// With y up, the rectangle's bottom() is its upper edge on paper; the layout keeps the isometric
// view 5 mm above it.
QRectF DrawingWindow::titleCorner() {
  const drawing::Sheet& sheet = currentSheet();
  const double w = drawing::sheetSize(sheet).first;
  QRectF corner = drawing::titleBlockRect(w);
  if (sheet.bom)
    if (const std::size_t rows = controller_->document().bomRows().size(); rows > 0)
      corner.setBottom(std::max(corner.bottom(), 55 + 6.5 * double(rows + 1)));
  return corner;
}

QStringList DrawingWindow::itemsOverTheEdge() {
  const auto [w, h] = drawing::sheetSize(currentSheet());
  // 20 mm off the left edge and 10 mm off the others. The layout's fit checks use the same
  // numbers, so a change must be made in all of them.
  const QRectF area(QPointF(20, 10), QPointF(w - 10, h - 10));
  const QRectF titleBlock = titleCorner();
  QStringList names;
  for (const SheetItem& item : sheetItems())
    if (item.kind != SheetItem::View && item.kind != SheetItem::Outline && item.kind != SheetItem::Caption &&
        !names.contains(item.name) && drawing::itemOutside(item, area, titleBlock))
      names << item.name;
  return names;
}

// Tests each item against the frame and title block and each pair once, and returns the names in
// sheet order without repeats.
QStringList DrawingWindow::crowdedItems() {
  const std::vector<SheetItem> items = sheetItems();
  const auto [w, h] = drawing::sheetSize(currentSheet());
  const QRectF area(QPointF(20, 10), QPointF(w - 10, h - 10));
  const QRectF titleBlock = titleCorner();
  std::vector<bool> crowded(items.size(), false);
  for (size_t i = 0; i < items.size(); ++i) {
    // Outlines lie inside their view's box, which stands for them here.
    if (items[i].kind != SheetItem::Outline && drawing::itemOutside(items[i], area, titleBlock))
      crowded[i] = true;
    for (size_t j = i + 1; j < items.size(); ++j)
      if (drawing::itemsClash(items[i], items[j])) {
        // A view is not moved for a text on it: the text is what was misplaced.
        const bool viewI = items[i].kind == SheetItem::View || items[i].kind == SheetItem::Outline;
        const bool viewJ = items[j].kind == SheetItem::View || items[j].kind == SheetItem::Outline;
        // Two texts mark each other and so do two views; of a view and a text only the text is
        // marked.
        crowded[i] = crowded[i] || !viewI || viewJ;
        crowded[j] = crowded[j] || !viewJ || viewI;
      }
  }
  QStringList names;
  for (size_t i = 0; i < items.size(); ++i)
    if (crowded[i] && !names.contains(items[i].name)) names << items[i].name;
  return names;
}

}  // namespace tvk::app
