// The seam later widget tests rely on: a modal prompt answered with a text,
// and a dialog without the asked-for button rejected instead of left open.
#include "tests/support/ModalAnswer.h"

#include <QDialog>
#include <QInputDialog>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

TEST(ModalAnswer, TypesTheTextAndClicksTheButton) {
  ModalAnswer answer(QStringLiteral("OK"), QStringLiteral("Welle"));
  bool ok = false;
  const QString text = QInputDialog::getText(nullptr, QStringLiteral("Name"), QStringLiteral("Name:"),
                                             QLineEdit::Normal, QStringLiteral("alt"), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(text, QStringLiteral("Welle"));
  EXPECT_EQ(answer.seen().title, QStringLiteral("Name"));
}

TEST(ModalAnswer, RejectsADialogWithoutTheButton) {
  ModalAnswer answer(QStringLiteral("Gibt es nicht"));
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Leer"));
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_TRUE(answer.seen().shown);
  EXPECT_TRUE(answer.seen().buttons.isEmpty());
}

}  // namespace
}  // namespace tvk::test
