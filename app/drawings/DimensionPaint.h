// Dimension text and arrowheads as every sheet output draws them: the screen,
// PDF, SVG and PNG through a QPainter, and the layout that needs the text's
// width before anything is drawn.
#pragma once

#include <QColor>
#include <QFont>
#include <QPolygonF>
#include <QTransform>

#include "drawing/DimensionText.h"
#include "drawing/Sheet.h"

class QPainter;

namespace tvk::app {

// The sheets' text font at a pixel size of round(size), at least 1.
QFont sheetFont(double size);

// Width of the text block in sheet mm at the text height (mm), measured with
// the font's metrics only.
double dimTextWidth(const drawing::DimText& text, double textHeight);

// The corners of the text block at the anchor (sheet mm) as drawDimText
// places it: along the angle (degrees), centred on the anchor or standing
// above it; what layouts keep other things off.
QPolygonF dimTextCorners(drawing::P2 anchor, double angle, const drawing::DimText& text, double textHeight,
                         bool centred);

// One filled arrowhead in the painter's current coordinates, ending at the
// tip, length long and a third of it wide; nothing for a null direction.
void drawArrowHead(QPainter& painter, drawing::P2 tip, drawing::P2 direction, double length);

// The text block at the anchor, drawn in device pixels; angle in degrees
// counter-clockwise. Centred: the block's middle lies on the anchor; else it
// stands above it. Nothing below 1.5 device pixels.
void drawDimText(QPainter& painter, const QTransform& sheetToDevice, drawing::P2 anchor, double angle,
                 const drawing::DimText& text, double textHeight, QColor colour, bool centred);

}  // namespace tvk::app
