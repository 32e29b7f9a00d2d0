#include "app/commands/CommandWiring.h"

#include "app/shell/DocumentController.h"
#include "app/shell/WindowContext.h"
#include "app/view/Viewer.h"

#include <QWidget>

namespace tvk::app {

// Opening, saving, importing and exporting are the files module's commands.
void wireFileCommands(WindowContext& context) {
  addCommand(context, QStringLiteral("new"), [&context] {
    if (!context.confirmDiscard()) return;
    context.document()->newDocument();
    context.viewer()->setStandardView(V3d_XposYnegZpos, false);
  });
  // Closing asks about unsaved changes.
  addCommand(context, QStringLiteral("quit"), [&context] { context.parent()->close(); });
}

}  // namespace tvk::app
