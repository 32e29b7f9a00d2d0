#include "app/shell/SidePanels.h"

#include "app/panel/SidePanel.h"
#include "app/shell/ActiveTools.h"
#include "app/shell/MainWindow.h"
#include "app/shell/OverlayPlacement.h"

namespace tvk::app {

void openSidePanel(MainWindow& window, SidePanel* panel, const QString& name) {
  window.overlays->add(
      panel,
      {.rank = panel->spot.rank, .heightCap = panel->spot.heightCap, .heightFloor = panel->spot.heightFloor});
  QObject::connect(panel, &SidePanel::closed, &window, [tools = window.tools.get(), panel, name] {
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
