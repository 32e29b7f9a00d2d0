// The window's document-wide dialogs: each but the render dialog runs
// modally over the window, each is gone when it closes, and whatever they
// change they commit themselves.
#include "app/dialogs/DialogsModule.h"

#include "app/analysis/MassDialog.h"
#include "app/dialogs/AboutDialog.h"
#include "app/dialogs/AppearanceDialog.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/dialogs/ImportInfoDialog.h"
#include "app/dialogs/ParametersDialog.h"
#include "app/dialogs/RenderDialog.h"
#include "app/dialogs/SettingsDialog.h"
#include "app/dialogs/TurntableDialog.h"
#include "app/panel/CommandPanel.h"
#include "app/shell/ActiveTools.h"
#include "app/shell/DocumentController.h"
#include "app/shell/WindowContext.h"
#include "app/view/Scene.h"
#include "io/ImportResult.h"
#include "model/Document.h"

#include <QAction>

namespace tvk::app {

namespace {

const QString& noBodiesText() {
  static const QString text = QStringLiteral("Es gibt noch keine Körper");
  return text;
}

}  // namespace

void DialogsModule::addCommands() {
  addCommand(context_, QStringLiteral("parameters"), [this] { showParameters(); });
  addCommand(context_, QStringLiteral("settings"), [this] { showSettings(); });
  addCommand(context_, QStringLiteral("about"), [this] { showAbout(); });
  addCommand(context_, QStringLiteral("appearance"), [this] { showAppearance(0); });
  addCommand(context_, QStringLiteral("mass"), [this] { showMass(); });
  addCommand(context_, QStringLiteral("render"), [this] { showRender(); });
  addCommand(context_, QStringLiteral("turntable"), [this] {
    TurntableDialog dialog(&context_, context_.parent());
    dialog.exec();
  });
}

void DialogsModule::showParameters() {
  if (context_.tools().holdsCommands()) return;
  ParametersDialog dialog(context_.document(), context_.parent());
  // Its values change the model, which stays in sight to show them.
  placeKeepingModelInSight(dialog, *context_.viewer());
  dialog.exec();
}

void DialogsModule::showSettings() {
  SettingsDialog dialog(context_.parent());
  if (dialog.exec() == QDialog::Accepted) context_.loadSettings();
}

void DialogsModule::showAbout() {
  AboutDialog dialog(context_.parent());
  dialog.exec();
}

void DialogsModule::showAppearance(int bodyId) {
  if (!context_.document()->modelHasBody()) {
    context_.showToast(noBodiesText(), true);
    return;
  }
  if (bodyId == 0) {
    const QList<Pick> picks = context_.scene()->selection();
    if (!picks.isEmpty() && (picks.front().kind == Pick::Face || picks.front().kind == Pick::Edge))
      bodyId = picks.front().id;
  }
  AppearanceDialog dialog(context_.document(), bodyId, context_.parent());
  dialog.exec();
}

void DialogsModule::showMass() {
  if (!context_.document()->modelHasBody()) {
    context_.showToast(noBodiesText(), true);
    return;
  }
  MassDialog dialog(context_.document(), context_.parent());
  dialog.exec();
}

void DialogsModule::showRender() {
  auto* dialog = new RenderDialog(&context_);
  dialog->show();
}

void DialogsModule::showImportFailure(const io::ImportResult& result, const QString& path) {
  ImportInfoDialog dialog(result, path, context_.parent());
  dialog.exec();
}

}  // namespace tvk::app
