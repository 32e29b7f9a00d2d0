// The transparent surface over the 3D view on which the sketch editor paints
// the sketch. All input passes through it to the view beneath.
#pragma once

#include <QWidget>

namespace tvk::app {

class SketchEditor;

class SketchOverlay : public QWidget {
  Q_OBJECT

 public:
  // A child of the view, covering it exactly.
  SketchOverlay(SketchEditor* editor, QWidget* viewer);

  SketchEditor* editor;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tvk::app
