#include "app/dialogs/CamPanelPending.h"

#include "app/shell/WindowContext.h"

namespace tvk::app {

CamPanel* CamPanelPending::createCamPanel(QWidget* /*parent*/) {
  context_.showNotAvailable(QStringLiteral("cam"));
  return nullptr;
}

}  // namespace tvk::app
