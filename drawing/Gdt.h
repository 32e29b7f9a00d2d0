// The geometric characteristics of GD&T frames after ISO 1101: their German
// names, whether they need a datum, and the strokes of their symbols.
#pragma once

#include <QString>

#include <vector>

#include "drawing/Sheet.h"

namespace tvk::drawing {

using Strokes = std::vector<std::vector<P2>>;

// Empty for an index above 13.
QString gdtName(unsigned index);
bool gdtNeedsDatum(unsigned index);

// Polylines in sheet millimetres of the symbol centred on p, for a cell of
// size h; within 0.36 h of p. Empty for an index above 13.
Strokes gdtSymbolStrokes(unsigned index, const P2& p, double h);

// Appends an arc about p + (0, dy) of radius r from angle 0 through the
// sweep in degrees, counter-clockwise when positive.
void appendArc(const P2& p, Strokes& strokes, double dy, double r, double sweepDeg);

}  // namespace tvk::drawing
