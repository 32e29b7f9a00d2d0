// The Constraint and Dimension tools: picked elements become a constraint of
// the chosen kind or a dimension whose kind follows from the click.
#include "app/sketcher/SketchEditor.h"

namespace tvk::app {

void SketchEditor::applyConstraint(const HitResult&) {}

bool SketchEditor::addConstraintChecked(int, int, int, int, double) {
  return false;
}

void SketchEditor::placeDimension(QPoint) {}

void SketchEditor::createDimension(int, int, int, sketch::Vec2) {}

}  // namespace tvk::app
