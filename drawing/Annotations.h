// The symbol-like annotations of a sheet drawn into a sink: GD&T frames with
// their leaders, datum symbols, balloons, detail circles and the inspection
// numbers. Every size follows the sheet's text height h; positions are sheet
// millimetres, y up. The caller resolves anchors (view or sheet) and colours.
#pragma once

#include <QRectF>
#include <QString>

#include <array>
#include <utility>
#include <vector>

#include "drawing/Sheet.h"

namespace tvk::drawing {

class SheetSink;

// A balloon's circle radius, in text heights.
inline constexpr double kBalloonRadius = 1.35;

// Width of a GD&T frame's value cell: the value (with "⌀" when set) and room
// for the modifier, never narrower than the square cells of height 2h.
double gdtValueWidth(const Note& note, double h);
// The frame's rectangle; `pos` is the middle of its left edge.
QRectF gdtFrameRect(const Note& note, double h);
// What a symbol note covers on the sheet: a frame's rectangle, a datum's box,
// a balloon's circle's square; a null rectangle for the other kinds of notes.
QRectF symbolRect(const Note& note, double h);

// The leader of a frame: from where it leaves the frame, through the end of
// its stub, to the anchor.
std::array<P2, 3> gdtLeader(const Note& note, P2 anchor, double h);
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
// The places an inspection number may take: the one of the two above first,
// then after the text (or right of the frame), further out, over and under.
std::vector<P2> inspectionPlacesBesideText(P2 textPos, double angleDeg, int characters, double h);
std::vector<P2> inspectionPlacesBesideFrame(const QRectF& frame, double h);
// The first of the places where the number's ellipse keeps off the boxes
// (texts, frames), the lines (leaders) and the numbers placed before; the
// first place when none does.
P2 clearInspectionPlace(const std::vector<P2>& places, const std::vector<QRectF>& boxes,
                        const std::vector<std::pair<P2, P2>>& lines, const std::vector<P2>& placed);

}  // namespace tvk::drawing
