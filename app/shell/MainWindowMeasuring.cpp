// Measuring, the section view and the interference check live with their
// module; a window built without it does none of them.
#include "app/shell/MainWindow.h"

#include "app/shell/WindowModule.h"

namespace tvk::app {

namespace {

ModelInspection* inspectionOf(const MainWindow& window) {
  return window.context().find<ModelInspection>();
}

}  // namespace

void MainWindow::showMeasurePanel() {
  if (auto* inspection = inspectionOf(*this)) inspection->toggleMeasurePanel();
}

void MainWindow::toggleSectionView() {
  if (auto* inspection = inspectionOf(*this)) inspection->toggleSectionView();
}

void MainWindow::checkInterference() {
  if (auto* inspection = inspectionOf(*this)) inspection->checkInterference();
}

}  // namespace tvk::app
