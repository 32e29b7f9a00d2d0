#include "app/manufacturing/ManufacturingModule.h"

#include <QAction>

#include "app/manufacturing/CostDialog.h"
#include "app/shell/MainWindow.h"

namespace tvk::app {

void ManufacturingModule::addCommands() {
  if (QAction* action = window_.actions.value(QStringLiteral("cost")))
    QObject::connect(action, &QAction::triggered, &window_, [this] {
      CostDialog dialog(window_.documentController, &window_);
      dialog.exec();
    });
}

}  // namespace tvk::app
