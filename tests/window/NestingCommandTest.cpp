// The nesting command as a new user meets it: the example sheet-metal part,
// the dialog instead of a "not available" toast, twenty copies of the flat
// pattern saved as DXF through the file dialog and read back.
#include "app/manufacturing/NestingDialog.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/shell/Examples.h"
#include "model/Document.h"
#include "tests/app/DialogWidgets.h"
#include "tests/app/NestingFixtures.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/window/WindowFixtures.h"

#include <QAction>
#include <QSpinBox>
#include <QTableWidget>

namespace tvk::test {
namespace {

TEST(NestingCommand, ExampleSheetNestedAndSavedAsDxf) {
  auto window = shownWindow();
  window->buildExample(QStringLiteral("sheet"));
  TempDir dir;
  const QString path = dir.file(QStringLiteral("tafeln.dxf"));
  app::platform::setFileDialogOverride(
      [&](const app::platform::FileDialogRequest&) { return QStringList{path}; });
  window->context().toast()->hide();
  QStringList rows;
  app::NestResult result;
  bool modal = false;
  answerNextDialog([&](QDialog* dialog) {
    modal = dialog->isModal();
    auto* table = dialog->findChild<QTableWidget*>();
    for (int row = 0; row < table->rowCount(); ++row) rows << table->item(row, 0)->text();
    if (table->rowCount() == 1) qobject_cast<QSpinBox*>(table->cellWidget(0, 2))->setValue(20);
    buttonNamed(dialog, QStringLiteral("DXF speichern …"))->click();
    result = dialog->findChild<app::NestPreview*>()->result;
    dialog->accept();
  });
  window->context().commands().action(QStringLiteral("nesting"))->trigger();
  app::platform::setFileDialogOverride({});
  EXPECT_TRUE(modal);
  EXPECT_FALSE(window->context().toast()->isVisible()) << toastText(*window).toStdString();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Abwicklung "))) << rows[0].toStdString();
  ASSERT_EQ(result.placements.size(), 20u);

  // The flat pattern has two holes: three loops a copy, and a frame a sheet.
  io::DxfDrawing drawing;
  ASSERT_TRUE(io::readDxfFile(path, &drawing, nullptr));
  EXPECT_EQ(drawing.skipped, result.sheets);
  EXPECT_EQ(chainedLoops(drawing).size(), std::size_t(result.sheets + 20 * 3));
}

}  // namespace
}  // namespace tvk::test
