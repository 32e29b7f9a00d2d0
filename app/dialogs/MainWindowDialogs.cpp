// The window's document-wide dialogs: each runs modally over the window and
// is gone when it closes; whatever they change they commit themselves.
#include "app/dialogs/AboutDialog.h"
#include "app/dialogs/AppearanceDialog.h"
#include "app/dialogs/ParametersDialog.h"
#include "app/dialogs/SettingsDialog.h"
#include "app/panel/CommandPanel.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/view/Scene.h"
#include "model/Document.h"

#include <QAction>

namespace tvk::app {

namespace {

const QString& noBodiesText() {
  static const QString text = QStringLiteral("Es gibt noch keine Körper");
  return text;
}

}  // namespace

void MainWindow::showParametersDialog() {
  // Parameters change the model the sketch or the feature is being edited on.
  if (sketchEditor || commandPanel->featureId != 0) return;
  ParametersDialog dialog(documentController, this);
  dialog.exec();
}

void MainWindow::showSettingsDialog() {
  SettingsDialog dialog(this);
  if (dialog.exec() == QDialog::Accepted) loadSettings();
}

void MainWindow::showAboutDialog() {
  AboutDialog dialog(this);
  dialog.exec();
}

void MainWindow::showAppearanceDialog(int bodyId) {
  if (documentController->document().finalState.bodies.empty()) {
    showToast(noBodiesText(), true);
    return;
  }
  if (bodyId == 0) {
    const QList<Pick> picks = scene->selection();
    if (!picks.isEmpty() && (picks.front().kind == 1 || picks.front().kind == 2)) bodyId = picks.front().id;
  }
  AppearanceDialog dialog(documentController, bodyId, this);
  dialog.exec();
}

void MainWindow::showMassDialog() {
  if (documentController->document().finalState.bodies.empty()) {
    showToast(noBodiesText(), true);
    return;
  }
  const QAction* mass = actions.value(QStringLiteral("mass"));
  showNotAvailable(mass ? mass->text() : QStringLiteral("Masse"));
}

}  // namespace tvk::app
