#include "app/manufacturing/ManufacturingModule.h"

#include "app/manufacturing/CostDialog.h"
#include "app/shell/WindowContext.h"

namespace tvk::app {

void ManufacturingModule::addCommands() {
  connectCommand(context_, QStringLiteral("cost"), [this] {
    CostDialog dialog(context_.document(), context_.parent());
    dialog.exec();
  });
}

}  // namespace tvk::app
