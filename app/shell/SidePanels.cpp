#include "app/shell/SidePanels.h"

#include "app/panel/SidePanelPending.h"
#include "app/shell/ActiveTools.h"
#include "app/shell/MainWindow.h"

namespace tvk::app {

void openSidePanel(MainWindow& window, SidePanelPending* panel, const QString& name,
                   const OverlaySpot& spot) {
  window.overlays->add(panel, spot);
  QObject::connect(panel, &SidePanelPending::closed, &window, [tools = window.tools.get(), panel, name] {
    tools->remove(name);
    panel->deleteLater();
  });
  window.tools->open({.name = name,
                      .kind = ActiveTool::Panel,
                      .owner = panel,
                      .takeSelection = {},
                      .takeKey = {},
                      .close = [panel] { Q_EMIT panel->closed(); }});
  panel->show();
  window.layoutOverlays();
}

}  // namespace tvk::app
