// The 3D view's context menu in sketch mode: a dimension under the cursor
// gets the editor's own entries; elsewhere the drawing tools, the entries for
// the editor's selection, the dimension display and the two ways out. It
// lives with the editor because the window below this folder cannot see it.
#include "app/shell/MainWindow.h"
#include "app/sketcher/SketchEditor.h"
#include "app/theme/Theme.h"
#include "app/view/Viewer.h"

#include <QActionGroup>
#include <QMenu>

namespace tvk::app {

void MainWindow::fillSketchContextMenu(QMenu* menu, const QPoint& globalPos) {
  const int dimension = sketchEditor->dimensionAt(viewer->mapFromGlobal(globalPos));
  if (dimension != 0) {
    sketchEditor->showDimensionMenu(menu, dimension);
    return;
  }
  const Theme& theme = Theme::instance();
  connect(
      menu->addAction(theme.icon(QStringLiteral("finish"), theme.success), QStringLiteral("Skizze beenden")),
      &QAction::triggered, this, [this] { finishSketch(true); });
  menu->addSeparator();
  for (const char* id : {"sk_line", "sk_rect", "sk_circle", "sk_arc3", "sk_dimension", "sk_trim"})
    if (QAction* action = actions.value(QString::fromLatin1(id))) menu->addAction(action);
  menu->addSeparator();
  if (!sketchEditor->selectedEntities.empty() || !sketchEditor->selectedConstraints.empty()) {
    if (QAction* construction = actions.value(QStringLiteral("sk_construction")))
      menu->addAction(construction);
    connect(menu->addAction(theme.icon(QStringLiteral("delete"), theme.danger), QStringLiteral("Löschen")),
            &QAction::triggered, this, [this] {
              if (sketchEditor) sketchEditor->deleteSelection();
            });
  }
  QMenu* display =
      menu->addMenu(theme.icon(QStringLiteral("dimension")), QStringLiteral("Maße anzeigen als"));
  auto* modes = new QActionGroup(display);
  const int current = sketchEditor->dimDisplayMode();
  int mode = 0;
  for (const QString& text :
       {QStringLiteral("Wert"), QStringLiteral("Name (d1, d2 …)"), QStringLiteral("Name = Wert / Formel")}) {
    QAction* entry = display->addAction(text);
    entry->setCheckable(true);
    entry->setChecked(mode == current);
    modes->addAction(entry);
    connect(entry, &QAction::triggered, this, [this, mode] {
      if (sketchEditor) sketchEditor->setDimDisplayMode(mode);
    });
    ++mode;
  }
  connect(menu->addAction(theme.icon(QStringLiteral("cancel")), QStringLiteral("Skizze verwerfen")),
          &QAction::triggered, this, [this] { finishSketch(false); });
}

}  // namespace tvk::app
