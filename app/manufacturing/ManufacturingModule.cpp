#include "app/manufacturing/ManufacturingModule.h"

#include "app/manufacturing/CostDialog.h"
#include "app/shell/MainWindow.h"

namespace tvk::app {

void ManufacturingModule::addCommands() {
  connectCommand(window_, QStringLiteral("cost"), [this] {
    CostDialog dialog(window_.documentController, &window_);
    dialog.exec();
  });
}

}  // namespace tvk::app
