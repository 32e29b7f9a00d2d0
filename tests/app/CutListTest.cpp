// The cut list against the bodies it describes (frame bars, a pipe, a weld,
// cabinet boards, each measured by the kernel), its grouping and number
// rules on hand-made info, its CSV and Excel outputs, and its dialog.
#include "app/manufacturing/CutList.h"
#include "app/manufacturing/CutListDialog.h"
#include "app/platform/FileDialogs.h"
#include "app/theme/Theme.h"
#include "io/ZipReader.h"
#include "tests/app/CutListFixtures.h"
#include "tests/app/DialogWidgets.h"
#include "tests/app/NestingFixtures.h"
#include "tests/support/ChildRun.h"
#include "tests/support/TestSupport.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepPrimAPI_MakeBox.hxx>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <map>

namespace tvk::test {
namespace {

using app::CutListSection;

std::vector<const model::Body*> bodiesOfKind(const model::Document& doc, const char* kind) {
  std::vector<const model::Body*> out;
  for (const auto& [id, body] : doc.finalState.bodies)
    if (body.info.value(QStringLiteral("kind")).toString() == QLatin1String(kind)) out.push_back(&body);
  return out;
}

// The numbers of a summary line in their order ("Stablänge gesamt 4,16 m · …").
std::vector<double> summaryNumbers(const QString& summary) {
  std::vector<double> numbers;
  for (const QString& word : summary.split(QLatin1Char(' ')))
    if (!word.isEmpty() && (word[0].isDigit() || word[0] == QChar(0x2212)))
      numbers.push_back(leadingNumber(word));
  return numbers;
}

TEST(CutList, FrameBarsAgainstTheirBodies) {
  app::DocumentController controller;
  buildCutListPart(controller, {});
  const model::Document& doc = controller.document();
  const std::vector<const model::Body*> bars = bodiesOfKind(doc, "frame");
  ASSERT_EQ(bars.size(), 4u);
  const CutListSection profile = app::computeCutList(doc)[0];
  ASSERT_EQ(profile.title, QStringLiteral("Profile"));
  ASSERT_EQ(profile.rows.size(), 2u);  // the 600 and the 400 sides

  std::map<int, int> members;  // row → bars whose extent it shows
  double length = 0, mass = 0;
  for (const model::Body* bar : bars) {
    const double extent = sortedSides(bar->shape)[0];  // along the member: the bars lie on the axes
    const double grams = volumeOf(bar->shape) * 7.85 / 1000;
    length += extent;
    mass += grams;
    int found = -1;
    for (int row = 0; row < int(profile.rows.size()); ++row)
      if (std::abs(leadingNumber(profile.rows[std::size_t(row)][2]) - extent) <= 0.1) found = row;
    ASSERT_GE(found, 0) << "no row of length " << extent;
    ++members[found];
    const QStringList& row = profile.rows[std::size_t(found)];
    EXPECT_NEAR(leadingNumber(row[6]) * 1000, grams, grams * 5e-3);
  }
  int counted = 0;
  for (int row = 0; row < int(profile.rows.size()); ++row) {
    const QStringList& cells = profile.rows[std::size_t(row)];
    ASSERT_EQ(cells.size(), 8);
    EXPECT_EQ(cells[0], QString::number(row + 1));
    EXPECT_EQ(cells[3], QStringLiteral("45,0°"));
    EXPECT_EQ(cells[4], QStringLiteral("45,0°"));
    EXPECT_EQ(cells[5].toInt(), members[row]);
    EXPECT_NEAR(leadingNumber(cells[7]), leadingNumber(cells[6]) * members[row], 0.011);
    counted += cells[5].toInt();
  }
  EXPECT_EQ(counted, int(bars.size()));
  const std::vector<double> totals = summaryNumbers(profile.summary);
  ASSERT_EQ(totals.size(), 2u) << profile.summary.toStdString();
  EXPECT_NEAR(totals[0], length / 1000, 0.0051);
  EXPECT_NEAR(totals[1], mass / 1000, mass / 1000 * 5e-3 + 0.005);
  EXPECT_TRUE(profile.summary.endsWith(QStringLiteral(" kg (Stahl)")));
}

TEST(CutList, PipeWeldAndBoardsAgainstTheirBodies) {
  app::DocumentController controller;
  buildCutListPart(controller, {false, true, true, true});
  const model::Document& doc = controller.document();
  const std::vector<CutListSection> sections = app::computeCutList(doc);
  ASSERT_EQ(sections.size(), 4u);
  EXPECT_TRUE(sections[0].rows.empty());

  // The pipe: its centre line is the volume over the ring's area (Pappus),
  // the ring's radii those of its cylinders.
  const std::vector<const model::Body*> pipes = bodiesOfKind(doc, "pipe");
  ASSERT_EQ(pipes.size(), 1u);
  double ro = 0, ri = 1e300;
  for (TopExp_Explorer it(pipes[0]->shape, TopAbs_FACE); it.More(); it.Next()) {
    const BRepAdaptor_Surface s(TopoDS::Face(it.Current()));
    if (s.GetType() != GeomAbs_Cylinder) continue;
    ro = std::max(ro, s.Cylinder().Radius());
    ri = std::min(ri, s.Cylinder().Radius());
  }
  ASSERT_GT(ro, ri);
  const double centreLine = volumeOf(pipes[0]->shape) / (M_PI * (ro * ro - ri * ri));
  ASSERT_EQ(sections[1].rows.size(), 1u);
  const QStringList& pipe = sections[1].rows[0];
  EXPECT_NEAR(leadingNumber(pipe[2]), centreLine, centreLine * 5e-3);
  EXPECT_LT(leadingNumber(pipe[3]), leadingNumber(pipe[2]));
  EXPECT_EQ(pipe[4], QStringLiteral("2"));

  const std::vector<const model::Body*> welds = bodiesOfKind(doc, "weld");
  ASSERT_EQ(welds.size(), 1u);
  ASSERT_EQ(sections[2].rows.size(), 1u);
  const QStringList& weld = sections[2].rows[0];
  EXPECT_EQ(weld[2], QStringLiteral("a3,0"));
  EXPECT_TRUE(weld[4].endsWith(QStringLiteral(" cm³")));
  const double weldVolume = volumeOf(welds[0]->shape) / 1000;
  EXPECT_NEAR(leadingNumber(weld[4]), weldVolume, weldVolume * 1e-2 + 0.005);

  // Boards: each row's sizes are a board's box sides, the counts add up.
  const std::vector<const model::Body*> boards = bodiesOfKind(doc, "panel");
  ASSERT_GE(boards.size(), 5u);
  int counted = 0;
  double area = 0;
  for (const model::Body* board : boards) {
    const std::array<double, 3> sides = sortedSides(board->shape);
    area += sides[0] * sides[1];
    bool matched = false;
    for (const QStringList& row : sections[3].rows)
      matched = matched || (std::abs(leadingNumber(row[2]) - sides[0]) < 0.051 &&
                            std::abs(leadingNumber(row[3]) - sides[1]) < 0.051 &&
                            std::abs(leadingNumber(row[4]) - sides[2]) < 0.051);
    EXPECT_TRUE(matched) << sides[0] << " × " << sides[1] << " × " << sides[2];
  }
  for (const QStringList& row : sections[3].rows) counted += row.back().toInt();
  EXPECT_EQ(counted, int(boards.size()));
  EXPECT_LT(sections[3].rows.size(), boards.size());  // the two sides share a row
  EXPECT_NEAR(summaryNumbers(sections[3].summary).at(0), area / 1e6, 0.0051);
}

// A body with only the info a builder would store.
void addInfo(model::Document& doc, int id, const QJsonObject& info, const QString& name = {}) {
  model::Body body;
  body.id = id;
  body.name = name.isEmpty() ? QStringLiteral("Körper %1").arg(id) : name;
  body.info = info;
  doc.finalState.bodies[id] = body;
}

TEST(CutList, GroupingAndNumberRules) {
  app::DocumentController controller;
  model::Document& doc = controller.document();
  {
    const std::vector<CutListSection> empty = app::computeCutList(doc);
    QStringList summaries;
    for (const CutListSection& s : empty) {
      EXPECT_TRUE(s.rows.empty());
      summaries << s.summary;
    }
    EXPECT_EQ(summaries, QStringList({QStringLiteral("Stablänge gesamt 0,00 m · Masse 0,00 kg (Stahl)"),
                                      QStringLiteral("Masse gesamt 0,00 kg"),
                                      QStringLiteral("Nahtlänge gesamt 0,0 mm · Schweißgut 0,0 g"),
                                      QStringLiteral("Plattenfläche gesamt 0,00 m²")}));
    EXPECT_TRUE(app::cutListCsv(controller).isEmpty());
  }
  const auto bar = [](double length, double a, double b, double mass) {
    return QJsonObject{{"kind", "frame"}, {"profile", "Q 40x3"}, {"length", length},
                       {"angleA", a},     {"angleB", b},         {"mass", mass}};
  };
  addInfo(doc, 100, bar(600.01, 45, 45, 2000));
  addInfo(doc, 200, bar(600.04, 45, 45, 2100));  // differs in the second decimal: same row, its mass wins
  addInfo(doc, 300, bar(1200, 0, -5, 4000));
  for (int i = 0; i < 10; ++i)
    addInfo(doc, 400 + i,
            {{"kind", "pipe"},
             {"profile", "25"},
             {"length", 1000},
             {"straight", 900},
             {"bends", 2},
             {"radius", 50},
             {"mass", 1500}});
  addInfo(
      doc, 500,
      {{"kind", "weld"}, {"type", "Kehlnaht"}, {"a", 4}, {"length", 100}, {"volume", 800}, {"mass", 6.28}});
  const auto board = [](double l, double w, const char* edges) {
    return QJsonObject{{"kind", "panel"}, {"length", l},      {"width", w},         {"thickness", 19},
                       {"edges", edges},  {"grain", "längs"}, {"material", "Buche"}};
  };
  addInfo(doc, 600, board(600, 400, "vorn"), QStringLiteral("Seite links"));
  addInfo(doc, 700, board(600, 400, "vorn"), QStringLiteral("Seite rechts"));
  addInfo(doc, 800, board(600, 400, ""), QStringLiteral("Boden"));
  addInfo(doc, 900, board(600, 400, ""), QStringLiteral("Deckel"));
  addInfo(doc, 1000, board(1200, 400, ""), QStringLiteral("Rückwand"));
  addInfo(doc, 1100, {{"kind", "sheet"}, {"length", 5}});
  addInfo(doc, 1200, {{"kind", "Frame"}, {"length", 5}});

  const std::vector<CutListSection> s = app::computeCutList(doc);
  const auto joined = [](const CutListSection& section) {
    QStringList rows;
    for (const QStringList& row : section.rows) rows << row.join(QLatin1Char(';'));
    return rows;
  };
  EXPECT_EQ(joined(s[0]), QStringList({QStringLiteral("1;Q 40x3;1200,0 mm;–;–;1;4,00 kg;4,00 kg"),
                                       QStringLiteral("2;Q 40x3;600,0 mm;45,0°;45,0°;2;2,10 kg;4,20 kg")}));
  EXPECT_EQ(s[0].summary, QStringLiteral("Stablänge gesamt 2,40 m · Masse 8,10 kg (Stahl)"));
  ASSERT_EQ(s[1].rows.size(), 10u);
  EXPECT_EQ(s[1].rows[9].join(QLatin1Char(';')),
            QStringLiteral("10;25;1000,0 mm;900,0 mm;2;50,0 mm;1,50 kg"));
  EXPECT_EQ(s[1].summary, QStringLiteral("Masse gesamt 15,00 kg"));
  EXPECT_EQ(joined(s[2]), QStringList{QStringLiteral("1;Kehlnaht;a4,0;100,0 mm;0,80 cm³;6,3 g")});
  EXPECT_EQ(s[2].summary, QStringLiteral("Nahtlänge gesamt 100,0 mm · Schweißgut 6,3 g"));
  // By the length text first: "1200,0" before "600,0", then by the edges,
  // where "vorn" comes before "–" (U+2013); the sides share a row named after
  // the first, bottom and top stay apart.
  EXPECT_EQ(joined(s[3]), QStringList({QStringLiteral("1;Rückwand;1200,0;400,0;19,0;Buche;–;längs;1"),
                                       QStringLiteral("2;Seite links;600,0;400,0;19,0;Buche;vorn;längs;2"),
                                       QStringLiteral("3;Boden;600,0;400,0;19,0;Buche;–;längs;1"),
                                       QStringLiteral("4;Deckel;600,0;400,0;19,0;Buche;–;längs;1")}));
  EXPECT_EQ(s[3].summary, QStringLiteral("Plattenfläche gesamt 1,44 m²"));

  // The CSV: a section each, blank lines between, texts as shown.
  doc.finalState.bodies.erase(500);
  const QStringList csv = app::cutListCsv(controller).split(QLatin1Char('\n'));
  EXPECT_EQ(csv.mid(0, 3),
            QStringList({QStringLiteral("Profile"),
                         QStringLiteral("Pos.;Profil;Zuschnittlänge;Gehrung A;Gehrung B;Anzahl;"
                                        "Masse je Stück;Masse gesamt"),
                         QStringLiteral("1;Q 40x3;1200,0 mm;–;–;1;4,00 kg;4,00 kg")}));
  EXPECT_EQ(csv.mid(4, 3), QStringList({s[0].summary, QString(), QStringLiteral("Rohre")}));
  EXPECT_FALSE(csv.contains(QStringLiteral("Schweißnähte")));  // no weld left
  EXPECT_EQ(csv.mid(csv.indexOf(QStringLiteral("Platten")) - 2, 2), QStringList({s[1].summary, QString()}));
  EXPECT_EQ(csv.mid(csv.size() - 3), QStringList({s[3].summary, QString(), QString()}));
}

using CutListDialogTest = ManufacturingDialogTest;

TEST_F(CutListDialogTest, TabsButtonsAndClipboard) {
  buildCutListPart(controller, {false, true, false, false});  // pipes only
  app::CutListDialog dialog(&controller, nullptr);
  auto* tabs = dialog.findChild<QTabWidget*>();
  QStringList texts;
  for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
  EXPECT_EQ(texts, QStringList({QStringLiteral("Profile (0)"), QStringLiteral("Rohre (1)"),
                                QStringLiteral("Schweißnähte (0)"), QStringLiteral("Platten (0)")}));
  EXPECT_EQ(tabs->currentIndex(), 1);
  const auto hint = [&](int tab) {
    return tabs->widget(tab)->findChild<QLabel*>(QStringLiteral("Hint"))->text();
  };
  EXPECT_EQ(hint(0), QStringLiteral("Keine Einträge"));
  EXPECT_EQ(hint(1), app::computeCutList(controller.document())[1].summary);
  auto* table = tabs->widget(0)->findChild<QTableWidget*>();
  EXPECT_EQ(table->columnCount(), 8);
  EXPECT_EQ(table->horizontalHeaderItem(2)->text(), QStringLiteral("Zuschnittlänge"));
  EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);

  dialog.show();
  TempDir dir;
  app::platform::setFileDialogOverride([&](const app::platform::FileDialogRequest&) {
    return QStringList{dir.file(QStringLiteral("liste.csv"))};
  });
  for (const char* text : {"Als CSV kopieren", "CSV speichern …"}) {
    buttonNamed(&dialog, QString::fromUtf8(text))->click();
    EXPECT_TRUE(dialog.isVisible()) << text;
  }
  {
    ModalAnswer no(QStringLiteral("Nein"));  // "… gespeichert. Jetzt öffnen?"
    buttonNamed(&dialog, QStringLiteral("Als Excel …"))->click();
  }
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(QApplication::clipboard()->text(), app::cutListCsv(controller));
  // The copy is the text of the moment the dialog was built.
  controller.newDocument();
  buttonNamed(&dialog, QStringLiteral("Als CSV kopieren"))->click();
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("Rohre\n")));
  buttonNamed(&dialog, QStringLiteral("Schließen"))->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(CutListDialogTest, CsvFileAndWorkbook) {
  buildCutListPart(controller, {true, false, false, true});
  app::CutListDialog dialog(&controller, nullptr);
  TempDir dir;
  const QString csvPath = dir.file(QStringLiteral("liste.csv"));
  app::platform::FileDialogRequest asked;
  app::platform::setFileDialogOverride([&](const app::platform::FileDialogRequest& request) {
    asked = request;
    return QStringList{
        request.filter.startsWith(QStringLiteral("CSV")) ? csvPath : dir.file(QStringLiteral("liste.xlsx"))};
  });
  buttonNamed(&dialog, QStringLiteral("CSV speichern …"))->click();
  EXPECT_EQ(asked.caption, QStringLiteral("Zuschnittliste speichern"));
  EXPECT_EQ(asked.dir, QDir(QDir::homePath()).filePath(QStringLiteral("Werkstatt_Zuschnitt.csv")));
  EXPECT_EQ(asked.filter, QStringLiteral("CSV (*.csv)"));
  EXPECT_FALSE(QSettings().contains(QStringLiteral("lastDir")));
  const QByteArray bytes = readAll(csvPath);
  ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  EXPECT_EQ(QString::fromUtf8(bytes.mid(3)), app::cutListCsv(controller));
  EXPECT_FALSE(bytes.contains('\r'));
  EXPECT_TRUE(bytes.contains("Pos.;Profil;"));

  // A full disk leaves the earlier file as it was, without a message.
  withFullDisk([&] {
    buttonNamed(&dialog, QStringLiteral("CSV speichern …"))->click();
    return true;
  });
  EXPECT_EQ(readAll(csvPath), bytes);

  {
    ModalAnswer no(QStringLiteral("Nein"));
    buttonNamed(&dialog, QStringLiteral("Als Excel …"))->click();
    EXPECT_TRUE(no.seen().shown);
  }
  ZipReader zip;
  ASSERT_TRUE(zip.open(dir.file(QStringLiteral("liste.xlsx"))));
  const QString workbook = QString::fromUtf8(zip.read(QStringLiteral("xl/workbook.xml"), 1 << 20));
  EXPECT_TRUE(workbook.contains(QStringLiteral("name=\"Profile\""))) << workbook.toStdString();
  EXPECT_TRUE(workbook.contains(QStringLiteral("name=\"Platten\"")));
  EXPECT_FALSE(workbook.contains(QStringLiteral("name=\"Rohre\"")));
  const QString profile = QString::fromUtf8(zip.read(QStringLiteral("xl/worksheets/sheet1.xml"), 1 << 20));
  const CutListSection bars = app::computeCutList(controller.document())[0];
  EXPECT_TRUE(profile.contains(QStringLiteral(">Profile – Werkstatt</t>"))) << profile.toStdString();
  EXPECT_TRUE(profile.contains(QStringLiteral(">%1</t>").arg(bars.rows[0][2])))
      << "a length with its unit stays text";
  EXPECT_TRUE(profile.contains(QStringLiteral("<v>%1</v>").arg(bars.rows[0][5])))
      << "a bare count is a number";
  EXPECT_TRUE(profile.contains(QStringLiteral(">%1</t>").arg(bars.summary)));
}

TEST(Screens, CutListDialog) {
  if (!inChildRun()) {
    if (qEnvironmentVariable("DISPLAY").isEmpty()) GTEST_SKIP() << "no X display";
    rerunCurrentTest({QStringLiteral("QT_QPA_PLATFORM=xcb")});
    return;
  }
  lookAsTheProgram();
  app::DocumentController controller;
  buildCutListPart(controller, {true, true, true, true});
  app::CutListDialog dialog(&controller, nullptr);
  const QImage image = dialogPicture(dialog, QStringLiteral("cutlist.png"));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(900, 520));
  QSettings().clear();
}

}  // namespace
}  // namespace tvk::test
