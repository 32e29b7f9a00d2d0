#include "app/manufacturing/CamModule.h"

#include "app/manufacturing/CamPanelWidget.h"
#include "app/shell/WindowContext.h"

namespace tvk::app {

void CamModule::addCommands() {
  addCommand(context_, QStringLiteral("cam"), [this] { context_.openCamPanel(); });
}

CamPanel* CamModule::createCamPanel(QWidget* parent) {
  WindowContext* context = &context_;
  return new CamPanelWidget(
      {.controller = context->document(),
       .scene = context->scene(),
       .viewer = context->viewer(),
       .toast = [context](const QString& text, bool warning) { context->showToast(text, warning); }},
      parent);
}

}  // namespace tvk::app
