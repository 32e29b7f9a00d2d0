#include "app/shell/SidePanels.h"

#include "app/panel/SidePanel.h"
#include "app/shell/ActiveTools.h"
#include "app/shell/DocumentController.h"
#include "app/shell/OverlayPlacement.h"
#include "app/shell/WindowContext.h"

namespace tvk::app {

void openSidePanel(WindowContext& context, SidePanel* panel, const QString& name) {
  context.overlays().add(
      panel,
      {.rank = panel->spot.rank, .heightCap = panel->spot.heightCap, .heightFloor = panel->spot.heightFloor});
  QObject::connect(panel, &SidePanel::closed, context.parent(), [context = &context, panel, name] {
    context->tools().remove(name);
    // Hidden at once, so that what moved aside for it takes its place again.
    panel->hide();
    panel->deleteLater();
    context->layoutOverlays();
  });
  context.tools().open({.name = name,
                        .kind = ActiveTool::Panel,
                        .owner = panel,
                        .takeSelection = {},
                        .takeKey = {},
                        .close = [panel] { Q_EMIT panel->closed(); }});
  // It works on the document it opened on: a new, opened or example document
  // closes it, as its close button does.
  QObject::connect(context.document(), &DocumentController::replaced, panel,
                   [panel] { Q_EMIT panel->closed(); });
  panel->show();
  context.frameBesideOverlays();
}

}  // namespace tvk::app
