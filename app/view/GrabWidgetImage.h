// A picture of a widget as the user sees it, 3D views included.
#pragma once

#include <QImage>

class QWidget;

namespace tvk::app {

// Handles the pending events first, so that layouts and frames are current.
QImage grabWidgetImage(QWidget* widget);

}  // namespace tvk::app
