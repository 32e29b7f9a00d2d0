#include "app/shell/Examples.h"

#include "app/automation/ExampleModels.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/tree/Browser.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "model/Document.h"

namespace tvk::app {

void buildExample(MainWindow& window, const QString& key) {
  DocumentController& controller = *window.documentController;
  controller.newDocument();
  fillExample(controller.document(), key, [&controller] { controller.rebuild(); });
  // After an unknown key the commit finds nothing changed and only rebuilds.
  controller.commit(QStringLiteral("Beispiel"));
  window.browser->refresh();
  window.scene->rebuild();
  window.viewer->setStandardView(V3d_XposYnegZpos, false);
  window.viewer->fitAll(false);
}

void MainWindow::buildExample(const QString& key) {
  tvk::app::buildExample(*this, key);
}

void openExample(MainWindow& window, const QString& key) {
  if (window.confirmDiscard()) window.buildExample(key);
}

}  // namespace tvk::app
