// The document's files live with the files module; the window closes its
// busy editors, keeps its geometry and hands files dropped onto it over. A
// window built without the module saves and opens nothing, and lets itself
// be closed only while nothing is unsaved.
#include "app/shell/MainWindow.h"

#include "app/panel/CommandPanel.h"
#include "app/shell/DocumentController.h"
#include "app/shell/WindowModule.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSettings>

namespace tvk::app {

namespace {

DocumentFiles* filesOf(const MainWindow& window) {
  return window.context().find<DocumentFiles>();
}

}  // namespace

void MainWindow::closeBusyEditors() {
  if (sketchEditor) finishSketch(true);
  if (commandPanel && commandPanel->featureId != 0) commandPanel->apply();
}

bool MainWindow::confirmDiscard() {
  if (auto* files = filesOf(*this)) return files->confirmDiscard();
  closeBusyEditors();
  return !documentController->modified();
}

bool MainWindow::save() {
  auto* files = filesOf(*this);
  return files && files->save();
}

bool MainWindow::saveAs() {
  auto* files = filesOf(*this);
  return files && files->saveAs();
}

void MainWindow::openDialog() {
  if (auto* files = filesOf(*this)) files->openDialog();
}

bool MainWindow::openFile(const QString& path) {
  auto* files = filesOf(*this);
  return files && files->openFile(path);
}

void MainWindow::addRecentFile(const QString& path) {
  if (auto* files = filesOf(*this)) files->addRecentFile(path);
}

void MainWindow::saveGeometry() {
  QSettings().setValue(QStringLiteral("geometry"), QMainWindow::saveGeometry());
}

void MainWindow::importFile(const QString& path) {
  if (auto* files = filesOf(*this)) files->importFile(path);
}

void MainWindow::exportBodies(int onlyBody) {
  if (auto* files = filesOf(*this)) files->exportBodies(onlyBody);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (auto* files = filesOf(*this)) files->openDropped(event->mimeData()->urls());
}

}  // namespace tvk::app
