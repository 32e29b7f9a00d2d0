#include "app/commands/CommandWiring.h"

#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include <functional>

namespace tvk::app {

namespace {

void connectCommand(MainWindow& window, const char* id, std::function<void()> run) {
  if (QAction* action = window.actions.value(QString::fromLatin1(id)))
    QObject::connect(action, &QAction::triggered, &window, std::move(run));
}

// The submenu of the title bar's file menu that lists the recent files.
QMenu* recentFilesMenu(MainWindow& window) {
  const QList<QToolButton*> buttons = window.findChildren<QToolButton*>();
  for (QToolButton* button : buttons) {
    if (!button->property("fileMenu").toBool() || !button->menu()) continue;
    const QList<QAction*> entries = button->menu()->actions();
    for (QAction* entry : entries)
      if (entry->menu() && entry->text() == QStringLiteral("Zuletzt geöffnet")) return entry->menu();
  }
  return nullptr;
}

}  // namespace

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
  if (QMenu* recent = recentFilesMenu(window))
    QObject::connect(recent, &QMenu::aboutToShow, w, [w, recent] { w->fillRecentMenu(recent); });
}

}  // namespace tvk::app
