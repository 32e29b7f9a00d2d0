// Stand-in for the overlay that paints 3D annotations and comment labels over
// the view: transparent to the eye and to the mouse until those tools exist.
#pragma once

#include <QWidget>

namespace tvk::app {

class Viewer;

class AnnotationOverlayPending : public QWidget {
  Q_OBJECT

 public:
  // A child of the view, so that it follows the view wherever the layout puts it.
  explicit AnnotationOverlayPending(Viewer* viewer);
};

}  // namespace tvk::app
