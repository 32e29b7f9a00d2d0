#include "app/shell/WindowTools.h"

#include "app/panel/CommandPanel.h"
#include "app/shell/ActiveTools.h"
#include "app/shell/MainWindow.h"
#include "app/view/Scene.h"

#include <QKeyEvent>

namespace tvk::app {

namespace {

const QString kName = QStringLiteral("pickPlane");

}  // namespace

void openFeaturePanelTool(MainWindow& window) {
  CommandPanel* panel = window.commandPanel;
  window.tools->open({.name = QStringLiteral("featurePanel"),
                      .kind = ActiveTool::Panel,
                      .owner = panel,
                      .takeSelection =
                          [panel] {
                            panel->acceptSelection();
                            return true;
                          },
                      .takeKey =
                          [panel](QKeyEvent* event) {
                            if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
                            panel->apply();
                            return true;
                          },
                      .close = [panel] { panel->cancel(); }});
}

void followPickPlaneProperty(MainWindow& window) {
  const bool asked = window.property("pickPlane").toBool();
  if (asked == window.tools->isOpen(kName)) return;
  if (!asked) {
    window.tools->remove(kName);
    return;
  }
  MainWindow* const self = &window;
  window.tools->open({.name = kName,
                      .kind = ActiveTool::Prompt,
                      .owner = self,
                      .takeSelection =
                          [self] {
                            const QList<Pick> picks = self->scene->selection();
                            if (!picks.isEmpty()) self->takePlanePick(picks.front());
                            return true;
                          },
                      .takeKey = {},
                      .close = [self] { leavePickPlane(*self); }});
}

void leavePickPlane(MainWindow& window) {
  window.setProperty("pickPlane", false);
  window.scene->setSelectionFilter(Scene::kDefaultFilter);
  window.scene->setOriginVisible(false);
  window.setStatusText(QStringLiteral("Bereit"));
}

}  // namespace tvk::app
