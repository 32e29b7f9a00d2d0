// The nesting dialog on hand-made and real flat parts: the listed parts, the
// summary, the presets, the sheets as DXF read back by the program's own
// reader, and its picture.
#include "app/manufacturing/NestingDialog.h"
#include "app/platform/FileDialogs.h"
#include "app/theme/Theme.h"
#include "drawing/NumberFormat.h"
#include "tests/app/DialogWidgets.h"
#include "tests/app/NestingFixtures.h"
#include "tests/support/ChildRun.h"
#include "tests/support/TestSupport.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <gp_Ax2.hxx>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using drawing::formatNumber;

void addBody(model::Document& doc, int id, const TopoDS_Shape& shape, const QString& name = {}) {
  model::Body body;
  body.id = id;
  body.name = name.isEmpty() ? QStringLiteral("Körper %1").arg(id) : name;
  body.shape = shape;
  doc.finalState.bodies[id] = body;
}

// A plate of w × h × 3 with a round hole of the radius in its middle.
TopoDS_Shape holedPlate(double w, double h, double r) {
  const TopoDS_Shape bore =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(w / 2, h / 2, -1), gp::DZ()), r, 5).Shape();
  return BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(w, h, 3).Shape(), bore).Shape();
}

struct Widgets {
  explicit Widgets(const app::NestingDialog& d) {
    table = d.findChild<QTableWidget*>();
    preset = d.findChild<QComboBox*>();
    const QList<QDoubleSpinBox*> fields = d.findChildren<QDoubleSpinBox*>();
    for (QDoubleSpinBox* f : fields) (f->maximum() == 200 ? gap : width ? height : width) = f;
    turning = d.findChild<QCheckBox*>();
    preview = d.findChild<app::NestPreview*>();
    for (QLabel* label : d.findChildren<QLabel*>())
      if (label->objectName() == QLatin1String("Hint")) hint = label;
  }
  QSpinBox* quantity(int row) const { return qobject_cast<QSpinBox*>(table->cellWidget(row, 2)); }
  QTableWidget* table = nullptr;
  QComboBox* preset = nullptr;
  QDoubleSpinBox *width = nullptr, *height = nullptr, *gap = nullptr;
  QCheckBox* turning = nullptr;
  app::NestPreview* preview = nullptr;
  QLabel* hint = nullptr;
};

class NestingDialogTest : public ManufacturingDialogTest {
 protected:
  model::Document& doc = controller.document();
};

TEST_F(NestingDialogTest, ListsFlatPatternsElseEveryBodyWithAPlanarFace) {
  addBody(doc, 100, BRepPrimAPI_MakeBox(123.46, 50, 3).Shape(), QStringLiteral("Lasche"));
  addBody(doc, 200, BRepPrimAPI_MakeSphere(20).Shape());
  addBody(doc, 300, BRepPrimAPI_MakeCylinder(15, 40).Shape());
  {
    app::NestingDialog dialog(&controller, nullptr);
    const Widgets w(dialog);
    ASSERT_EQ(w.table->rowCount(), 2);
    EXPECT_EQ(w.table->item(0, 0)->text(), QStringLiteral("Lasche"));
    EXPECT_EQ(w.table->item(0, 1)->text(), QStringLiteral("123,5 × 50,0"));
    EXPECT_EQ(w.table->item(1, 0)->text(), QStringLiteral("Körper 300"));
    EXPECT_EQ(w.quantity(1)->value(), 1);
    EXPECT_EQ(w.quantity(1)->maximum(), 9999);
  }
  buildSheetPart(controller, 200, 120, {{40, 10}}, 10);
  {
    app::NestingDialog dialog(&controller, nullptr);
    const Widgets w(dialog);
    ASSERT_EQ(w.table->rowCount(), 1);  // not the folded part
    EXPECT_TRUE(w.table->item(0, 0)->text().startsWith(QStringLiteral("Abwicklung ")));
  }
  controller.newDocument();  // a new document object
  addBody(controller.document(), 100, BRepPrimAPI_MakeSphere(20).Shape());
  app::NestingDialog dialog(&controller, nullptr);
  const Widgets w(dialog);
  EXPECT_EQ(w.table->rowCount(), 0);
  EXPECT_EQ(w.hint->text(),
            QStringLiteral("Keine ebenen Teile gefunden – für Blech zuerst eine Abwicklung erzeugen"));
  EXPECT_EQ(w.preview->result.sheets, 0);
}

TEST_F(NestingDialogTest, SummaryPresetsAndTurning) {
  addBody(doc, 100, BRepPrimAPI_MakeBox(2000, 500, 3).Shape());
  app::NestingDialog dialog(&controller, nullptr);
  const Widgets w(dialog);
  // 2000 × 500 on 3000 × 1500: one third of the sheet.
  EXPECT_EQ(w.hint->text(), QStringLiteral("1 Teile auf 1 Tafel(n) · Ausnutzung 22,2 %"));
  w.width->setValue(1000);
  w.height->setValue(3000);
  EXPECT_EQ(w.hint->text(), QStringLiteral("1 Teile auf 1 Tafel(n) · Ausnutzung 33,3 %"));
  w.turning->setChecked(false);  // fits only turned now
  EXPECT_EQ(w.hint->text(),
            QStringLiteral("0 Teile auf 0 Tafel(n) · Ausnutzung 0,0 % · 1 Teil(e) größer als die Tafel"));
  w.turning->setChecked(true);

  QSignalSpy widthChanged(w.width, &QDoubleSpinBox::valueChanged);
  QSignalSpy heightChanged(w.height, &QDoubleSpinBox::valueChanged);
  w.preset->setCurrentIndex(w.preset->findText(QStringLiteral("2500 × 1250 (Mittelformat)")));
  EXPECT_EQ(w.width->value(), 2500);
  EXPECT_EQ(w.height->value(), 1250);
  // The fields changed silently: the preset's own run is the only one.
  EXPECT_EQ(widthChanged.count(), 0);
  EXPECT_EQ(heightChanged.count(), 0);
  EXPECT_EQ(w.preview->sheetWidth, 2500);
  EXPECT_EQ(w.hint->text(), QStringLiteral("1 Teile auf 1 Tafel(n) · Ausnutzung %1 %")
                                .arg(formatNumber(1e6 / (2500.0 * 1250) * 100, 1)));

  // "Eigene Größe" keeps the fields and nests again with what changed unseen.
  w.quantity(0)->blockSignals(true);
  w.quantity(0)->setValue(3);
  w.quantity(0)->blockSignals(false);
  w.preset->setCurrentIndex(w.preset->findText(QStringLiteral("Eigene Größe")));
  EXPECT_EQ(w.width->value(), 2500);
  EXPECT_EQ(w.height->value(), 1250);
  EXPECT_EQ(widthChanged.count(), 0);
  EXPECT_EQ(w.preview->result.placements.size(), 3u);

  QStringList presets;
  for (int i = 0; i < w.preset->count(); ++i)
    presets << w.preset->itemText(i) + QStringLiteral("=%1x%2")
                                           .arg(w.preset->itemData(i).toSizeF().width())
                                           .arg(w.preset->itemData(i).toSizeF().height());
  EXPECT_EQ(presets,
            QStringList({QStringLiteral("3000 × 1500 (Großformat)=3000x1500"),
                         QStringLiteral("2500 × 1250 (Mittelformat)=2500x1250"),
                         QStringLiteral("2000 × 1000 (Kleinformat)=2000x1000"),
                         QStringLiteral("2800 × 2070 (Spanplatte)=2800x2070"),
                         QStringLiteral("1000 × 1000=1000x1000"), QStringLiteral("Eigene Größe=0x0")}));
  EXPECT_EQ(w.gap->minimum(), 0);
  EXPECT_EQ(w.gap->value(), 5);
}

// Three sheets of W × H read back: the frames 100 mm apart, one loop per
// outline of every placement inside its frame, the labels skipped.
TEST_F(NestingDialogTest, SheetsAsDxfReadBack) {
  addBody(doc, 100, holedPlate(1400, 1000, 150));
  app::NestingDialog dialog(&controller, nullptr);
  const Widgets w(dialog);
  w.width->setValue(1500);
  w.height->setValue(1200);
  w.quantity(0)->setValue(3);
  const app::NestResult& result = w.preview->result;
  ASSERT_EQ(result.sheets, 3);

  TempDir dir;
  const QString path = dir.file(QStringLiteral("tafeln.dxf"));
  QString asked;
  app::platform::setFileDialogOverride([&](const app::platform::FileDialogRequest& request) {
    asked = request.caption + QLatin1Char('|') + request.dir + QLatin1Char('|') + request.filter;
    return QStringList{path};
  });
  buttonNamed(&dialog, QStringLiteral("DXF speichern …"))->click();
  EXPECT_EQ(asked, QStringLiteral("Verschachtelung als DXF|%1|DXF (*.dxf)")
                       .arg(QDir(QDir::homePath()).filePath(QStringLiteral("Unbenannt_Tafeln.dxf"))));
  EXPECT_EQ(w.hint->text(), QStringLiteral("Gespeichert: tafeln.dxf"));
  EXPECT_EQ(QSettings().value(QStringLiteral("lastDir")).toString(), QDir(dir.path()).absolutePath());
  EXPECT_TRUE(dialog.isVisible() || !dialog.result());  // the button does not close the dialog

  io::DxfDrawing drawing;
  QString error;
  ASSERT_TRUE(io::readDxfFile(path, &drawing, &error)) << error.toStdString();
  EXPECT_EQ(drawing.skipped, 3);  // "Tafel 1" … "Tafel 3"
  const std::vector<app::Polygon2> loops = chainedLoops(drawing);
  ASSERT_EQ(loops.size(), 3u * (1 + 2));
  std::size_t next = 0;
  for (int g = 0; g < 3; ++g) {
    SCOPED_TRACE(g);
    const double x0 = g * (1500 + 100);
    const app::Polygon2& frame = loops[next++];
    ASSERT_EQ(frame.size(), 4u);
    EXPECT_NEAR(frame[0].x, x0, 1e-6);
    EXPECT_NEAR(frame[0].y, 0, 1e-6);
    EXPECT_NEAR(frame[2].x, x0 + 1500, 1e-6);
    EXPECT_NEAR(frame[2].y, 1200, 1e-6);
    for (const app::NestPlacement& p : result.placements) {
      if (p.sheet != g) continue;
      for (const app::Polygon2& outline : p.outlines) {
        const app::Polygon2& loop = loops[next++];
        double area = 0, expected = 0;
        for (std::size_t k = 0; k < loop.size(); ++k)
          area += loop[k].x * loop[(k + 1) % loop.size()].y - loop[(k + 1) % loop.size()].x * loop[k].y;
        for (std::size_t k = 0; k < outline.size(); ++k)
          expected += outline[k].x * outline[(k + 1) % outline.size()].y -
                      outline[(k + 1) % outline.size()].x * outline[k].y;
        EXPECT_NEAR(std::abs(area), std::abs(expected), std::abs(expected) * 1e-6);
        for (const auto& q : loop) {
          EXPECT_GE(q.x, x0 - 1e-6);
          EXPECT_LE(q.x, x0 + 1500 + 1e-6);
          EXPECT_GE(q.y, -1e-6);
          EXPECT_LE(q.y, 1200 + 1e-6);
        }
      }
    }
  }

  // A full disk: the message, the earlier file as it was; a folder that does
  // not exist: no file at all.
  const QByteArray earlier = readAll(path);
  w.quantity(0)->setValue(1);
  withFullDisk([&] {
    dialog.saveDxf();
    return true;
  });
  EXPECT_EQ(w.hint->text(), QStringLiteral("Datei konnte nicht geschrieben werden"));
  EXPECT_EQ(readAll(path), earlier);
  const QString nowhere = dir.file(QStringLiteral("fehlt/tafeln.dxf"));
  EXPECT_FALSE(dialog.writeDxf(nowhere));
  EXPECT_FALSE(QFile::exists(nowhere));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("tafeln.dxf")});
}

TEST_F(NestingDialogTest, NoCopiesGiveOneEmptyFrame) {
  addBody(doc, 100, holedPlate(300, 200, 40));
  app::NestingDialog dialog(&controller, nullptr);
  const Widgets w(dialog);
  w.quantity(0)->setValue(0);
  EXPECT_EQ(w.hint->text(), QStringLiteral("0 Teile auf 0 Tafel(n) · Ausnutzung 0,0 %"));
  TempDir dir;
  const QString path = dir.file(QStringLiteral("leer.dxf"));
  ASSERT_TRUE(dialog.writeDxf(path));
  io::DxfDrawing drawing;
  ASSERT_TRUE(io::readDxfFile(path, &drawing, nullptr));
  const std::vector<app::Polygon2> loops = chainedLoops(drawing);
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_NEAR(loops[0][2].x, 3000, 1e-6);
  EXPECT_NEAR(loops[0][2].y, 1500, 1e-6);
  EXPECT_EQ(drawing.skipped, 1);
}

// Return in a quantity or length field takes the typed number and leaves
// the dialog open; Return elsewhere still closes it through "Schließen".
TEST_F(NestingDialogTest, ReturnInAFieldCommitsTheValueAndKeepsTheDialog) {
  addBody(doc, 100, BRepPrimAPI_MakeBox(400, 300, 3).Shape());
  app::NestingDialog dialog(&controller, nullptr);
  const Widgets w(dialog);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  const struct {
    QAbstractSpinBox* field;
    const char* typed;
    std::function<bool()> committed;
  } rows[] = {
      {w.quantity(0), "7", [&] { return w.preview->result.placements.size() == 7u; }},
      {w.width, "1250", [&] { return w.preview->sheetWidth == 1250; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    row.field->setFocus();
    row.field->selectAll();
    QTest::keyClicks(row.field, row.typed);
    QTest::keyClick(row.field, Qt::Key_Return);
    EXPECT_TRUE(row.committed());
    EXPECT_TRUE(dialog.isVisible());
  }
  w.preset->setFocus();
  QTest::keyClick(w.preset, Qt::Key_Return);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Once a nesting is slow, changes that come together nest once, at the next
// turn of the event loop; a preset still nests at once.
TEST_F(NestingDialogTest, SlowNestingRunsOncePerTurnOfTheEventLoop) {
  addBody(doc, 100, BRepPrimAPI_MakeBox(37, 23, 3).Shape());
  addBody(doc, 200, BRepPrimAPI_MakeBox(61, 17, 3).Shape());
  addBody(doc, 300, BRepPrimAPI_MakeBox(29, 53, 3).Shape());
  addBody(doc, 400, BRepPrimAPI_MakeBox(71, 44, 3).Shape());
  app::NestingDialog dialog(&controller, nullptr);
  const Widgets w(dialog);
  for (int row = 0; row < 4; ++row) w.quantity(row)->setValue(4000);
  QApplication::processEvents();
  ASSERT_EQ(w.preview->result.placements.size(), 4u * 4000);
  std::vector<app::FlatPart> parts{rectPart(37, 23, 4000), rectPart(61, 17, 4000), rectPart(29, 53, 4000),
                                   rectPart(71, 44, 4000)};
  QElapsedTimer timer;
  timer.start();
  app::nestParts(parts, 3000, 1500, 5, true);
  if (timer.elapsed() < 60) GTEST_SKIP() << "nesting is quick on this machine: " << timer.elapsed() << " ms";

  w.width->setValue(2000);
  w.height->setValue(1000);
  w.gap->setValue(2);
  EXPECT_EQ(w.preview->sheetWidth, 3000);  // not yet
  QApplication::processEvents();
  EXPECT_EQ(w.preview->sheetWidth, 2000);
  EXPECT_EQ(w.preview->sheetHeight, 1000);
  EXPECT_EQ(w.preview->result.sheets, app::nestParts(parts, 2000, 1000, 2, true).sheets);

  w.preset->setCurrentIndex(w.preset->findText(QStringLiteral("1000 × 1000")));
  EXPECT_EQ(w.preview->sheetWidth, 1000);  // at once
}

TEST(Screens, NestingDialog) {
  if (!inChildRun()) {
    if (qEnvironmentVariable("DISPLAY").isEmpty()) GTEST_SKIP() << "no X display";
    rerunCurrentTest({QStringLiteral("QT_QPA_PLATFORM=xcb")});
    return;
  }
  lookAsTheProgram();
  app::DocumentController controller;
  buildSheetPart(controller, 200, 120, {{-50, 0}, {50, 10}}, 12);
  model::Document& doc = controller.document();
  const int last = doc.finalState.bodies.rbegin()->first;
  addBody(doc, last + 1, holedPlate(420, 260, 60), QStringLiteral("Deckel"));
  doc.finalState.bodies[last + 1].info = QJsonObject{{"kind", "flat"}};
  app::NestingDialog dialog(&controller, nullptr);
  const Widgets w(dialog);
  ASSERT_EQ(w.table->rowCount(), 2);
  w.preset->setCurrentIndex(w.preset->findText(QStringLiteral("1000 × 1000")));
  w.quantity(0)->setValue(14);
  w.quantity(1)->setValue(4);
  ASSERT_EQ(w.preview->result.sheets, 2);
  const QImage image = dialogPicture(dialog, QStringLiteral("nesting.png"));
  ASSERT_FALSE(image.isNull());
  QSettings().clear();
}

}  // namespace
}  // namespace tvk::test
