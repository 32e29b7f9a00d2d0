// The symbol-like annotations of a sheet drawn into a sink: GD&T frames with
// their leaders, datum symbols, balloons, detail circles and the inspection
// numbers. Every size follows the sheet's text height h; positions are sheet
// millimetres, y up. The caller resolves anchors (view or sheet) and colours.
#pragma once

#include <QRectF>
#include <QString>

#include "drawing/Sheet.h"

namespace tvk::drawing {

class SheetSink;

// Width of a GD&T frame's value cell: the value (with "⌀" when set) and room
// for the modifier, never narrower than the square cells of height 2h.
double gdtValueWidth(const Note& note, double h);
// The frame's rectangle; `pos` is the middle of its left edge.
QRectF gdtFrameRect(const Note& note, double h);

// A frame with its leader from the anchor, symbol, value, modifier and datum cells.
void drawGdtFrame(SheetSink& sink, const Note& note, P2 anchor, const Style& style);
// A filled triangle on the anchor, a leader to the square box around `pos`, the letter.
void drawDatum(SheetSink& sink, const Note& note, P2 anchor, double h);
// A circle around `pos` with the number, a dot at the anchor and a leader
// when the anchor lies outside the circle.
void drawBalloon(SheetSink& sink, const Note& note, P2 anchor, double h);
// The circle of a detail view on its parent and the letter beside it.
void drawDetailCircle(SheetSink& sink, P2 centre, double radius, const QString& letter, double h);
// The red ellipse with the characteristic's number, centred on the point.
void drawInspectionNumber(SheetSink& sink, P2 centre, int number);

// Where an inspection number stands: before a dimension text of n characters
// centred on textPos at the angle, or left of a GD&T frame at `pos`.
P2 inspectionBesideText(P2 textPos, double angleDeg, int characters, double h);
P2 inspectionBesideFrame(P2 framePos, double h);

}  // namespace tvk::drawing
