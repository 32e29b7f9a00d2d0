// The symbol-like annotations of the current sheet through a sink: detail
// circles, GD&T frames, datums, balloons and the inspection numbers.
#include "drawing/Annotations.h"

#include "app/drawings/DrawingWindow.h"
#include "app/theme/FixedColours.h"
#include "drawing/InspectionPlan.h"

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

  if (!sheet.inspection) return;
  for (const drawing::InspectionRow& row : drawing::inspectionPlan(sheet)) {
    if (row.dimId != 0) {
      const drawing::Dim* dim = nullptr;
      for (const drawing::Dim& d : sheet.dims)
        if (d.id == row.dimId) dim = &d;
      if (!dim) continue;
      const DimGeometry g = dimGeometry(*dim);
      if (!g.valid) continue;
      drawing::drawInspectionNumber(
          sink, drawing::inspectionBesideText(g.textPos, g.textAngle, int(g.text.singleLine().size()), h),
          row.number);
    } else {
      const Note* frame = nullptr;
      for (const Note& n : sheet.notes)
        if (n.id == row.noteId) frame = &n;
      if (frame)
        drawing::drawInspectionNumber(sink, drawing::inspectionBesideFrame(frame->pos, h), row.number);
    }
  }
}

}  // namespace tvk::app
