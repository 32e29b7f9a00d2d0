// The document's dialogs, which live with the dialogs module, and the
// annotations laid over the whole view.
#include "app/shell/MainWindow.h"

#include "app/shell/DocumentController.h"
#include "app/shell/WindowModule.h"
#include "app/view/AnnotationOverlay.h"
#include "app/view/Viewer.h"

namespace tvk::app {

void MainWindow::onViewerResized() {
  annotationOverlay->setGeometry(QRect(QPoint(0, 0), viewer->size()));
}

void MainWindow::showParametersDialog() {
  if (auto* dialogs = modules->find<DocumentDialogs>()) dialogs->showParameters();
}

void MainWindow::showSettingsDialog() {
  if (auto* dialogs = modules->find<DocumentDialogs>()) dialogs->showSettings();
}

void MainWindow::showAboutDialog() {
  if (auto* dialogs = modules->find<DocumentDialogs>()) dialogs->showAbout();
}

void MainWindow::showAppearanceDialog(int bodyId) {
  if (auto* dialogs = modules->find<DocumentDialogs>()) dialogs->showAppearance(bodyId);
}

void MainWindow::showMassDialog() {
  if (auto* dialogs = modules->find<DocumentDialogs>()) dialogs->showMass();
}

void MainWindow::showRenderDialog() {
  if (auto* dialogs = modules->find<DocumentDialogs>()) dialogs->showRender();
}

QMainWindow* MainWindow::openDrawing() {
  auto* drawings = modules->find<DrawingEditing>();
  return drawings ? drawings->openDrawingWindow() : nullptr;
}

}  // namespace tvk::app
