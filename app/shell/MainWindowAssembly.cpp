// The assembly work lives with the assembly module; the window answers which
// component is selected and hands the rest on. A window built without the
// module changes nothing.
#include "app/shell/MainWindow.h"

#include "app/shell/ComponentSelection.h"
#include "app/shell/WindowModule.h"
#include "app/tree/Browser.h"
#include "app/view/Pick.h"
#include "app/view/Scene.h"
#include "model/ComponentBodies.h"

namespace tvk::app {

int componentOfSelection(const QList<Pick>& picks, const QList<QTreeWidgetItem*>& treeItems) {
  for (const Pick& pick : picks)
    if (pick.id >= model::kComponentBodyBase) return model::componentOfBody(pick.id);
  for (const QTreeWidgetItem* item : treeItems)
    if (item && item->data(0, Browser::kKindRole).toInt() == Browser::ComponentRow)
      return item->data(0, Browser::kIdRole).toInt();
  return 0;
}

int MainWindow::selectedComponent() const {
  return componentOfSelection(scene->selection(), browser->selectedItems());
}

void MainWindow::insertComponent(const QString& path) {
  if (auto* assembly = modules->find<AssemblyEditing>()) assembly->insertComponent(path);
}

void MainWindow::startMate(const QString& kind) {
  if (auto* assembly = modules->find<AssemblyEditing>()) assembly->startMate(kind);
}

void MainWindow::toggleComponentFixed(int componentId) {
  if (auto* assembly = modules->find<AssemblyEditing>()) assembly->toggleComponentFixed(componentId);
}

void MainWindow::moveComponent(int componentId) {
  if (auto* assembly = modules->find<AssemblyEditing>()) assembly->moveComponent(componentId);
}

void MainWindow::showBom() {
  if (auto* assembly = modules->find<AssemblyEditing>()) assembly->showBom();
}

void MainWindow::showExplode() {
  if (auto* assembly = modules->find<AssemblyEditing>()) assembly->showExplode();
}

bool MainWindow::openSolidEdgeAssembly(const QString& path) {
  auto* assembly = modules->find<AssemblyEditing>();
  return assembly && assembly->openSolidEdgeAssembly(path);
}

}  // namespace tvk::app
