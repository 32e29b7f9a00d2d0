// Rounding a corner of the edited sketch, given its point.
#pragma once

namespace tvk::app {

class SketchEditor;

// Replaces the corner where exactly two lines meet, and nothing else is built
// on the point, by a tangent arc of the editor's fillet radius; refusals are
// warning toasts and change nothing.
void filletCorner(SketchEditor& editor, int pointId);

}  // namespace tvk::app
