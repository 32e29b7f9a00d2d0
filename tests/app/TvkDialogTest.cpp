// The dialog frame and the one-line text prompt built on it.
#include "app/shell/TvkDialog.h"
#include "app/theme/Theme.h"
#include "tests/support/ModalAnswer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::Theme;
using app::TvkDialog;

// Between two buttons of a row: a gap the eye sees as one.
constexpr int kButtonGap = 6;

// QImage compares contents, and images of different formats count as unequal, so both sides go
// through one format before the pixels are compared.
QImage imageOf(const QPixmap& pixmap) {
  return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Searches the whole widget tree below the dialog, not just the button row, and takes the first
// exact match. The result is null when no text fits.
QPushButton* buttonNamed(QDialog* dialog, const QString& text) {
  for (QPushButton* button : dialog->findChildren<QPushButton*>())
    if (button->text() == text) return button;
  return nullptr;
}

TEST(TvkDialog, HeaderShowsTheAccentIconAndTheTitle) {
  TvkDialog dialog(QStringLiteral("Bohrung"), QStringLiteral("hole"), nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Bohrung"));
  auto* header = dialog.findChild<QWidget*>(QStringLiteral("CommandHeader"));
  ASSERT_NE(header, nullptr);
  // A plain QWidget paints a background from a style sheet only with this attribute set.
  EXPECT_TRUE(header->testAttribute(Qt::WA_StyledBackground));
  const QList<QLabel*> labels = header->findChildren<QLabel*>();
  // Pins the number first, since the checks below address the icon as label 0 and the heading as
  // label 1.
  ASSERT_EQ(labels.size(), 2);
  const Theme& theme = Theme::instance();
  EXPECT_EQ(imageOf(labels[0]->pixmap()),
            imageOf(theme.iconPixmap(QStringLiteral("hole"), 22, theme.accent)));
  EXPECT_EQ(labels[1]->objectName(), QStringLiteral("PanelHeading"));
  EXPECT_EQ(labels[1]->text(), QStringLiteral("Bohrung"));
  // The body hangs directly under the dialog and not inside the header.
  EXPECT_EQ(dialog.body->parentWidget(), &dialog);
}

TEST(TvkDialog, PlainButtonRejectsAndTheLastPrimaryIsTheDefault) {
  TvkDialog lone(QStringLiteral("Info"), QStringLiteral("info"), nullptr);
  QPushButton* close = lone.addButton(QStringLiteral("Schließen"), false);
  EXPECT_NE(close->objectName(), QStringLiteral("Primary"));
  // A spy counts only what is emitted after it was made, so both must exist before the click.
  QSignalSpy rejected(&lone, &QDialog::rejected);
  QSignalSpy accepted(&lone, &QDialog::accepted);
  lone.show();
  close->click();
  EXPECT_EQ(rejected.count(), 1);
  EXPECT_EQ(accepted.count(), 0);
  EXPECT_FALSE(lone.isVisible());

  // With two primary buttons the default has to move on: the second one added takes it from the
  // first.
  TvkDialog two(QStringLiteral("Zwei"), QStringLiteral("info"), nullptr);
  QPushButton* first = two.addButton(QStringLiteral("Anwenden"), true);
  QPushButton* second = two.addButton(QStringLiteral("Fertig"), true);
  EXPECT_EQ(first->objectName(), QStringLiteral("Primary"));
  EXPECT_EQ(second->objectName(), QStringLiteral("Primary"));
  EXPECT_FALSE(first->isDefault());
  EXPECT_TRUE(second->isDefault());
  // Buttons sit right of a stretch in the order they were added.
  EXPECT_EQ(two.buttons->indexOf(first), 1);
  // The stretch takes index 0, so the first button added has index 1 and the second index 2. A
  // widget that is not in the layout would give -1.
  EXPECT_EQ(two.buttons->indexOf(second), 2);
  // A primary button does only what its caller connects: it does not close.
  QSignalSpy secondClicked(second, &QPushButton::clicked);
  // QDialog emits finished for accept and reject alike, so this one spy catches either way of
  // closing.
  QSignalSpy twoClosed(&two, &QDialog::finished);
  two.show();
  // The key goes to the dialog and not to a button. QDialog then clicks its visible default
  // button, which is why the dialog is shown first.
  QTest::keyClick(&two, Qt::Key_Return);
  EXPECT_EQ(secondClicked.count(), 1);
  EXPECT_EQ(twoClosed.count(), 0);
}

// The row sits in a column without spacing; it keeps a gap of its own, so
// that three buttons side by side read as three.
TEST(TvkDialog, ButtonsOfTheRowDoNotTouch) {
  TvkDialog dialog(QStringLiteral("Stückliste"), QStringLiteral("info"), nullptr);
  const QList<QPushButton*> row = {dialog.addButton(QStringLiteral("Als CSV kopieren"), false),
                                   dialog.addButton(QStringLiteral("Als Excel …"), false),
                                   dialog.addButton(QStringLiteral("Schließen"), true)};
  dialog.show();
  // The buttons get their final positions only when the layout has run, so the geometry is read
  // after the window is exposed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // QRect::right() is the last pixel inside, x + width - 1, hence the extra -1. A button at x 10
  // with width 80 ends at 89; a neighbour at x 96 gives 96 - 89 - 1 = 6, just enough.
  for (int i = 1; i < row.size(); ++i)
    EXPECT_GE(row[i]->x() - row[i - 1]->geometry().right() - 1, kButtonGap) << i;
}

// The first two ways leave the prompt rejected, the last two accepted.
enum class Answer { Escape, Cancel, Ok, ReturnInField };

struct PromptCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores only.
  const char* label;
  Answer answer;
  bool accepted;
};

class PromptText : public ::testing::TestWithParam<PromptCase> {};

TEST_P(PromptText, ReturnsTheEditedTextAndWhetherItWasAccepted) {
  const PromptCase& c = GetParam();
  // The checks on the dialog sit in a callback. Without this flag the test could pass although no
  // dialog ever came up.
  bool seen = false;
  // Has to be set up before promptText is called: that call returns only once the dialog is
  // closed, and it is this callback that closes it.
  answerNextDialog([&](QDialog* dialog) {
    seen = true;
    EXPECT_TRUE(dialog->isModal());
    // 380 × 160 asked; the layout may need a few pixels more height.
    EXPECT_EQ(dialog->size(), QSize(380, std::max(160, dialog->minimumSizeHint().height())));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Umbenennen"));
    auto* field = dialog->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    // The old name is selected as a whole, so typing replaces it.
    EXPECT_EQ(field->selectedText(), QStringLiteral("Körper 1"));
    const Theme& theme = Theme::instance();
    auto* header = dialog->findChild<QWidget*>(QStringLiteral("CommandHeader"));
    EXPECT_EQ(imageOf(header->findChildren<QLabel*>().first()->pixmap()),
              imageOf(theme.iconPixmap(QStringLiteral("edit"), 22, theme.accent)));
    EXPECT_EQ(buttonNamed(dialog, QStringLiteral("OK"))->objectName(), QStringLiteral("Primary"));
    // The text is changed before any answer is given, so the rejecting answers are tested with an
    // edited field too.
    field->setText(QStringLiteral("Gehäuse"));
    switch (c.answer) {
      case Answer::Escape:
        QTest::keyClick(field, Qt::Key_Escape);
        break;
      case Answer::Cancel:
        buttonNamed(dialog, QStringLiteral("Abbrechen"))->click();
        break;
      case Answer::Ok:
        buttonNamed(dialog, QStringLiteral("OK"))->click();
        break;
      case Answer::ReturnInField:
        // Return is pressed in the field, not on a button, and must still accept the prompt.
        QTest::keyClick(field, Qt::Key_Return);
        break;
    }
  });
  // Starts as the opposite of what is expected, so a flag that promptText leaves untouched fails.
  // In the "Ok" case it starts false and has to come back true.
  bool ok = !c.accepted;
  const QString text = app::promptText(nullptr, QStringLiteral("Umbenennen"), QStringLiteral("Name:"),
                                       QStringLiteral("Körper 1"), &ok);
  EXPECT_TRUE(seen);
  EXPECT_EQ(ok, c.accepted);
  // The edited text comes back even after Escape or Cancel. A caller can tell a rejected prompt
  // only by the flag.
  EXPECT_EQ(text, QStringLiteral("Gehäuse"));
}

INSTANTIATE_TEST_SUITE_P(Answers, PromptText,
                         ::testing::Values(PromptCase{"Escape", Answer::Escape, false},
                                           PromptCase{"Cancel", Answer::Cancel, false},
                                           PromptCase{"Ok", Answer::Ok, true},
                                           PromptCase{"ReturnInField", Answer::ReturnInField, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// The flag is optional: with a null pointer the text is still returned, here after a rejected
// dialog.
TEST(PromptTextWithoutOk, OnlyReturnsTheText) {
  answerNextDialog([](QDialog* dialog) {
    dialog->findChild<QLineEdit*>()->setText(QStringLiteral("Neu"));
    dialog->reject();
  });
  EXPECT_EQ(app::promptText(nullptr, QStringLiteral("Name"), QStringLiteral("Name:"), QString(), nullptr),
            QStringLiteral("Neu"));
}

}  // namespace
}  // namespace tvk::test
