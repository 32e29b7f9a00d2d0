#include "app/manufacturing/ManufacturingModule.h"

#include <QDir>
#include <QFileInfo>

#include "app/manufacturing/CostDialog.h"
#include "app/manufacturing/CutListDialog.h"
#include "app/manufacturing/FlatPatternDxf.h"
#include "app/manufacturing/NestingDialog.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/shell/WindowContext.h"

namespace tvk::app {

void ManufacturingModule::addCommands() {
  addCommand(context_, QStringLiteral("cost"), [this] {
    CostDialog dialog(context_.document(), context_.parent());
    dialog.exec();
  });
  addCommand(context_, QStringLiteral("nesting"), [this] {
    NestingDialog dialog(context_.document(), context_.parent());
    dialog.exec();
  });
  addCommand(context_, QStringLiteral("cutlist"), [this] {
    CutListDialog dialog(context_.document(), context_.parent());
    dialog.exec();
  });
  addCommand(context_, QStringLiteral("flat_dxf"), [this] { writeFlatPattern(); });
}

// Asks beside the last folder under the document's title; the chosen file's
// folder becomes the last one.
void ManufacturingModule::writeFlatPattern() {
  const DocumentController& controller = *context_.document();
  if (const QString missing = missingFlatPattern(controller); !missing.isEmpty()) {
    context_.showToast(missing, true);
    return;
  }
  const QString proposed =
      QDir(platform::lastDir()).filePath(controller.title() + QStringLiteral("_Abwicklung.dxf"));
  const QString path = platform::saveFileName(context_.parent(), QStringLiteral("Abwicklung als DXF"),
                                              proposed, QStringLiteral("DXF (*.dxf)"));
  if (path.isEmpty()) return;
  platform::rememberDir(path);
  const QString error = exportFlatPatternDxf(controller, path);
  if (error.isEmpty())
    context_.showToast(QStringLiteral("Abwicklung gespeichert: ") + QFileInfo(path).fileName(), false);
  else
    context_.showToast(error, true);
}

}  // namespace tvk::app
