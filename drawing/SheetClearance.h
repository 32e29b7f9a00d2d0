// What keeps a sheet readable: everything drawn on it as boxes (views,
// captions, texts, symbols) and lines (dimension, extension and outline
// lines, arrowheads), and which of them come too close. The layout and its
// checks ask the same question, so that they agree on what "clear" means.
#pragma once

#include <QLineF>
#include <QRectF>
#include <QString>

#include <vector>

namespace tvk::drawing {

struct SheetItem {
  enum Kind : int {
    View = 0,        // a view's box
    Outline = 1,     // a view's drawn edges
    Caption = 2,     // the text under a view
    DimLines = 3,    // a dimension's lines and arrowheads
    DimText = 4,     // a dimension's text
    Symbol = 5,      // a balloon, GD&T frame or datum box
    Inspection = 6,  // an inspection number's ellipse
  };
  Kind kind = View;
  int view = 0;   // the view it belongs to; 0: the sheet
  int owner = 0;  // the dimension or note it belongs to; 0: none
  QString name;   // how the hint line names it
  std::vector<QRectF> boxes;
  std::vector<QLineF> lines;
  // DimLines: those of its lines that no other dimension's may lie on (its
  // dimension lines and leaders; extension lines of a baseline share theirs).
  std::vector<QLineF> rails;
};

// Closer than this, two things touch.
inline constexpr double kSheetGap = 0.5;

// Whether the two come closer than the gap where a drawing keeps them apart:
// views off each other; what belongs to one view off the others' boxes;
// texts, captions, symbols and inspection numbers off each other and off
// the lines of other dimensions and of the outlines; dimension lines off
// each other's course. Things of the same dimension or note may meet, and
// dimension lines may cross each other.
bool itemsClash(const SheetItem& a, const SheetItem& b, double gap = kSheetGap);
// Whether the item leaves the drawing area or comes near the title block.
bool itemOutside(const SheetItem& item, const QRectF& area, const QRectF& titleBlock, double gap = kSheetGap);

// Whether the segment comes into the rectangle grown by the gap.
bool lineNearBox(const QLineF& line, const QRectF& box, double gap);

}  // namespace tvk::drawing
