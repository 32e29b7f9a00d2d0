#include "app/commands/CommandWiring.h"

#include "app/shell/MainWindow.h"

#include <QAction>

namespace tvk::app {

void connectCommand(MainWindow& window, const char* id, std::function<void()> run) {
  if (QAction* action = window.actions.value(QString::fromLatin1(id)))
    QObject::connect(action, &QAction::triggered, &window, std::move(run));
}

}  // namespace tvk::app
