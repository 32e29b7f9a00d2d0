// Extension lines, dimension lines and angle arcs of a dimension on screen.
#include "app/sketcher/SketchEditor.h"

namespace tvk::app {

void SketchEditor::dimensionLines(const sketch::Constraint&, sketch::Vec2, std::vector<QLineF>*,
                                  std::vector<QPolygonF>*) const {}

}  // namespace tvk::app
