#include "app/commands/CommandWiring.h"
#include "app/commands/TitleBarWiring.h"

#include "app/shell/DocumentController.h"
#include "app/shell/WindowContext.h"
#include "app/shell/WindowModule.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include <functional>

namespace tvk::app {

void wireFileCommands(WindowContext& context) {
  connectCommand(context, "new", [&context] {
    if (!context.confirmDiscard()) return;
    context.document()->newDocument();
    context.viewer()->setStandardView(V3d_XposYnegZpos, false);
  });
  connectService(context, QStringLiteral("open"), &DocumentFiles::openDialog);
  connectService(context, QStringLiteral("save"), &DocumentFiles::save);
  connectService(context, QStringLiteral("saveas"), &DocumentFiles::saveAs);
  connectService(context, QStringLiteral("import"), &DocumentFiles::importFile, QString());
  connectService(context, QStringLiteral("export"), &DocumentFiles::exportBodies, 0);
  // Closing asks about unsaved changes.
  connectCommand(context, "quit", [&context] { context.parent()->close(); });
  if (QMenu* recent = context.parent()->findChild<QMenu*>(QLatin1String(kRecentMenuName)))
    QObject::connect(recent, &QMenu::aboutToShow, context.parent(), [&context, recent] {
      if (auto* files = context.find<DocumentFiles>()) files->fillRecentMenu(recent);
    });
}

}  // namespace tvk::app
