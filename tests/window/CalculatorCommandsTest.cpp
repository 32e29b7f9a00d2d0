// The calculator commands of the window: each runs its dialog modally over
// the window and returns once it is closed, without touching the document.
#include "app/calculators/BoltCalcDialog.h"
#include "app/calculators/FitCalcDialog.h"
#include "app/calculators/SpringCalcDialog.h"
#include "app/calculators/ToleranceChainDialog.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "tests/support/ModalAnswer.h"
#include "tests/window/WindowFixtures.h"

#include <QAction>
#include <QPushButton>

namespace tvk::test {
namespace {

// Each table row pairs a command id with the expected title and a qobject_cast test for the dialog
// class. The loop registers an answer for the next dialog, triggers the command, and compares what
// the answer noted once trigger() has returned.
TEST(CalculatorCommands, EachOpensItsDialogModally) {
  auto window = shownWindow();
  const struct {
    const char* id;
    const char* title;
    bool (*isIt)(QDialog*);
  } commands[] = {
      {"calc_fit", "Passungsrechner (ISO 286)",
       [](QDialog* d) { return bool(qobject_cast<app::FitCalcDialog*>(d)); }},
      {"calc_chain", "Toleranzkette",
       [](QDialog* d) { return bool(qobject_cast<app::ToleranceChainDialog*>(d)); }},
      {"calc_bolt", "Schraubenrechner (VDI 2230)",
       [](QDialog* d) { return bool(qobject_cast<app::BoltCalcDialog*>(d)); }},
      {"calc_spring", "Federrechner (Druckfeder, EN 13906-1)",
       [](QDialog* d) { return bool(qobject_cast<app::SpringCalcDialog*>(d)); }},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.id);
    QString title;
    bool modal = false;
    bool rightClass = false;
    QWidget* parent = nullptr;
    // Registered before the trigger, because a modal dialog holds trigger() until it closes and no
    // later line could reach it. Clicking "Schließen" is what lets the command return. The
    // variables filled here start at values that fail the checks below, so a dialog that does not
    // appear is noticed too.
    answerNextDialog([&](QDialog* dialog) {
      title = dialog->windowTitle();
      modal = dialog->isModal();
      rightClass = command.isIt(dialog);
      parent = dialog->parentWidget();
      for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Schließen")) button->click();
    });
    window->context().commands().action(QString::fromLatin1(command.id))->trigger();
    EXPECT_EQ(title, QString::fromUtf8(command.title));
    EXPECT_TRUE(modal);
    EXPECT_TRUE(rightClass);
    EXPECT_EQ(parent, window.get());
    // Destroyed when the command returns.
    EXPECT_TRUE(window->findChildren<app::TvkDialog*>().isEmpty());
  }
  // Checked once after the four commands have run in the same window: none of them may leave a
  // change or an undo step behind.
  EXPECT_FALSE(window->context().document()->modified());
  EXPECT_FALSE(window->context().document()->canUndo());
}

}  // namespace
}  // namespace tvk::test
