#include "app/view/AnnotationOverlayPending.h"

#include "app/view/Viewer.h"

namespace tvk::app {

AnnotationOverlayPending::AnnotationOverlayPending(Viewer* viewer) : QWidget(viewer) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
}

}  // namespace tvk::app
