#include "app/sketcher/SketchEditor.h"

#include <QSettings>

namespace tvk::app {

QRectF SketchEditor::dimensionLayout(const sketch::Constraint&, QString*, std::vector<QLineF>*,
                                     std::vector<QPolygonF>*) const {
  return {};
}

DimLayout SketchEditor::layoutDimension(const sketch::Constraint&, bool) const {
  return {};
}

QString SketchEditor::dimensionText(const sketch::Constraint&) const {
  return {};
}

sketch::Vec2 SketchEditor::dimensionAnchor(const sketch::Constraint&) const {
  return {};
}

int SketchEditor::dimDisplayMode() {
  return QSettings().value(QStringLiteral("sketchDimDisplay"), 0).toInt();
}

void SketchEditor::setDimDisplayMode(int mode) {
  QSettings().setValue(QStringLiteral("sketchDimDisplay"), mode);
  repaint();
}

int SketchEditor::dimensionAt(QPoint) const {
  return 0;
}

}  // namespace tvk::app
