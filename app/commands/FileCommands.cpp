#include "app/commands/CommandWiring.h"
#include "app/commands/TitleBarWiring.h"

#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/WindowModule.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include <functional>

namespace tvk::app {

void wireFileCommands(MainWindow& window) {
  MainWindow* w = &window;
  connectCommand(window, "new", [w] {
    if (!w->confirmDiscard()) return;
    w->documentController->newDocument();
    w->scene->rebuild();
    w->viewer->setStandardView(V3d_XposYnegZpos, false);
  });
  connectCommand(window, "open", [w] { w->openDialog(); });
  connectCommand(window, "save", [w] { w->save(); });
  connectCommand(window, "saveas", [w] { w->saveAs(); });
  connectCommand(window, "import", [w] { w->importFile(QString()); });
  connectCommand(window, "export", [w] { w->exportBodies(); });
  // Closing asks about unsaved changes.
  connectCommand(window, "quit", [w] { w->close(); });
  if (QMenu* recent = window.findChild<QMenu*>(QLatin1String(kRecentMenuName)))
    QObject::connect(recent, &QMenu::aboutToShow, w, [w, recent] {
      if (auto* files = w->modules->find<DocumentFiles>()) files->fillRecentMenu(recent);
    });
}

}  // namespace tvk::app
