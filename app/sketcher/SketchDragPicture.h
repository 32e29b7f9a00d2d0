// During a drag, a picture of everything on the sketch overlay that the drag
// leaves in place, so that a mouse move paints only what moved on it.
#pragma once

class QPainter;

namespace tvk::app {

class SketchEditor;
struct SketchDragPicture;

// Paints the sketch layers (reference image, sketch, dimensions, glyphs) from
// the drag's picture when one applies; false when the caller must paint them
// itself. The picture is made on the second move of a drag, when the first
// has shown what moves, and dropped at the release and whenever anything but
// the dragged geometry changed.
bool paintFromDragPicture(SketchEditor& editor, QPainter* painter);

// Whether the last paint drew from the drag's picture.
bool paintedFromDragPicture(const SketchEditor& editor);

}  // namespace tvk::app
