// Qt's own file dialog on a real screen: the long list of file types that
// inserting a component offers shows whole in the dialog's type box.
#include "app/platform/FileDialogs.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QDialog>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

TEST(FileDialogWindow, LongFileTypesShowWhole) {
  QTemporaryDir dir;
  const QString filter = QStringLiteral(
      "Bauteile und Baugruppen (*.tvpart *.tvasm *.par *.psm *.asm *.f3d *.f3z *.step *.stp *.iges *.igs "
      "*.stl *.obj *.x_b *.brep);;Alle Dateien (*)");
  int needed = 0, shown = 0;
  answerNextDialog([&](QDialog* dialog) {
    if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
      QStyleOptionComboBox option;
      option.initFrom(types);
      shown = types->style()
                  ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, types)
                  .width();
      needed = types->fontMetrics().horizontalAdvance(types->currentText());
    }
    EXPECT_TRUE(dialog->grab().save(screenshotPath(QStringLiteral("file-dialog-types.png"))));
    dialog->reject();
  });
  EXPECT_TRUE(app::platform::openFileName(nullptr, QStringLiteral("Komponente einfügen"), dir.path(), filter)
                  .isEmpty());
  EXPECT_GT(needed, 0);
  EXPECT_GE(shown, needed);
}

}  // namespace
}  // namespace tvk::test
