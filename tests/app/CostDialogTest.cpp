// The cost dialog on hand-made build states: the part data it hands the
// estimator, the process it preselects, recomputing, the remembered batch and
// rate, and the CSV and Excel outputs.
#include "app/files/ExcelExport.h"
#include "app/manufacturing/CostDialog.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "drawing/NumberFormat.h"
#include "io/ZipReader.h"
#include "model/Document.h"
#include "model/MaterialLibrary.h"
#include "model/calculators/ManufacturingCost.h"
#include "tests/app/DialogWidgets.h"
#include "tests/support/ChildRun.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"

#include <BRepPrimAPI_MakeBox.hxx>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::parseCellValue;
using drawing::formatNumber;

// A box body of the given sides with the appearance's material and density.
void addBlock(model::Document& doc, int id, double dx, double dy, double dz, const QString& material,
              double density = 7.85) {
  model::Body body;
  body.id = id;
  body.name = QStringLiteral("Körper %1").arg(id);
  body.shape = BRepPrimAPI_MakeBox(dx, dy, dz).Shape();
  doc.finalState.bodies[id] = body;
  model::Appearance look;
  look.material = material;
  look.density = density;
  doc.appearances[id] = look;
}

// A 2 mm plate marked as sheet metal, with two recorded flange bends.
void addSheet(model::Document& doc, int id, const QString& material) {
  addBlock(doc, id, 100, 50, 2, material);
  model::Body& body = doc.finalState.bodies[id];
  body.isSheet = true;
  body.thickness = 2;
  body.flanges.resize(2);
}

class CostDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { QSettings().clear(); }
  void TearDown() override { QSettings().clear(); }

  static QTableWidget* table(const app::CostDialog& d) { return d.findChild<QTableWidget*>(); }
  static QSpinBox* batch(const app::CostDialog& d) { return d.findChild<QSpinBox*>(); }
  static QDoubleSpinBox* rate(const app::CostDialog& d) { return d.findChild<QDoubleSpinBox*>(); }
  static QComboBox* process(const app::CostDialog& d, int row) {
    return qobject_cast<QComboBox*>(table(d)->cellWidget(row, 1));
  }
  static QString cell(const app::CostDialog& d, int row, int column) {
    return table(d)->item(row, column)->text();
  }
  static QString summaryText(const app::CostDialog& d) {
    for (QLabel* label : d.findChildren<QLabel*>())
      if (label->text().startsWith(QStringLiteral("<b>Summe je Satz"))) return label->text();
    return {};
  }

  app::DocumentController controller;
  model::Document& doc = controller.document();
};

// The cells a row must show for an estimate on the input worked out by hand.
QStringList expectedCells(const model::CostEstimate& e, const model::CostInput& in) {
  return {in.material,
          formatNumber(in.volume * in.density / 1000, 1) + QStringLiteral(" g"),
          formatNumber(e.material, 2),
          formatNumber(e.machine, 2),
          formatNumber(e.setup + e.tooling, 2),
          formatNumber(e.total, 2),
          formatNumber(e.co2, 2)};
}

TEST_F(CostDialogTest, PartDataHandedToTheEstimator) {
  addBlock(doc, 100, 50, 40, 30, QStringLiteral("Aluminium"), 1.0);  // the library's 2.7 wins
  addSheet(doc, 200, QStringLiteral("Edelstahl"));
  addBlock(doc, 300, 10, 10, 10, QStringLiteral("Unobtainium"), 4.5);
  app::CostDialog dialog(&controller, nullptr);
  batch(dialog)->setValue(7);
  const model::CostRates rates{85, 120, 6, 70, 60, 40, 5, 3500, 0.3, 0.38};

  // 50 × 40 × 30: area 2·(2000 + 1500 + 1200), raw block 54 × 44 × 32.
  model::CostInput block{QStringLiteral("Aluminium"), 2.7, 60000, 54.0 * 44 * 32, 9400, 0, 0, 0, 7};
  // 100 × 50 × 2: area 10600, volume 10000, cut (10600 − 2·10000/2) / 2 = 300.
  model::CostInput sheet{QStringLiteral("Edelstahl"),
                         model::findMaterial(QStringLiteral("Edelstahl"))->density,
                         10000,
                         104.0 * 54 * 4,
                         10600,
                         300,
                         2,
                         2,
                         7};
  model::CostInput unknown{QStringLiteral("Unobtainium"), 4.5, 1000, 14.0 * 14 * 12, 600, 0, 0, 0, 7};
  const std::pair<const char*, model::CostInput> rows[] = {
      {"cnc", block}, {"sheet", sheet}, {"cnc", unknown}};
  ASSERT_EQ(table(dialog)->rowCount(), 3);
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    const auto& [key, input] = rows[row];
    EXPECT_EQ(process(dialog, row)->currentData().toString(), QString::fromLatin1(key));
    const model::CostEstimate e = model::estimateCost(QString::fromLatin1(key), input, rates);
    QStringList shown;
    for (int column = 2; column < 9; ++column) shown << cell(dialog, row, column);
    EXPECT_EQ(shown, expectedCells(e, input));
    EXPECT_EQ(table(dialog)->item(row, 7)->toolTip(), e.note);
  }
  EXPECT_EQ(cell(dialog, 0, 0), doc.bodyName(100));
}

TEST_F(CostDialogTest, PreselectedProcesses) {
  const std::pair<const char*, const char*> cases[] = {
      {"PLA (Kunststoff)", "3D-Druck (FDM)"},     {"ABS schwarz", "3D-Druck (FDM)"},
      {"Polyamid-Kunststoff", "3D-Druck (FDM)"},  {"pla", "3D-Druck (FDM)"},
      {"Aluminium", "CNC-Fräsen aus dem Vollen"}, {"Stahl", "CNC-Fräsen aus dem Vollen"}};
  int id = 100;
  for (const auto& [material, label] : cases) addBlock(doc, id++, 10, 10, 10, QString::fromUtf8(material));
  addSheet(doc, id++, QStringLiteral("PLA (Kunststoff)"));
  addBlock(doc, id, 100, 50, 2, QStringLiteral("Stahl"));
  doc.finalState.bodies[id].info = QJsonObject{{"kind", "flat"}};
  app::CostDialog dialog(&controller, nullptr);
  ASSERT_EQ(table(dialog)->rowCount(), int(std::size(cases)) + 1);  // the flat pattern gets no row
  for (int row = 0; row < int(std::size(cases)); ++row)
    EXPECT_EQ(process(dialog, row)->currentText(), QString::fromUtf8(cases[row].second)) << cases[row].first;
  EXPECT_EQ(process(dialog, int(std::size(cases)))->currentText(),
            QStringLiteral("Laserschneiden + Abkanten"));
  QStringList offered;
  for (int i = 0; i < process(dialog, 0)->count(); ++i)
    offered << process(dialog, 0)->itemData(i).toString() + QLatin1Char('=') +
                   process(dialog, 0)->itemText(i);
  EXPECT_EQ(offered, model::manufacturingProcesses());
}

TEST_F(CostDialogTest, RecomputesRowsAndSummary) {
  addBlock(doc, 100, 50, 40, 30, QStringLiteral("Stahl"));
  addBlock(doc, 200, 20, 20, 20, QStringLiteral("PLA (Kunststoff)"), 1.24);
  app::CostDialog dialog(&controller, nullptr);
  const QString before = cell(dialog, 1, 7);
  process(dialog, 0)->setCurrentIndex(process(dialog, 0)->findData(QStringLiteral("cast")));
  EXPECT_EQ(cell(dialog, 1, 7), before);  // the other row is computed again alike
  EXPECT_EQ(table(dialog)->item(0, 7)->toolTip(), QStringLiteral("Guss lohnt sich meist erst ab ~200 Stück"));

  batch(dialog)->setValue(2);
  const QString material2 = cell(dialog, 0, 4);
  const double setup2 = parseCellValue(cell(dialog, 0, 6)).toDouble();
  batch(dialog)->setValue(200);
  EXPECT_EQ(cell(dialog, 0, 4), material2);
  EXPECT_NEAR(setup2 / parseCellValue(cell(dialog, 0, 6)).toDouble(), 100, 1e-9);

  // A set is one piece of each row: the summary from the estimates on the
  // inputs worked out by hand.
  const model::CostRates rates{85, 120, 6, 70, 60, 40, 5, 3500, 0.3, 0.38};
  const model::CostEstimate cast =
      model::estimateCost(QStringLiteral("cast"),
                          {QStringLiteral("Stahl"), 7.85, 60000, 54.0 * 44 * 32, 9400, 0, 0, 0, 200}, rates);
  const model::CostEstimate print = model::estimateCost(
      QStringLiteral("print"),
      {QStringLiteral("PLA (Kunststoff)"), 1.24, 8000, 24.0 * 24 * 22, 2400, 0, 0, 0, 200}, rates);
  const double total = cast.total + print.total;
  EXPECT_EQ(
      summaryText(dialog),
      QStringLiteral("<b>Summe je Satz: %1 €</b> · Los 200 Stück: %2 € · CO₂e je Satz %3 kg")
          .arg(formatNumber(total, 2), formatNumber(total * 200, 0), formatNumber(cast.co2 + print.co2, 2)));
  EXPECT_EQ(cell(dialog, 0, 7), formatNumber(cast.total, 2));
}

TEST_F(CostDialogTest, EmptyPartGivesZeroTotals) {
  app::CostDialog dialog(&controller, nullptr);
  EXPECT_EQ(table(dialog)->rowCount(), 0);
  EXPECT_EQ(summaryText(dialog),
            QStringLiteral("<b>Summe je Satz: 0,00 €</b> · Los 10 Stück: 0 € · CO₂e je Satz 0,00 kg"));
}

TEST_F(CostDialogTest, RemembersBatchAndRate) {
  {
    app::CostDialog dialog(&controller, nullptr);
    EXPECT_EQ(batch(dialog)->value(), 10);
    EXPECT_EQ(rate(dialog)->value(), 85);
    batch(dialog)->setValue(40);
    rate(dialog)->setValue(110);
  }
  QSettings().sync();
  {
    app::CostDialog dialog(&controller, nullptr);
    EXPECT_EQ(batch(dialog)->value(), 40);
    EXPECT_EQ(rate(dialog)->value(), 110);
  }
  struct Stored {
    QVariant batch, rate;
    int batchShown;
    double rateShown;
  };
  for (const Stored& s : {Stored{QStringLiteral("viele"), QStringLiteral("teuer"), 10, 85},
                          Stored{0, 9000, 1, 500}, Stored{2000000, 1, 1000000, 10}}) {
    QSettings().setValue(QStringLiteral("cost/batch"), s.batch);
    QSettings().setValue(QStringLiteral("cost/hourCnc"), s.rate);
    app::CostDialog dialog(&controller, nullptr);
    EXPECT_EQ(batch(dialog)->value(), s.batchShown);
    EXPECT_EQ(rate(dialog)->value(), s.rateShown);
  }
}

TEST_F(CostDialogTest, CsvAndExcel) {
  addBlock(doc, 100, 50, 40, 30, QStringLiteral("Aluminium"));
  addBlock(doc, 200, 20, 20, 20, QStringLiteral("ABS (Kunststoff)"), 1.05);
  app::CostDialog dialog(&controller, nullptr);
  const QStringList lines = dialog.csvText().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(
      lines[0],
      QStringLiteral(
          "Teil;Verfahren;Werkstoff;Masse;Material €;Maschine €;Rüsten/Werkzeug €;Summe €/Stück;CO2e kg"));
  EXPECT_EQ(lines[1].split(QLatin1Char(';')).mid(0, 3),
            QStringList({doc.bodyName(100), QStringLiteral("CNC-Fräsen aus dem Vollen"),
                         QStringLiteral("Aluminium")}));
  EXPECT_EQ(lines[2].split(QLatin1Char(';'))[1], QStringLiteral("3D-Druck (FDM)"));
  EXPECT_TRUE(lines[3].isEmpty());

  for (QPushButton* button : dialog.findChildren<QPushButton*>())
    if (button->text() == QStringLiteral("Als CSV kopieren")) button->click();
  EXPECT_EQ(QApplication::clipboard()->text(), dialog.csvText());

  TempDir dir;
  const QString path = dir.file(QStringLiteral("kosten.xlsx"));
  app::platform::setFileDialogOverride(
      [&](const app::platform::FileDialogRequest&) { return QStringList{path}; });
  {
    ModalAnswer question(QStringLiteral("Nein"));
    dialog.exportExcel();
  }
  ZipReader zip;
  ASSERT_TRUE(zip.open(path));
  const QString sheet = QString::fromUtf8(zip.read(QStringLiteral("xl/worksheets/sheet1.xml"), 1 << 20));
  const double total = parseCellValue(lines[1].split(QLatin1Char(';'))[7]).toDouble();
  EXPECT_TRUE(sheet.contains(QStringLiteral("<v>%1</v>").arg(total))) << sheet.toStdString();
  EXPECT_TRUE(
      sheet.contains(QStringLiteral(">") + lines[1].split(QLatin1Char(';'))[3] + QStringLiteral("</t>")))
      << sheet.toStdString();
  EXPECT_TRUE(sheet.contains(QString::fromUtf8(">Losgröße 10</t>"))) << sheet.toStdString();

  // A full disk: the message, and the earlier file stays as it was.
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray earlier = written.readAll();
  written.close();
  {
    ModalAnswer failure(QStringLiteral("OK"));
    withFullDisk([&] {
      dialog.exportExcel();
      return true;
    });
    EXPECT_EQ(failure.seen().text, QStringLiteral("Die Datei konnte nicht geschrieben werden."));
  }
  app::platform::setFileDialogOverride({});
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), earlier);
}

TEST(Screens, CostDialog) {
  if (!inChildRun()) {
    if (qEnvironmentVariable("DISPLAY").isEmpty()) GTEST_SKIP() << "no X display";
    rerunCurrentTest({QStringLiteral("QT_QPA_PLATFORM=xcb")});
    return;
  }
  lookAsTheProgram();
  app::DocumentController controller;
  model::Document& doc = controller.document();
  addBlock(doc, 100, 80, 60, 20, QStringLiteral("Aluminium"));
  addSheet(doc, 200, QStringLiteral("Edelstahl"));
  addBlock(doc, 300, 40, 30, 20, QStringLiteral("PLA (Kunststoff)"), 1.24);
  addBlock(doc, 400, 120, 80, 40, QStringLiteral("Gusseisen"), 7.2);
  doc.bodyNames[400] = QStringLiteral("Lagerbock");
  app::CostDialog dialog(&controller, nullptr);
  qobject_cast<QComboBox*>(dialog.findChild<QTableWidget*>()->cellWidget(3, 1))->setCurrentIndex(3);
  const QImage image = dialogPicture(dialog, QStringLiteral("cost.png"));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(1080, 520));
  QSettings().clear();
}

}  // namespace
}  // namespace tvk::test
