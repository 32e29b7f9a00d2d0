#include "app/macros/MacrosModule.h"

#include "app/dialogs/DialogPlacement.h"
#include "app/macros/BatchConvertDialog.h"
#include "app/macros/MacroDialog.h"
#include "app/macros/VariantDialog.h"
#include "app/shell/WindowContext.h"

namespace tvk::app {

void MacrosModule::addCommands() {
  addCommand(context_, QStringLiteral("macro"), [this] { showMacros(); });
  addCommand(context_, QStringLiteral("variants"), [this] { showVariants(); });
  addCommand(context_, QStringLiteral("batch"), [this] { showBatch(); });
}

MacroDialog* MacrosModule::showMacros() {
  auto* dialog = new MacroDialog(&context_, context_.parent());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Its recorder takes features made in the window: it opens where it hides
  // the least of the model.
  placeKeepingModelInSight(*dialog, *context_.viewer());
  dialog->show();
  return dialog;
}

void MacrosModule::showVariants() {
  VariantDialog dialog(&context_, context_.parent());
  dialog.exec();
}

void MacrosModule::showBatch() {
  BatchConvertDialog dialog(context_.parent());
  dialog.exec();
}

}  // namespace tvk::app
