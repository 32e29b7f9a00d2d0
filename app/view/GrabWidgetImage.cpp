#include "app/view/GrabWidgetImage.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QWidget>

namespace tvk::app {

QImage grabWidgetImage(QWidget* widget) {
  QCoreApplication::processEvents();
  // Qt renders OpenGL children into the grab from their framebuffers.
  return widget->grab().toImage();
}

}  // namespace tvk::app
