#include "app/view/AnnotationOverlayPending.h"

#include "app/view/Viewer.h"

namespace tvk::app {

// A child of the view, so that it follows the view wherever the layout puts it.
AnnotationOverlayPending::AnnotationOverlayPending(QWidget* window, Viewer* viewer)
    : QWidget(viewer), viewer(viewer) {
  Q_UNUSED(window);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
}

}  // namespace tvk::app
