#include "app/dialogs/CamPanelPending.h"

#include "app/shell/MainWindow.h"

namespace tvk::app {

CamPanel* CamPanelPending::createCamPanel(QWidget* /*parent*/) {
  window_.showNotAvailable(QStringLiteral("cam"));
  return nullptr;
}

}  // namespace tvk::app
