#include "app/manufacturing/ManufacturingModule.h"

#include "app/manufacturing/CostDialog.h"
#include "app/manufacturing/NestingDialog.h"
#include "app/shell/MainWindow.h"

namespace tvk::app {

void ManufacturingModule::addCommands() {
  connectCommand(window_, QStringLiteral("cost"), [this] {
    CostDialog dialog(window_.documentController, &window_);
    dialog.exec();
  });
  connectCommand(window_, QStringLiteral("nesting"), [this] {
    NestingDialog dialog(window_.documentController, &window_);
    dialog.exec();
  });
}

}  // namespace tvk::app
