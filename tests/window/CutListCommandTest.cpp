// The cut list and the flat pattern as a new user meets them on the example
// models: the frame's bars saved as CSV through the file dialog and held
// against the bars, the sheet's flat pattern saved as DXF and read back.
#include "app/manufacturing/CutList.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/shell/Examples.h"
#include "io/DxfDrawing.h"
#include "model/Document.h"
#include "sketch/ProfileRegions.h"
#include "sketch/Sketch.h"
#include "tests/app/CutListFixtures.h"
#include "tests/app/DialogWidgets.h"
#include "tests/app/NestingFixtures.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/window/WindowFixtures.h"

#include <BRepAdaptor_Surface.hxx>
#include <gp_Ax3.hxx>

#include <QAction>
#include <QTabWidget>

namespace tvk::test {
namespace {

// Runs two export commands on example models and measures the written files against the bodies of
// the document. An override answers the file dialog with a path in a temporary folder; it is set
// before the action is triggered and cleared straight after. The cut list also passes through a
// dialog of its own, whose answer has to be registered before the trigger as well.
TEST(CutListCommand, ExampleFrameSavedAsCsv) {
  auto window = shownWindow();
  window->buildExample(QStringLiteral("frame"));
  const model::Document& doc = window->context().document()->document();
  TempDir dir;
  const QString path = dir.file(QStringLiteral("liste.csv"));
  app::platform::setFileDialogOverride(
      [&](const app::platform::FileDialogRequest&) { return QStringList{path}; });
  // Hidden first, so that a toast visible after the export was raised in between and not left over
  // from building the example.
  window->context().toast()->hide();
  QString tab;
  answerNextDialog([&](QDialog* dialog) {
    auto* tabs = dialog->findChild<QTabWidget*>();
    tab = tabs->tabText(tabs->currentIndex());
    buttonNamed(dialog, QStringLiteral("CSV speichern …"))->click();
    dialog->accept();
  });
  window->context().commands().action(QStringLiteral("cutlist"))->trigger();
  app::platform::setFileDialogOverride({});
  EXPECT_FALSE(window->context().toast()->isVisible()) << toastText(*window).toStdString();
  EXPECT_TRUE(tab.startsWith(QStringLiteral("Profile ("))) << tab.toStdString();

  // Each bar's extent along its member and its steel mass in a row of the file.
  const QStringList lines = QString::fromUtf8(readAll(path).mid(3)).split(QLatin1Char('\n'));
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines[0], QStringLiteral("Profile"));
  std::vector<QStringList> rows;
  for (int i = 2; i < lines.size() && !lines[i].startsWith(QStringLiteral("Stablänge")); ++i)
    rows.push_back(lines[i].split(QLatin1Char(';')));
  int bars = 0, counted = 0;
  // Column 5 holds the number of pieces; a row too short for it yields an empty text and counts as
  // 0.
  for (const QStringList& row : rows) counted += row.value(5).toInt();
  for (const auto& [id, body] : doc.finalState.bodies) {
    if (body.info.value(QStringLiteral("kind")).toString() != QLatin1String("frame")) continue;
    ++bars;
    const double extent = sortedSides(body.shape)[0];
    // Cubic millimetres times g/cm³ over a million gives kilograms: 100000 mm³ weigh 0.785 kg.
    const double kg = volumeOf(body.shape) * 7.85 / 1e6;
    bool found = false;
    // Equal bars may match the same row; the sum of pieces checked at the end shows whether the
    // row counts them.
    for (const QStringList& row : rows)
      found = found || (std::abs(leadingNumber(row[2]) - extent) <= 0.1 &&
                        std::abs(leadingNumber(row[6]) - kg) <= kg * 5e-3);
    EXPECT_TRUE(found) << "bar " << id << " of " << extent << " mm";
  }
  EXPECT_GT(bars, 4);  // the frame and its middle member
  EXPECT_EQ(counted, bars);
}

TEST(CutListCommand, ExampleSheetFlatPatternAsDxf) {
  auto window = shownWindow();
  window->buildExample(QStringLiteral("sheet"));
  TempDir dir;
  const QString path = dir.file(QStringLiteral("blech.dxf"));
  app::platform::setFileDialogOverride(
      [&](const app::platform::FileDialogRequest&) { return QStringList{path}; });
  window->context().commands().action(QStringLiteral("flat_dxf"))->trigger();
  app::platform::setFileDialogOverride({});
  EXPECT_EQ(toastText(*window), QStringLiteral("Abwicklung gespeichert: blech.dxf"));

  io::DxfDrawing drawing;
  ASSERT_TRUE(io::readDxfFile(path, &drawing, nullptr));
  int bendLines = 0;
  for (const io::DxfLine& line : drawing.lines) bendLines += line.construction ? 1 : 0;
  EXPECT_EQ(bendLines, 4);  // two flanges, both edges of each bend zone
  sketch::Sketch sketch;
  drawing.addToSketch(sketch, 0, 0);
  double area = 0;
  // Regions that are not filled stay out of the sum.
  for (const sketch::ProfileRegion& region : sketch::profileRegions(sketch, gp_Ax3()))
    if (region.filled) area += region.area;
  double kernel = 0;
  for (const auto& [id, body] : window->context().document()->document().finalState.bodies)
    if (body.info.value(QStringLiteral("kind")).toString() == QLatin1String("flat"))
      kernel = largestPlanarFaceArea(body.shape);
  // The bound is 7200 less two circles of radius 4, about 7099.5 mm². Without a flat body the
  // value stays 0 and the test stops here.
  ASSERT_GT(kernel, 120 * 60 - 2 * M_PI * 16);
  // The tolerance is 0.2 %, about 14 mm² on 7200 mm².
  EXPECT_NEAR(area, kernel, kernel * 2e-3);
}

}  // namespace
}  // namespace tvk::test
