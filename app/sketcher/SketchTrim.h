// Trimming one curve of the edited sketch at a plane position, without the
// hit test of a click.
#pragma once

#include "sketch/Vec2.h"

namespace tvk::app {

class SketchEditor;

// Removes the piece of the line, circle or arc between the intersections
// nearest to the click; with nothing to cut against, the whole curve. An
// ellipse or spline is refused with a warning; anything else is ignored.
void trimCurve(SketchEditor& editor, int curveId, sketch::Vec2 click);

}  // namespace tvk::app
