#include "app/shell/Examples.h"

#include "app/automation/ExampleModels.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/tree/Browser.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "model/Document.h"

namespace tvk::app {

void buildExample(WindowContext& context, const QString& key) {
  DocumentController& controller = *context.document();
  controller.newDocument();
  fillExample(controller.document(), key, [&controller] { controller.apply({Edit::Whole, {}, {}}); });
  // After an unknown key the commit finds nothing changed and records nothing.
  controller.apply({Edit::Whole, QStringLiteral("Beispiel"), {}});
  context.browser()->refresh();
  // The camera is fitted to the model shown.
  context.scene()->flush();
  context.viewer()->setStandardView(V3d_XposYnegZpos, false);
  context.viewer()->fitAll(false);
}

void MainWindow::buildExample(const QString& key) {
  tvk::app::buildExample(*context_, key);
}

void openExample(WindowContext& context, const QString& key) {
  if (context.confirmDiscard()) buildExample(context, key);
}

}  // namespace tvk::app
