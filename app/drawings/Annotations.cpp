// The symbol-like annotations of the current sheet through a sink: detail
// circles, GD&T frames, datums, balloons and the inspection numbers.
#include "drawing/Annotations.h"

#include "app/drawings/DimensionPaint.h"
#include "app/drawings/DrawingWindow.h"
#include "app/theme/FixedColours.h"
#include "drawing/InspectionPlan.h"
#include "drawing/TitleBlock.h"

#include <map>

namespace tvk::app {

using drawing::Note;
using drawing::P2;

QRectF DrawingWindow::gdtFrameRect(const Note& note) {
  return drawing::gdtFrameRect(note, currentSheet().style.textHeight);
}

P2 DrawingWindow::noteAnchor(const Note& note) {
  if (note.view != 0)
    if (const drawing::View* view = findView(note.view)) return toSheet(*view, note.anchor);
  return note.anchor;
}

void DrawingWindow::drawAnnotations(SheetSink& sink, bool onScreen) {
  const drawing::Sheet& sheet = currentSheet();
  const double h = sheet.style.textHeight;
  const QColor normal = sink.colour;

  for (const drawing::View& view : sheet.views) {
    if (!view.isDetail()) continue;
    const drawing::View* parent = findView(view.detailOf);
    if (!parent) continue;
    drawing::drawDetailCircle(sink, toSheet(*parent, view.detailC), view.detailR * sheet.scale * parent->mul,
                              view.letter, h);
  }

  for (const Note& note : sheet.notes) {
    if (note.kind != drawing::NoteGdt && note.kind != drawing::NoteDatum && note.kind != drawing::NoteBalloon)
      continue;
    sink.colour = onScreen && note.id == selectedNote_ ? Paper::selected : normal;
    const P2 anchor = noteAnchor(note);
    if (note.kind == drawing::NoteGdt)
      drawing::drawGdtFrame(sink, note, anchor, sheet.style);
    else if (note.kind == drawing::NoteDatum)
      drawing::drawDatum(sink, note, anchor, h);
    else
      drawing::drawBalloon(sink, note, anchor, h);
    sink.colour = normal;
  }

  for (const auto& [number, centre] : inspectionMarks()) drawing::drawInspectionNumber(sink, centre, number);
}

std::vector<std::pair<int, P2>> DrawingWindow::inspectionMarks() {
  const drawing::Sheet& sheet = currentSheet();
  std::vector<std::pair<int, P2>> marks;
  if (!sheet.inspection) return marks;
  const double h = sheet.style.textHeight;
  // What a number must not cover: the texts of the dimensions, the frames,
  // datum boxes and balloons, and the leaders to them.
  std::map<int, QRectF> dimTexts;
  std::vector<QRectF> boxes;
  std::vector<std::pair<P2, P2>> leaders;
  std::map<int, DimGeometry> dims;
  for (const drawing::Dim& dim : sheet.dims) {
    DimGeometry g = dimGeometry(dim);
    if (!g.valid) continue;
    dimTexts[dim.id] = dimTextCorners(g.textPos, g.textAngle, g.text, h, g.textCentred).boundingRect();
    dims[dim.id] = std::move(g);
  }
  for (const Note& note : sheet.notes) {
    const P2 anchor = noteAnchor(note);
    const QRectF box = drawing::symbolRect(note, h);
    if (box.isNull()) continue;
    boxes.push_back(box);
    if (note.kind == drawing::NoteGdt) {
      const std::array<P2, 3> leader = drawing::gdtLeader(note, anchor, h);
      leaders.emplace_back(leader[0], leader[1]);
      leaders.emplace_back(leader[1], leader[2]);
    } else {
      leaders.emplace_back(note.pos, anchor);
    }
  }
  // Nor the drawn lines: a number on an outline or a dimension line hides
  // where it ends. A dimension's own lines are what the number stands by.
  std::vector<std::pair<P2, P2>> outlines;
  const std::vector<drawing::View> views = sheet.views;
  for (const drawing::View& view : views) {
    if (view.isDetail()) continue;
    const drawing::ViewProjection& g = layoutGeometry(view);
    for (const drawing::ViewLine& line : g.lines)
      if (line.lineClass == drawing::LineVisible)
        for (size_t i = 1; i < line.points.size(); ++i)
          outlines.emplace_back(toSheet(view, line.points[i - 1]), toSheet(view, line.points[i]));
  }
  boxes.push_back(drawing::titleBlockRect(drawing::sheetSize(sheet).first));
  std::vector<P2> placed;
  for (const drawing::InspectionRow& row : drawing::inspectionPlan(sheet)) {
    std::vector<P2> places;
    std::vector<QRectF> avoid = boxes;
    std::vector<std::pair<P2, P2>> lines = leaders;
    lines.insert(lines.end(), outlines.begin(), outlines.end());
    for (const auto& [id, g] : dims)
      if (id != row.dimId)
        for (const DimGeometry::Segment& segment : g.lines) lines.emplace_back(segment.from, segment.to);
    if (row.dimId != 0) {
      const auto g = dims.find(row.dimId);
      if (g == dims.end()) continue;
      places = drawing::inspectionPlacesBesideText(g->second.textPos, g->second.textAngle,
                                                   int(g->second.text.singleLine().size()), h);
      // Its own text is what the places lie beside.
      for (const auto& [id, box] : dimTexts)
        if (id != row.dimId) avoid.push_back(box);
    } else {
      const Note* frame = nullptr;
      for (const Note& n : sheet.notes)
        if (n.id == row.noteId) frame = &n;
      if (!frame) continue;
      places = drawing::inspectionPlacesBesideFrame(gdtFrameRect(*frame), h);
      for (const auto& [id, box] : dimTexts) avoid.push_back(box);
      std::erase(avoid, gdtFrameRect(*frame));
    }
    const P2 at = drawing::clearInspectionPlace(places, avoid, lines, placed);
    placed.push_back(at);
    marks.emplace_back(row.number, at);
  }
  return marks;
}

}  // namespace tvk::app
