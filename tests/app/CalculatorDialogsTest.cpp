// The calculator dialogs as a user fills them in: the result rows they show
// for published fits, chains, bolts and springs, their refusals, the fit
// diagram, and pictures of all four at their opening sizes.
#include "app/calculators/BoltCalcDialog.h"
#include "app/calculators/CalcWidgets.h"
#include "app/calculators/FitCalcDialog.h"
#include "app/calculators/SpringCalcDialog.h"
#include "app/calculators/ToleranceChainDialog.h"
#include "app/theme/Theme.h"
#include "model/MaterialLibrary.h"
#include "model/ThreadTable.h"
#include "tests/app/DialogWidgets.h"
#include "tests/support/ChildRun.h"
#include "tests/support/ModalAnswer.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using Rows = QList<std::pair<QString, QString>>;

template <class W>
W* field(const app::TvkDialog& dialog, int row) {
  auto* form = qobject_cast<QFormLayout*>(dialog.body->layout());
  QLayoutItem* item = form->itemAt(row, QFormLayout::FieldRole);
  if (!item) item = form->itemAt(row, QFormLayout::SpanningRole);
  return qobject_cast<W*>(item->widget());
}

QLabel* resultLabel(const QWidget& dialog) {
  for (QLabel* label : dialog.findChildren<QLabel*>())
    if (label->minimumHeight() == 150 && label->textFormat() == Qt::RichText) return label;
  return nullptr;
}

// The label and value of each table row, then each paragraph as a row of its
// own with the colour as label.
Rows resultRows(const QWidget& dialog) {
  Rows out;
  const QString text = resultLabel(dialog)->text();
  static const QRegularExpression row(QStringLiteral(
      "<tr><td style='padding-right:14px;color:#8a97ad'>(.*?)</td><td><b>(.*?)</b></td></tr>"));
  for (auto it = row.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    out.append({m.captured(1), m.captured(2)});
  }
  static const QRegularExpression paragraph(QStringLiteral("<p style='color:(#[0-9a-f]+)'>(.*?)</p>"));
  for (auto it = paragraph.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    out.append({m.captured(1), m.captured(2)});
  }
  return out;
}

QString valueOf(const Rows& rows, const QString& label) {
  for (const auto& [l, v] : rows)
    if (l == label) return v;
  return QStringLiteral("<none>");
}

const QString kMinus = QString(QChar(0x2212));

TEST(CalcWidgets, SharedPieces) {
  EXPECT_EQ(app::calcResultRow(QStringLiteral("Anteil"), QStringLiteral("50 %1 %")),
            QStringLiteral(
                "<tr><td style='padding-right:14px;color:#8a97ad'>Anteil</td><td><b>50 %1 %</b></td></tr>"));
  std::unique_ptr<QDoubleSpinBox> box(app::calcSpinBox(1234.5, 0, 5000, 1, QStringLiteral("mm"), 1));
  EXPECT_EQ(box->value(), 1234.5);
  EXPECT_EQ(box->suffix(), QStringLiteral(" mm"));
  EXPECT_EQ(box->singleStep(), 1);
  std::unique_ptr<QDoubleSpinBox> bare(app::calcSpinBox(0.12, 0.04, 0.3, 2, {}, 0.01));
  EXPECT_EQ(bare->suffix(), QString());
  EXPECT_DOUBLE_EQ(bare->value(), 0.12);
  EXPECT_EQ(app::formatMicrons(-0.035), kMinus + QStringLiteral("35 µm"));
}

// ISO 286-2: H7 +21/0, p6 +35/+22 at 25; H7 +25/0, k6 +18/+2 at 50;
// H8 +54/0, f7 −36/−71 at 100.
TEST(FitCalcDialog, RowsOfIso286Fits) {
  struct Case {
    double nominal;
    const char* hole;
    const char* shaft;
    Rows rows;
  };
  const Case cases[] = {
      {25,
       "H7",
       "p6",
       {{"Bohrung", "25 H7 (+0,021 / 0) → 25,000 … 25,021"},
        {"Welle", "25 p6 (+0,035 / +0,022) → 25,022 … 25,035"},
        {"Größtübermaß", "35 µm"},
        {"Kleinstübermaß", "1 µm"},
        {"Passungsart", "Übermaßpassung"}}},
      {50,
       "H7",
       "k6",
       {{"Bohrung", "50 H7 (+0,025 / 0) → 50,000 … 50,025"},
        {"Welle", "50 k6 (+0,018 / +0,002) → 50,002 … 50,018"},
        {"Größtübermaß", "18 µm"},
        {"Größtspiel", "23 µm"},
        {"Passungsart", "Übergangspassung"}}},
      {100,
       "H8",
       "f7",
       {{"Bohrung", "100 H8 (+0,054 / 0) → 100,000 … 100,054"},
        {"Welle", "100 f7 (" + kMinus + "0,036 / " + kMinus + "0,071) → 99,929 … 99,964"},
        {"Kleinstspiel", "36 µm"},
        {"Größtspiel", "125 µm"},
        {"Passungsart", "Spielpassung"}}},
      {12.5,
       "H7",
       "h6",
       {{"Bohrung", "12,5 H7 (+0,018 / 0) → 12,500 … 12,518"},
        {"Welle", "12,5 h6 (0 / " + kMinus + "0,011) → 12,489 … 12,500"},
        {"Kleinstspiel", "0 µm"},
        {"Größtspiel", "29 µm"},
        {"Passungsart", "Spielpassung"}}},
  };
  app::FitCalcDialog dialog(nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Passungsrechner (ISO 286)"));
  EXPECT_EQ(field<QComboBox>(dialog, 1)->currentText(), QStringLiteral("H7"));
  EXPECT_EQ(field<QComboBox>(dialog, 2)->currentText(), QStringLiteral("g6"));
  EXPECT_EQ(valueOf(resultRows(dialog), QStringLiteral("Welle")),
            "20 g6 (" + kMinus + "0,007 / " + kMinus + "0,020) → 19,980 … 19,993");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nominal);
    field<QDoubleSpinBox>(dialog, 0)->setValue(c.nominal);
    field<QComboBox>(dialog, 1)->setCurrentText(QString::fromLatin1(c.hole));
    field<QComboBox>(dialog, 2)->setCurrentText(QString::fromLatin1(c.shaft));
    EXPECT_EQ(resultRows(dialog), c.rows);
  }
}

// Paints the dialog's diagram into an image of the given size.
QImage diagramPicture(app::FitCalcDialog& dialog, QSize size) {
  QWidget* diagram = field<QWidget>(dialog, 3);
  diagram->resize(size);
  QImage image(size, QImage::Format_ARGB32);
  diagram->render(&image);
  return image;
}

// Whether any pixel of the image differs from the background.
bool anyPainted(const QImage& image) {
  const QRgb background = app::Theme::instance().bg1.rgb();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != background) return true;
  return false;
}

TEST(FitCalcDialog, DiagramAndSizesOutsideTheTables) {
  app::FitCalcDialog dialog(nullptr);
  field<QDoubleSpinBox>(dialog, 0)->setValue(100);
  field<QComboBox>(dialog, 1)->setCurrentText(QStringLiteral("H8"));
  field<QComboBox>(dialog, 2)->setCurrentText(QStringLiteral("f7"));
  const QImage image = diagramPicture(dialog, {360, 150});
  // top 0,054, bottom −0,071 map to 15 and 135 px: the zero line lies at
  // 66,8 px, the hole zone (0 … +0,054) from 15 px down to it, the shaft zone
  // (−0,036 … −0,071) from 101,4 to 135 px.
  const int zero = qRound(120 * 0.054 / 0.125 + 15);
  const QRgb background = app::Theme::instance().bg1.rgb();
  const auto painted = [&](int x, int y) { return image.pixel(x, y) != background; };
  const int hole = int(0.3 * 360 - 40 + 40);
  const int shaft = int(0.65 * 360 - 40 + 70);  // right of the label "Welle"
  for (int y : {20, 40, 60}) EXPECT_TRUE(painted(hole, y)) << y;
  for (int y : {72, 100, 130}) EXPECT_FALSE(painted(hole, y)) << y;
  for (int y : {20, 60, 72, 98}) EXPECT_FALSE(painted(shaft, y)) << y;
  for (int y : {105, 120, 133}) EXPECT_TRUE(painted(shaft, y)) << y;
  // The dashed zero line between the zones: drawn in gaps, not throughout.
  int dashes = 0;
  for (int x = 10; x < 60; ++x)
    if (painted(x, zero) || painted(x, zero - 1)) ++dashes;
  EXPECT_GT(dashes, 10);
  EXPECT_LT(dashes, 50);

  // The spin box stops at 500 mm; a class without table values still gives
  // the message over a bare diagram.
  QDoubleSpinBox* nominal = field<QDoubleSpinBox>(dialog, 0);
  nominal->setValue(900);
  EXPECT_EQ(nominal->value(), 500);
  EXPECT_EQ(resultRows(dialog).size(), 5);
  field<QComboBox>(dialog, 1)->addItem(QStringLiteral("Z9"));
  field<QComboBox>(dialog, 1)->setCurrentText(QStringLiteral("Z9"));
  EXPECT_EQ(resultLabel(dialog)->text(),
            QStringLiteral("Für dieses Nennmaß gibt es keine Tabellenwerte (1 … 500 mm)."));
  const QImage bare = diagramPicture(dialog, {360, 150});
  EXPECT_FALSE(anyPainted(bare));
  EXPECT_TRUE(anyPainted(image));
}

// A size typed beyond the tables keeps its key and is refused by name in the
// warning colour, over a bare diagram; the field gives the last size back as
// the editing ends.
TEST(FitCalcDialog, ASizeTypedBeyondTheTablesIsRefusedByName) {
  app::FitCalcDialog dialog(nullptr);
  QDoubleSpinBox* nominal = field<QDoubleSpinBox>(dialog, 0);
  nominal->selectAll();
  QTest::keyClicks(nominal, "600");
  EXPECT_EQ(nominal->cleanText(), QStringLiteral("600"));
  EXPECT_EQ(nominal->value(), 60);
  const Rows refused{{app::Theme::instance().textWarning.name(),
                      QStringLiteral("Nennmaß: 600 mm nicht übernommen – zulässig sind 1 … 500 mm.")}};
  EXPECT_EQ(resultRows(dialog), refused);
  EXPECT_FALSE(anyPainted(diagramPicture(dialog, {360, 150})));
  // Back within the range, the results are there again.
  QTest::keyClick(nominal, Qt::Key_Backspace);
  EXPECT_EQ(valueOf(resultRows(dialog), QStringLiteral("Passungsart")), QStringLiteral("Spielpassung"));
  QTest::keyClick(nominal, Qt::Key_Return);
  EXPECT_EQ(nominal->value(), 60);
  EXPECT_EQ(resultRows(dialog).size(), 5);

  nominal->selectAll();
  QTest::keyClicks(nominal, "0");
  EXPECT_EQ(resultRows(dialog).value(0).second,
            QStringLiteral("Nennmaß: 0 mm nicht übernommen – zulässig sind 1 … 500 mm."));
  QTest::keyClick(nominal, Qt::Key_Return);
  EXPECT_EQ(nominal->value(), 60);
  EXPECT_EQ(valueOf(resultRows(dialog), QStringLiteral("Bohrung")),
            QStringLiteral("60 H7 (+0,030 / 0) → 60,000 … 60,030"));
}

QTableWidget* chainTable(const app::ToleranceChainDialog& dialog) {
  return dialog.findChild<QTableWidget*>();
}

void removeMembers(app::ToleranceChainDialog& dialog, int count) {
  for (int i = 0; i < count; ++i) buttonNamed(&dialog, QStringLiteral("Glied entfernen"))->click();
}

TEST(ToleranceChainDialog, StartingMembersAndAChainOfThree) {
  app::ToleranceChainDialog dialog(nullptr);
  EXPECT_EQ(resultRows(dialog),
            Rows({{"Schließmaß (Nennmaß)", "0,200 mm"},
                  {"Ungünstigster Fall", "+0,350 / " + kMinus + "0,150  →  0,050 … 0,550 mm"},
                  {"Statistisch (RSS)", "+0,250 / " + kMinus + "0,050  →  0,150 … 0,450 mm"}}));
  removeMembers(dialog, 3);
  EXPECT_EQ(chainTable(dialog)->rowCount(), 0);
  removeMembers(dialog, 1);  // nothing left: only recomputes
  EXPECT_EQ(resultRows(dialog), Rows({{"Schließmaß (Nennmaß)", "0,000 mm"},
                                      {"Ungünstigster Fall", "0 / 0  →  0,000 … 0,000 mm"},
                                      {"Statistisch (RSS)", "0 / 0  →  0,000 … 0,000 mm"}}));

  dialog.addRow(QStringLiteral("A"), 40, 0.1, 0, 1);
  dialog.addRow(QStringLiteral("B"), 25, 0, -0.1, -1);
  dialog.addRow(QStringLiteral("C"), 14.9, 0.05, -0.05, -1);
  EXPECT_EQ(resultRows(dialog),
            Rows({{"Schließmaß (Nennmaß)", "0,100 mm"},
                  {"Ungünstigster Fall", "+0,250 / " + kMinus + "0,050  →  0,050 … 0,350 mm"},
                  {"Statistisch (RSS)", "+0,187 / +0,013  →  0,113 … 0,287 mm"}}));
  auto* cNominal = qobject_cast<QDoubleSpinBox*>(chainTable(dialog)->cellWidget(2, 1));
  cNominal->setValue(15.2);
  EXPECT_EQ(resultRows(dialog).last(),
            std::make_pair(
                QStringLiteral("#ff6b6b"),
                QStringLiteral("Im ungünstigsten Fall entsteht Übermaß/Kollision (Schließmaß &lt; 0).")));
  // Turning C round enlarges the gap: no warning.
  qobject_cast<QComboBox*>(chainTable(dialog)->cellWidget(2, 4))->setCurrentIndex(0);
  EXPECT_EQ(resultRows(dialog).size(), 3);
  EXPECT_EQ(resultRows(dialog).first().second, QStringLiteral("30,200 mm"));
}

TEST(ToleranceChainDialog, NamesRemovalAndAGapOfExactlyZero) {
  app::ToleranceChainDialog dialog(nullptr);
  QTableWidget* table = chainTable(dialog);
  table->setCurrentCell(0, 0);
  removeMembers(dialog, 1);  // the current row, "Gehäuse"
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Deckel"));
  table->setCurrentCell(-1, -1);
  removeMembers(dialog, 1);  // no current row: the last one, "Welle"
  ASSERT_EQ(table->rowCount(), 1);
  EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Deckel"));
  buttonNamed(&dialog, QStringLiteral("Glied hinzufügen"))->click();
  EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("M2"));
  EXPECT_EQ(qobject_cast<QComboBox*>(table->cellWidget(1, 4))->itemText(1), kMinus);

  // 0,3 − 0,1 − 0,2 is −2,8e−17 in binary: a gap of 0, no collision.
  removeMembers(dialog, 2);
  dialog.addRow(QStringLiteral("a"), 0.3, 0, 0, 1);
  dialog.addRow(QStringLiteral("b"), 0.1, 0, 0, -1);
  dialog.addRow(QStringLiteral("c"), 0.2, 0, 0, -1);
  EXPECT_EQ(resultRows(dialog).size(), 3);
  EXPECT_EQ(resultRows(dialog).first().second, QStringLiteral("0,000 mm"));
}

TEST(BoltCalcDialog, FineThreadHeadsAndClasses) {
  app::BoltCalcDialog dialog(nullptr);
  auto* thread = field<QComboBox>(dialog, 0);
  ASSERT_EQ(thread->count(), int(model::threadTable().size()));
  for (int i = 0; i < thread->count(); ++i) {
    EXPECT_FALSE(thread->itemText(i).contains(QLatin1Char('.')));
    EXPECT_EQ(thread->itemData(i).toString(), QString::fromLatin1(model::threadTable()[i].name));
  }
  EXPECT_EQ(thread->currentText(), QStringLiteral("M8"));
  // The defaults, M8 8.8 hex head: AS 36,6 mm², 18,6 kN, 24,6 N·m.
  EXPECT_EQ(valueOf(resultRows(dialog), QStringLiteral("Vorspannkraft F<sub>M,zul</sub>")),
            QStringLiteral("18,6 kN"));

  thread->setCurrentText(QStringLiteral("M12x1,25"));
  EXPECT_EQ(thread->currentData().toString(), QStringLiteral("M12x1.25"));
  EXPECT_EQ(resultRows(dialog),
            Rows({{"Spannungsquerschnitt A<sub>S</sub>", "92,1 mm²"},
                  {"Streckgrenze R<sub>p0,2</sub> / R<sub>m</sub>", "640 / 800 MPa"},
                  {"Vorspannkraft F<sub>M,zul</sub>", "48,0 kN"},
                  {"Anziehmoment M<sub>A</sub>", "<span style='font-size:16px'>90,4 N·m</span>"},
                  {"Zugspannung in A<sub>S</sub>", "522 MPa"}}));
  field<QComboBox>(dialog, 1)->setCurrentText(QStringLiteral("Zylinderkopf (ISO 4762)"));
  EXPECT_EQ(valueOf(resultRows(dialog), QStringLiteral("Anziehmoment M<sub>A</sub>")),
            QStringLiteral("<span style='font-size:16px'>92,4 N·m</span>"));
  const QString strength = QStringLiteral("Streckgrenze R<sub>p0,2</sub> / R<sub>m</sub>");
  for (auto [cls, text] : {std::pair{"5.6", "300 / 500 MPa"}, std::pair{"12.9", "1100 / 1220 MPa"}}) {
    field<QComboBox>(dialog, 2)->setCurrentText(QString::fromLatin1(cls));
    EXPECT_EQ(valueOf(resultRows(dialog), strength), QString::fromLatin1(text));
  }
  // Half the utilisation halves the preload.
  field<QComboBox>(dialog, 2)->setCurrentText(QStringLiteral("8.8"));
  field<QDoubleSpinBox>(dialog, 5)->setValue(45);
  EXPECT_EQ(field<QDoubleSpinBox>(dialog, 5)->value(), 50);
  EXPECT_EQ(valueOf(resultRows(dialog), QStringLiteral("Vorspannkraft F<sub>M,zul</sub>")),
            QStringLiteral("26,7 kN"));
}

void setSpring(app::SpringCalcDialog& dialog, std::initializer_list<std::pair<int, double>> values) {
  for (auto [row, value] : values) field<QDoubleSpinBox>(dialog, row)->setValue(value);
}

TEST(SpringCalcDialog, RowsWarningsAndMaterials) {
  app::SpringCalcDialog dialog(nullptr);
  auto* material = field<QComboBox>(dialog, 5);
  EXPECT_EQ(material->currentData().toString(), QStringLiteral("Federstahl"));
  for (const model::Material& m : model::materialLibrary())
    EXPECT_EQ(material->findData(m.name) >= 0, m.youngsModulus > 50) << m.name.toStdString();
  EXPECT_EQ(material->itemText(material->findData(QStringLiteral("Stahl"))),
            QStringLiteral("Stahl (G = 80,8 GPa, Rm = 360 MPa)"));

  setSpring(dialog, {{0, 3}, {1, 24}, {2, 8}, {3, 60}, {4, 15}});
  EXPECT_EQ(resultRows(dialog), Rows({{"Federrate c", "7,460 N/mm"},
                                      {"Federkraft F bei s", "111,9 N"},
                                      {"Wickelverhältnis w / Faktor k", "8,00 / 1,172"},
                                      {"Schubspannung τ<sub>k</sub> (zul.)", "297 MPa (850 MPa)"},
                                      {"Blocklänge L<sub>c</sub>", "30,00 mm"},
                                      {"Größter Federweg / Kraft", "30,00 mm / 223,8 N"}}));
  const QString overload =
      QStringLiteral("Überlastet: Spannung zu hoch oder Federweg größer als bis zur Blocklänge.");
  const QString index = QStringLiteral("Wickelverhältnis außerhalb 4 … 20 – schwer herstellbar.");
  struct Case {
    std::initializer_list<std::pair<int, double>> inputs;
    Rows paragraphs;
  };
  const Case cases[] = {
      {{{4, 31}}, {{"#ff6b6b", overload}}},
      {{{0, 2}, {1, 7}, {4, 1}}, {{"#ffb84d", index}}},
      {{{0, 2}, {1, 7}, {4, 31}}, {{"#ff6b6b", overload}, {"#ffb84d", index}}},
  };
  for (const Case& c : cases) {
    setSpring(dialog, {{0, 3}, {1, 24}, {2, 8}, {3, 60}, {4, 15}});
    setSpring(dialog, c.inputs);
    const Rows rows = resultRows(dialog);
    ASSERT_EQ(rows.size(), 6 + c.paragraphs.size());
    EXPECT_EQ(rows.mid(6), c.paragraphs);
  }
  setSpring(dialog, {{0, 8}, {1, 8}, {4, 1}});
  EXPECT_EQ(resultLabel(dialog)->text(),
            QStringLiteral("<p style='color:#ff6b6b'>Drahtdurchmesser muss kleiner als der mittlere "
                           "Windungsdurchmesser sein.</p>"));
  setSpring(dialog, {{0, 9}});
  EXPECT_EQ(resultRows(dialog).size(), 1);
  setSpring(dialog, {{0, 2}});
  EXPECT_EQ(resultRows(dialog).size(), 6);  // w = 4 is still made
}

TEST(Screens, CalculatorDialogs) {
  if (!inChildRun()) {
    if (qEnvironmentVariable("DISPLAY").isEmpty()) GTEST_SKIP() << "no X display";
    rerunCurrentTest({QStringLiteral("QT_QPA_PLATFORM=xcb")});
    return;
  }
  lookAsTheProgram();
  app::FitCalcDialog fit(nullptr);
  field<QDoubleSpinBox>(fit, 0)->setValue(100);
  field<QComboBox>(fit, 1)->setCurrentText(QStringLiteral("H8"));
  field<QComboBox>(fit, 2)->setCurrentText(QStringLiteral("f7"));
  app::ToleranceChainDialog chain(nullptr);
  app::BoltCalcDialog bolt(nullptr);
  app::SpringCalcDialog spring(nullptr);
  const struct {
    app::TvkDialog* dialog;
    const char* file;
    QSize size;
  } shots[] = {{&fit, "calc-fit.png", {500, 640}},
               {&chain, "calc-chain.png", {640, 520}},
               {&bolt, "calc-bolt.png", {520, 620}},
               {&spring, "calc-spring.png", {540, 640}}};
  for (const auto& shot : shots) {
    const QImage image = dialogPicture(*shot.dialog, QString::fromLatin1(shot.file));
    // The chain's table and result keep their minimum heights: its dialog
    // opens a few pixels taller than asked rather than clipping them.
    EXPECT_EQ(image.size() / image.devicePixelRatio(), shot.size.expandedTo(shot.dialog->minimumSizeHint()))
        << shot.file;
  }
}

}  // namespace
}  // namespace tvk::test
