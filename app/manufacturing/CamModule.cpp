#include "app/manufacturing/CamModule.h"

#include "app/manufacturing/CamPanelWidget.h"
#include "app/shell/MainWindow.h"

namespace tvk::app {

CamPanel* CamModule::createCamPanel(QWidget* parent) {
  MainWindow* window = &window_;
  return new CamPanelWidget(
      {.controller = window->documentController,
       .scene = window->scene,
       .viewer = window->viewer,
       .toast = [window](const QString& text, bool warning) { window->showToast(text, warning); }},
      parent);
}

}  // namespace tvk::app
