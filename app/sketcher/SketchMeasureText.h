// The measure text that follows the cursor while a shape is drawn.
#pragma once

#include "app/sketcher/SketchEditor.h"
#include "sketch/Vec2.h"

#include <QString>

#include <vector>

namespace tvk::app {

// Empty when the tool shows no measure or has no click yet; live is the
// point the next click would set.
QString toolMeasureText(SketchEditor::Tool tool, const std::vector<sketch::Vec2>& clicks, sketch::Vec2 live);

// The second half-axis of an ellipse drawn from its centre and the end of its
// first half-axis towards the live point; 0 when the first half-axis has no length.
double ellipseMinorRadius(sketch::Vec2 centre, sketch::Vec2 majorEnd, sketch::Vec2 live);

}  // namespace tvk::app
