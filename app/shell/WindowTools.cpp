#include "app/shell/WindowTools.h"

#include "app/panel/CommandPanel.h"
#include "app/shell/ActiveTools.h"
#include "app/shell/MainWindow.h"
#include "app/shell/WindowContext.h"
#include "app/view/Scene.h"

#include <QKeyEvent>
#include <QWidget>

namespace tvk::app {

namespace {

const QString kPickPlane = QStringLiteral("pickPlane");
const QString kMatePanel = QStringLiteral("matePanel");

}  // namespace

void openFeaturePanelTool(MainWindow& window) {
  CommandPanel* panel = window.context().commandPanel();
  window.context().tools().open({.name = QStringLiteral("featurePanel"),
                                 .kind = ActiveTool::Panel,
                                 .owner = panel,
                                 .takeSelection =
                                     [panel] {
                                       panel->acceptSelection();
                                       return true;
                                     },
                                 .takeKey =
                                     [panel](QKeyEvent* event) {
                                       if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
                                         return false;
                                       panel->apply();
                                       return true;
                                     },
                                 .close = [panel] { panel->cancel(); },
                                 .state = {},
                                 .holdsCommands = true});
}

void openPickPlanePrompt(MainWindow& window) {
  MainWindow* const self = &window;
  window.context().tools().open({.name = kPickPlane,
                                 .kind = ActiveTool::Prompt,
                                 .owner = self,
                                 .takeSelection =
                                     [self] {
                                       const QList<Pick> picks = self->context().scene()->selection();
                                       if (!picks.isEmpty()) self->takePlanePick(picks.front());
                                       return true;
                                     },
                                 .takeKey = {},
                                 .close = [self] { leavePickPlane(*self); }});
}

bool pickingPlane(const MainWindow& window) {
  return window.context().tools().isOpen(kPickPlane);
}

void leavePickPlane(MainWindow& window) {
  window.context().tools().remove(kPickPlane);
  window.context().scene()->setSelectionFilter(Scene::kDefaultFilter);
  window.context().scene()->setOriginVisible(false);
  window.setStatusText(QStringLiteral("Bereit"));
}

void openMatePanelTool(WindowContext& context, QWidget* panel, std::function<void()> acceptPick,
                       std::function<bool(QKeyEvent*)> takeKey, std::function<void()> close) {
  if (!close) close = [panel] { panel->deleteLater(); };
  context.tools().open({.name = kMatePanel,
                        .kind = ActiveTool::Panel,
                        .owner = panel,
                        .takeSelection =
                            [acceptPick = std::move(acceptPick)] {
                              if (acceptPick) acceptPick();
                              return true;
                            },
                        .takeKey = std::move(takeKey),
                        .close = std::move(close),
                        .state = {},
                        .holdsCommands = true});
  // The commands the open panel held back come free once it is gone; a
  // widget tells of its end before its guarded pointers are cleared.
  WindowContext* const self = &context;
  QObject::connect(panel, &QObject::destroyed, context.parent(), [self] {
    self->tools().remove(kMatePanel);
    self->refreshStatus();
  });
}

}  // namespace tvk::app
