// Sheets, views and title-block values of the drawing window: the layout of
// the standard views (which keeps a sheet's views, dimensions and notes when
// it is arranged again), single views, the title values that follow the
// model, and the sheet tabs with new, delete, rename and their menu.
#include "app/drawings/DrawingWindow.h"
#include "app/shell/CommandRegistry.h"
#include "tests/app/DoubleClick.h"
#include "tests/app/DrawingFixtures.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ModalAnswer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QInputDialog>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using drawing::P2;
using drawing::View;

// Settings and the user name as each test sets them.
class DrawingSheets : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings().clear();
    qputenv("USER", "anna");
  }
  void TearDown() override { QSettings().clear(); }
};

QString titleOf(app::DrawingWindow& w, const char* key) {
  const auto& title = w.currentSheet().title;
  const auto it = title.find(QString::fromUtf8(key));
  return it == title.end() ? QStringLiteral("<none>") : it->second;
}

const View* viewOfType(app::DrawingWindow& w, int type) {
  for (const View& v : w.currentSheet().views)
    if (v.type == type && !v.isDetail()) return &v;
  return nullptr;
}

QAction* viewMenuEntry(app::DrawingWindow& w, const QString& text) {
  for (QToolButton* b : w.findChildren<QToolButton*>(QStringLiteral("RibbonButton")))
    if (b->text() == QStringLiteral("Ansicht"))
      for (QAction* a : b->menu()->actions())
        if (a->text() == text) return a;
  return nullptr;
}

void chooseScale(app::DrawingWindow& w, const QString& text) {
  const int i = w.scaleCombo()->findText(text);
  ASSERT_GE(i, 0) << text.toStdString();
  w.scaleCombo()->setCurrentIndex(i);
  Q_EMIT w.scaleCombo()->activated(i);
}

// The paper is 420 × 297 mm (A3); the box's front view is 100 × 20 mm, its
// top view 100 × 50 and its left view 50 × 20: the upper left corner of the
// front view lies 47 mm from the left and 26 mm from the top edge, the others
// 22 mm away.
TEST_F(DrawingSheets, OpeningLaysOutTheStandardViewsWithoutAnUndoEntry) {
  BoxDocument doc(100, 50, 20);
  const int entries = doc.controller.entryCount();
  WindowGuard w(doc.controller);
  ASSERT_EQ(doc.document().drawings.size(), 1u);
  const drawing::Sheet& sheet = doc.document().drawings[0];
  EXPECT_EQ(sheet.format, QStringLiteral("A3"));
  EXPECT_EQ(sheet.scale, 1.0);
  ASSERT_EQ(sheet.views.size(), 4u);
  struct Expected {
    int type;
    double x, y;
  };
  // The isometric view in the column right of the left view: from its right
  // edge + 22 mm (241) to 20 mm before the paper's edge, between 60 mm above
  // the lower and 20 mm below the upper edge.
  const Expected expected[] = {{0, 97, 261}, {1, 97, 204}, {3, 194, 261}, {6, (241 + 400) / 2.0, 168.5}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const View& v = sheet.views[i];
    EXPECT_EQ(v.id, int(i) + 1);
    EXPECT_EQ(v.type, expected[i].type);
    EXPECT_NEAR(v.x, expected[i].x, 1e-6);
    EXPECT_NEAR(v.y, expected[i].y, 1e-6);
    EXPECT_EQ(v.hidden, v.type != 6);
    EXPECT_EQ(v.center, v.type != 6);
    EXPECT_EQ(v.mul, 1.0);
    EXPECT_TRUE(v.label.isEmpty());
  }
  EXPECT_EQ(sheet.next, 5);
  EXPECT_EQ(w->sheetTabs()->count(), 1);
  EXPECT_EQ(w->sheetTabs()->tabText(0), QStringLiteral("Blatt 1"));
  EXPECT_EQ(w->formatCombo()->currentText(), QStringLiteral("A3 quer"));
  EXPECT_EQ(w->scaleCombo()->currentText(), QStringLiteral("1:1"));
  EXPECT_EQ(titleOf(*w, "Maßstab"), QStringLiteral("1:1"));
  EXPECT_EQ(titleOf(*w, "Gewicht"), QStringLiteral("785,0 g"));

  // Nothing recorded until the first edit, which holds the views and values.
  EXPECT_EQ(doc.controller.entryCount(), entries);
  w->recordChange(QStringLiteral("Ansicht verschieben"));
  const QJsonObject stored = doc.controller.entry(doc.controller.index())
                                 .snapshot.value(QStringLiteral("drawings"))
                                 .toArray()[0]
                                 .toObject();
  EXPECT_EQ(stored.value(QStringLiteral("views")).toArray().size(), 4);
  EXPECT_EQ(stored.value(QStringLiteral("title")).toObject().value(QStringLiteral("Gewicht")).toString(),
            QStringLiteral("785,0 g"));
}

TEST_F(DrawingSheets, IsometricViewAndScaleRules) {
  // Fits: multiplier 1 and no label.
  {
    BoxDocument doc(100, 50, 20);
    WindowGuard w(doc.controller);
    const View* iso = viewOfType(*w, drawing::ViewIso);
    EXPECT_EQ(iso->mul, 1.0);
    EXPECT_TRUE(iso->label.isEmpty());
  }
  // A4 at 1:1 with a part long in x: the right column would be 16 mm wide,
  // so the view moves under the left view, right of the top view, at the
  // largest step that fits there rounded down to a standard scale: never
  // into the left view's column, where it would stand on that view.
  {
    BoxDocument doc(150, 20, 20);
    WindowGuard w(doc.controller);
    w->currentSheet().format = QStringLiteral("A4");
    w->insertStandardViews();
    EXPECT_EQ(w->currentSheet().scale, 1.0) << "a sheet with views keeps its scale";
    const View* iso = viewOfType(*w, drawing::ViewIso);
    EXPECT_LE(iso->mul, 0.5);
    const auto& scales = drawing::standardScales();
    EXPECT_NE(std::find(scales.begin(), scales.end(), iso->mul), scales.end()) << iso->mul;
    EXPECT_EQ(iso->label, QStringLiteral("Isometrie (%1)").arg(drawing::scaleText(iso->mul)));
    EXPECT_TRUE(iso->label.startsWith(QStringLiteral("Isometrie (1:")));
    // From the left view's left edge to 20 mm before the paper's, from 8 mm
    // of caption over the title block's 60 mm to 22 mm under the left view.
    EXPECT_NEAR(iso->x, (47 + 150 + 22 + 277) / 2.0, 1e-6);
    EXPECT_NEAR(iso->y, (68 + 210 - 26 - 20 - 22) / 2.0, 1e-6);
    EXPECT_TRUE(w->crowdedItems().isEmpty()) << w->crowdedItems().join(", ").toStdString();
  }
  // Scale 0 takes the largest standard scale at which the views fit with
  // their usual room: 1:5 for 1000 × 500 × 200 mm (front and left view 1500
  // mm wide in 341 mm, front and top 700 mm high in 239 mm), where a rough
  // estimate with 60 % of the isometric view beside them took 1:10.
  {
    BoxDocument doc(1000, 500, 200);
    WindowGuard w(doc.controller);
    EXPECT_EQ(w->currentSheet().scale, 0.2);
    w->currentSheet().scale = 0;
    w->insertStandardViews();
    EXPECT_EQ(w->currentSheet().scale, 0.2);
    EXPECT_TRUE(w->crowdedItems().isEmpty()) << w->crowdedItems().join(", ").toStdString();
  }
}

TEST_F(DrawingSheets, InsertedViewsFindAFreePlace) {
  BoxDocument doc(100, 50, 20);
  WindowGuard w(doc.controller);
  // The first view of an empty sheet chooses the scale for 70 % of the
  // space: 100 × 20 mm in 252 × 151.9 mm gives 2:1.
  w->currentSheet().views.clear();
  w->insertView(drawing::ViewFront, 0);
  drawing::Sheet& sheet = w->currentSheet();
  EXPECT_EQ(sheet.scale, 2.0);
  ASSERT_EQ(sheet.views.size(), 1u);
  const View first = sheet.views[0];
  EXPECT_EQ(first.x, 210);
  EXPECT_EQ(first.y, 163.5);
  EXPECT_TRUE(first.hidden && first.center);
  EXPECT_EQ(w->selectedView(), first.id);
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Ansicht einfügen"));

  // Small views 40 mm apart: the next free place to the right, wrapping at
  // w − 40 to x 60 one row of 40 mm up; after twelve taken places the
  // thirteenth is used without a test.
  BoxDocument cube(10, 10, 10);
  WindowGuard c(cube.controller);
  View small = *viewOfType(*c, drawing::ViewFront);
  small.x = 210;
  small.y = 163.5;
  c->currentSheet().views = {small};
  c->currentSheet().scale = 1;
  const P2 places[] = {{250, 163.5}, {290, 163.5}, {330, 163.5}, {370, 163.5}, {60, 203.5},
                       {100, 203.5}, {140, 203.5}, {180, 203.5}, {220, 203.5}, {260, 203.5},
                       {300, 203.5}, {340, 203.5}, {340, 203.5}};
  for (const P2& place : places) {
    c->insertView(drawing::ViewTop, 0);
    const View& added = c->currentSheet().views.back();
    EXPECT_EQ(added.x, place.x) << place.x << ", " << place.y;
    EXPECT_EQ(added.y, place.y) << place.x << ", " << place.y;
    EXPECT_EQ(c->currentSheet().scale, 1.0);
  }

  // Isometric views without hidden and centre lines; an exploded one labelled.
  c->insertView(drawing::ViewIso, 0);
  EXPECT_FALSE(c->currentSheet().views.back().hidden || c->currentSheet().views.back().center);
  EXPECT_TRUE(c->currentSheet().views.back().label.isEmpty());
  c->insertView(drawing::ViewIso, 1.0);
  EXPECT_EQ(c->currentSheet().views.back().explode, 1.0);
  EXPECT_EQ(c->currentSheet().views.back().label, QStringLiteral("Explosionsdarstellung"));
  EXPECT_EQ(c->selectedView(), c->currentSheet().views.back().id);
}

TEST_F(DrawingSheets, TitleValuesFromDocumentSettingsAndApproval) {
  // Steel, 7.85 g/cm³: 100 000 mm³ weigh 785 g, 200 000 mm³ 1.57 kg.
  BoxDocument doc(100, 50, 20);
  doc.document().name = QStringLiteral("Halter");
  doc.document().meta.insert(QStringLiteral("number"), QStringLiteral("Z-4711"));
  WindowGuard w(doc.controller);
  const std::pair<const char*, QString> expected[] = {
      {"Benennung", QStringLiteral("Halter")},
      {"Zeichnungsnummer", QStringLiteral("Z-4711")},
      {"Werkstoff", QStringLiteral("Stahl")},
      {"Maßstab", QStringLiteral("1:1")},
      {"Gezeichnet", QStringLiteral("anna")},
      {"Geprüft", QString()},
      {"Datum", QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))},
      {"Allgemeintoleranz", QStringLiteral("ISO 2768-m")},
      {"Firma", QStringLiteral("Kestrune")},
      {"Gewicht", QStringLiteral("785,0 g")},
      {"Revision", QStringLiteral("<none>")},
      {"Geprüft am", QStringLiteral("<none>")},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(titleOf(*w, key), value) << key;
  chooseScale(*w, QStringLiteral("1:2"));
  EXPECT_EQ(titleOf(*w, "Maßstab"), QStringLiteral("1:2"));

  struct MassCase {
    const char* what;
    double length, width, height;
    const char* material;
    bool hide;
    const char* weight;
  };
  const MassCase masses[] = {
      {"over a kilogram", 200, 100, 10, "Stahl", false, "1,570 kg"},
      // 10¹⁴ mm³ of steel: 785 000 t, in t with grouped digits.
      {"over a tonne", 1e5, 5e4, 2e4, "Stahl", false, "785.000,000 t"},
      {"unknown material counts as steel", 100, 50, 20, "Unobtainium", false, "785,0 g"},
      {"aluminium, 2.7 g/cm³", 100, 50, 20, "Aluminium", false, "270,0 g"},
      {"all bodies hidden", 100, 50, 20, "Stahl", true, "<none>"},
  };
  for (const MassCase& c : masses) {
    SCOPED_TRACE(c.what);
    BoxDocument box(c.length, c.width, c.height);
    box.document().appearances[box.bodyId()].material = QString::fromUtf8(c.material);
    if (c.hide) box.document().hidden[box.bodyId()] = true;
    WindowGuard m(box.controller);
    EXPECT_EQ(titleOf(*m, "Gewicht"), QString::fromUtf8(c.weight));
  }
  app::DocumentController empty;
  empty.document().drawings.resize(1);
  WindowGuard none(empty);
  EXPECT_EQ(titleOf(*none, "Gewicht"), QStringLiteral("<none>"));
  EXPECT_EQ(titleOf(*none, "Werkstoff"), QString());
  EXPECT_EQ(titleOf(*none, "Benennung"), QStringLiteral("Unbenannt"));

  // Settings win over the user name and the defaults; a release names the
  // checker, and one without a name leaves the checker as set.
  QSettings settings;
  settings.setValue(QStringLiteral("titleBlock/Gezeichnet"), QStringLiteral("Eva"));
  settings.setValue(QStringLiteral("titleBlock/Firma"), QStringLiteral("Muster GmbH"));
  settings.setValue(QStringLiteral("titleBlock/Geprüft"), QStringLiteral("Carl"));
  settings.setValue(QStringLiteral("titleBlock/Allgemeintoleranz"), QStringLiteral("ISO 2768-f"));
  settings.sync();
  struct ApprovalCase {
    const char* what;
    QJsonObject approval;
    const char* checker;
    const char* checkedOn;
    const char* revision;
  };
  const ApprovalCase approvals[] = {
      {"released",
       {{"status", "released"}, {"releasedBy", "Bob"}, {"releasedAt", "01.02.2027"}, {"revision", "C"}},
       "Bob",
       "01.02.2027",
       "C"},
      {"released without a name", {{"status", "released"}, {"revision", "B"}}, "Carl", "<none>", "B"},
      {"in review",
       {{"status", "review"}, {"releasedBy", "Bob"}, {"releasedAt", "01.02.2027"}},
       "Carl",
       "<none>",
       "<none>"},
  };
  for (const ApprovalCase& c : approvals) {
    SCOPED_TRACE(c.what);
    BoxDocument box;
    box.document().approval = c.approval;
    WindowGuard a(box.controller);
    EXPECT_EQ(titleOf(*a, "Gezeichnet"), QStringLiteral("Eva"));
    EXPECT_EQ(titleOf(*a, "Firma"), QStringLiteral("Muster GmbH"));
    EXPECT_EQ(titleOf(*a, "Allgemeintoleranz"), QStringLiteral("ISO 2768-f"));
    EXPECT_EQ(titleOf(*a, "Geprüft"), QString::fromUtf8(c.checker));
    EXPECT_EQ(titleOf(*a, "Geprüft am"), QString::fromUtf8(c.checkedOn));
    EXPECT_EQ(titleOf(*a, "Revision"), QString::fromUtf8(c.revision));
  }
}

TEST_F(DrawingSheets, ModelValuesFollowTheModelUntilTyped) {
  BoxDocument doc(100, 50, 20);
  WindowGuard w(doc.controller);
  ASSERT_EQ(titleOf(*w, "Gewicht"), QStringLiteral("785,0 g"));
  const auto rebuild = [&](const char* height, const char* material) {
    doc.document().features.front()->params.insert(QStringLiteral("height"), QString::fromUtf8(height));
    doc.document().appearances[doc.bodyId()].material = QString::fromUtf8(material);
    doc.controller.commit(QStringLiteral("Quader ändern"));
    w->recordChange(QStringLiteral("Ansicht verschieben"));
  };
  rebuild("10 mm", "Stahl");
  EXPECT_EQ(titleOf(*w, "Gewicht"), QStringLiteral("392,5 g"));
  rebuild("10 mm", "Aluminium");
  EXPECT_EQ(titleOf(*w, "Werkstoff"), QStringLiteral("Aluminium"));
  EXPECT_EQ(titleOf(*w, "Gewicht"), QStringLiteral("135,0 g"));

  // What the user typed stays; so does the value that follows beside it.
  w->currentSheet().title[QStringLiteral("Gewicht")] = QStringLiteral("1,2 kg");
  w->currentSheet().title[QStringLiteral("Werkstoff")] = QStringLiteral("AlMg3");
  w->recordChange(QStringLiteral("Schriftfeld"));
  rebuild("20 mm", "Stahl");
  EXPECT_EQ(titleOf(*w, "Gewicht"), QStringLiteral("1,2 kg"));
  EXPECT_EQ(titleOf(*w, "Werkstoff"), QStringLiteral("AlMg3"));

  // An emptied value follows again; hiding every body takes the mass away.
  w->currentSheet().title[QStringLiteral("Gewicht")].clear();
  w->titleBlockValues();
  EXPECT_EQ(titleOf(*w, "Gewicht"), QStringLiteral("785,0 g"));
  doc.document().hidden[doc.bodyId()] = true;
  w->titleBlockValues();
  EXPECT_EQ(titleOf(*w, "Gewicht"), QStringLiteral("<none>"));

  // The remembered texts stay out of the title block's keys and survive a save.
  QStringList kept;
  for (const auto& [key, value] : w->currentSheet().title)
    if (!w->currentSheet().titleKeys.contains(key)) kept << key;
  EXPECT_FALSE(kept.isEmpty());
  const drawing::Sheet back = drawing::sheetFromJson(drawing::sheetToJson(w->currentSheet()));
  EXPECT_EQ(back.title, w->currentSheet().title);
}

TEST_F(DrawingSheets, ArrangingKeepsViewsDimensionsAndNotes) {
  BoxDocument doc(100, 50, 20);
  WindowGuard w(doc.controller);
  drawing::Sheet& sheet = w->currentSheet();
  const int frontId = viewOfType(*w, drawing::ViewFront)->id;
  // The box's length along its lower edge: a dimension running past the
  // view would push the left view aside.
  const drawing::ViewProjection box = w->geometry(*viewOfType(*w, drawing::ViewFront));
  drawing::Dim dim;
  dim.id = sheet.next++;
  dim.view = frontId;
  dim.a = box.min;
  dim.b = {box.max.x, box.min.y};
  sheet.dims.push_back(dim);
  drawing::Note note;
  note.id = sheet.next++;
  note.view = frontId;
  note.text = QStringLiteral("entgratet");
  sheet.notes.push_back(note);
  View section;
  section.id = sheet.next++;
  section.type = drawing::ViewFront;
  section.section = true;
  section.x = 150;
  section.y = 80;
  sheet.views.push_back(section);
  // An exploded isometric view keeps its own label.
  const int isoId = viewOfType(*w, drawing::ViewIso)->id;
  w->findView(isoId)->label = QStringLiteral("Explosionsdarstellung");
  w->recordChange(QStringLiteral("Schnittansicht"));

  const auto ids = [&w] {
    QList<int> list;
    for (const View& v : w->currentSheet().views) list << v.id;
    for (const drawing::Dim& d : w->currentSheet().dims) list << -d.id;
    for (const drawing::Note& n : w->currentSheet().notes) list << 1000 + n.id;
    return list;
  };
  const QList<int> before = ids();
  ASSERT_EQ(before.size(), 7);

  // A2 (594 × 420 mm) at 1:1, then 1:2: the front view's box 47 mm from the
  // left and 26 mm from the top edge, the section view where it was.
  w->formatCombo()->setCurrentIndex(w->formatCombo()->findData(QStringLiteral("A2")));
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Blattformat ändern"));
  EXPECT_EQ(ids(), before);
  EXPECT_NEAR(w->findView(frontId)->x, 47 + 50, 1e-6);
  EXPECT_NEAR(w->findView(frontId)->y, 420 - 26 - 10, 1e-6);
  chooseScale(*w, QStringLiteral("1:2"));
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Maßstab ändern"));
  EXPECT_EQ(ids(), before);
  EXPECT_NEAR(w->findView(frontId)->x, 47 + 25, 1e-6);
  EXPECT_NEAR(w->findView(frontId)->y, 420 - 26 - 5, 1e-6);
  EXPECT_EQ(w->findView(section.id)->x, 150);
  EXPECT_EQ(w->findView(section.id)->y, 80);
  EXPECT_TRUE(w->findView(section.id)->section);
  EXPECT_EQ(w->findView(isoId)->label, QStringLiteral("Explosionsdarstellung"));
  EXPECT_EQ(w->currentSheet().dims[0].b.x, box.max.x) << "dimensions stay in view coordinates";

  // Choosing the current scale again changes and records nothing.
  const int entries = doc.controller.entryCount();
  const QJsonObject json = drawing::sheetToJson(w->currentSheet());
  chooseScale(*w, QStringLiteral("1:2"));
  EXPECT_EQ(doc.controller.entryCount(), entries);
  EXPECT_EQ(drawing::sheetToJson(w->currentSheet()), json);

  // Arranging chooses the scale anew and still keeps every record.
  viewMenuEntry(*w, QStringLiteral("Standardansichten anordnen"))->trigger();
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Ansichten anordnen"));
  EXPECT_EQ(ids(), before);
  EXPECT_EQ(w->currentSheet().scale, 2.0) << "the views fit into 510 × 323 mm at 2:1";

  // A missing standard view comes back with a new id; a view off a smaller
  // paper moves just onto it.
  auto& views = w->currentSheet().views;
  views.erase(
      std::find_if(views.begin(), views.end(), [](const View& v) { return v.type == drawing::ViewTop; }));
  w->findView(section.id)->x = 560;
  w->findView(section.id)->y = 400;
  const int next = w->currentSheet().next;
  w->formatCombo()->setCurrentIndex(w->formatCombo()->findData(QStringLiteral("A4")));
  const View* top = viewOfType(*w, drawing::ViewTop);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->id, next);
  EXPECT_EQ(w->findView(section.id)->x, 297);
  EXPECT_EQ(w->findView(section.id)->y, 210);
  EXPECT_EQ(w->currentSheet().dims.size(), 1u);
  EXPECT_EQ(w->currentSheet().notes.size(), 1u);
}

TEST_F(DrawingSheets, NewAndDeletedSheets) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  drawing::Sheet& first = w->currentSheet();
  first.format = QStringLiteral("A2");
  first.scale = 0.5;
  first.style.textHeight = 5;
  first.autoSpacing = 9;
  first.title[QStringLiteral("Firma")] = QStringLiteral("Muster GmbH");
  first.bom = true;
  w->newSheet();
  ASSERT_EQ(doc.document().drawings.size(), 2u);
  const drawing::Sheet& second = doc.document().drawings[1];
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Neues Blatt"));
  EXPECT_EQ(w->sheetIndex(), 1);
  EXPECT_EQ(w->sheetTabs()->count(), 2);
  EXPECT_EQ(w->sheetTabs()->currentIndex(), 1);
  EXPECT_EQ(w->sheetTabs()->tabText(1), QStringLiteral("Blatt 2"));
  EXPECT_EQ(w->hintLabel()->text(), QStringLiteral("Neues Blatt: Ansichten über „Ansicht“ einfügen"));
  EXPECT_EQ(second.format, QStringLiteral("A2"));
  EXPECT_EQ(second.scale, 0.5);
  EXPECT_EQ(second.style.textHeight, 5);
  EXPECT_EQ(second.autoSpacing, 9);
  EXPECT_EQ(second.title.at(QStringLiteral("Firma")), QStringLiteral("Muster GmbH"));
  EXPECT_TRUE(second.views.empty());
  EXPECT_FALSE(second.bom);
  EXPECT_EQ(second.next, 1);
  EXPECT_EQ(w->formatCombo()->currentText(), QStringLiteral("A2 quer"));

  // Out of range: nothing asked, nothing changed.
  const int entries = doc.controller.entryCount();
  for (int index : {-1, 2, 7}) {
    ModalAnswer none(QStringLiteral("Ja"));
    w->deleteSheet(index);
    QTest::qWait(20);
    EXPECT_FALSE(none.seen().shown) << index;
  }
  EXPECT_EQ(doc.document().drawings.size(), 2u);

  {
    ModalAnswer no(QStringLiteral("Nein"));
    w->deleteSheet(1);
    EXPECT_EQ(no.seen().title, QStringLiteral("Blatt löschen"));
    EXPECT_EQ(no.seen().text, QStringLiteral("„Blatt 2“ mit allen Ansichten und Maßen löschen?"));
    EXPECT_EQ(no.seen().buttons.size(), 2);
    EXPECT_TRUE(no.seen().buttons.contains(QStringLiteral("Ja")));
  }
  EXPECT_EQ(doc.document().drawings.size(), 2u);
  EXPECT_EQ(doc.controller.entryCount(), entries);
  {
    ModalAnswer yes(QStringLiteral("Ja"));
    w->deleteSheet(1);
    EXPECT_TRUE(yes.seen().shown);
  }
  EXPECT_EQ(doc.document().drawings.size(), 1u);
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Blatt löschen"));
  EXPECT_EQ(w->sheetIndex(), 0);
  EXPECT_EQ(w->sheetTabs()->count(), 1);
  {
    ModalAnswer none(QStringLiteral("Ja"));
    w->deleteSheet(0);
    QTest::qWait(20);
    EXPECT_FALSE(none.seen().shown) << "the only sheet stays";
  }

  // Three sheets: deleting one before the current keeps the current on
  // screen; deleting the current last one shows the new last one.
  w->newSheet();
  w->newSheet();
  for (int i = 0; i < 3; ++i) doc.document().drawings[std::size_t(i)].name = QStringLiteral("ABC").mid(i, 1);
  w->showSheet(1);
  {
    ModalAnswer yes(QStringLiteral("Ja"));
    w->deleteSheet(0);
  }
  EXPECT_EQ(w->sheetIndex(), 0);
  EXPECT_EQ(w->currentSheet().name, QStringLiteral("B"));
  EXPECT_EQ(w->sheetTabs()->tabText(w->sheetTabs()->currentIndex()), QStringLiteral("B"));
  w->showSheet(1);
  {
    ModalAnswer yes(QStringLiteral("Ja"));
    w->deleteSheet(1);
  }
  EXPECT_EQ(w->sheetIndex(), 0);
  EXPECT_EQ(w->currentSheet().name, QStringLiteral("B"));
  EXPECT_EQ(w->sheetTabs()->count(), 1);
}

// Undo and redo in the drawing window step the document's one history, with
// the keys as in the main window, and show the sheet as the history left it.
TEST_F(DrawingSheets, UndoAndRedoStepTheSharedHistory) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.data()));
  QAction* undo = w->actions().value(QStringLiteral("dr_undo"));
  QAction* redo = w->actions().value(QStringLiteral("dr_redo"));
  ASSERT_NE(undo, nullptr);
  ASSERT_NE(redo, nullptr);
  EXPECT_EQ(undo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
  EXPECT_EQ(redo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Y")));
  bool onRibbon = false;
  for (QToolButton* b : w->findChildren<QToolButton*>(QStringLiteral("RibbonButton")))
    onRibbon |= b->defaultAction() == undo;
  EXPECT_TRUE(onRibbon);

  w->newSheet();
  ASSERT_EQ(doc.document().drawings.size(), 2u);
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
  QTest::keyClick(w.window.data(), Qt::Key_Z, Qt::ControlModifier);
  // Before the first recorded edit the sheet was laid out unrecorded; it is again.
  ASSERT_EQ(doc.document().drawings.size(), 1u);
  EXPECT_EQ(doc.document().drawings[0].views.size(), 4u);
  EXPECT_EQ(w->sheetIndex(), 0);
  EXPECT_EQ(w->sheetTabs()->count(), 1);
  EXPECT_TRUE(redo->isEnabled());
  QTest::keyClick(w.window.data(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(doc.document().drawings.size(), 2u);
  EXPECT_EQ(w->sheetTabs()->count(), 2);
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Neues Blatt"));

  // While the main window edits on the document, the history stays put.
  bool allowed = false;
  w->editsAllowed() = [&allowed] { return allowed; };
  w->commands()->refresh();
  EXPECT_FALSE(undo->isEnabled());
  w->stepHistory(true);
  EXPECT_EQ(doc.document().drawings.size(), 2u);
  allowed = true;
  w->commands()->refresh();
  EXPECT_TRUE(undo->isEnabled());
}

// The tab menu of a right click, as it is shown; chooses an entry when asked.
struct TabMenuSeen {
  bool shown = false;
  QStringList entries;  // disabled ones in brackets
};

TabMenuSeen rightClick(app::DrawingWindow& w, QPoint pos, const QString& choose = {},
                       const std::function<void(QMenu&)>& whileOpen = {}) {
  TabMenuSeen seen;
  QTimer::singleShot(0, &w, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    seen.shown = true;
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions()) {
      seen.entries << (a->isEnabled() ? a->text() : QStringLiteral("[%1]").arg(a->text()));
      if (a->text() == choose) chosen = a;
    }
    if (whileOpen) whileOpen(*menu);
    menu->close();
    if (chosen) chosen->trigger();
  });
  Q_EMIT w.sheetTabs()->customContextMenuRequested(pos);
  QTest::qWait(20);
  return seen;
}

TEST_F(DrawingSheets, RenameAndTabMenu) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.data()));
  const QPoint firstTab = w->sheetTabs()->tabRect(0).center();

  // A double click asks for the name with the sheet's own as text.
  QString title, label, offered;
  answerNextDialog([&](QDialog* dialog) {
    auto* input = qobject_cast<QInputDialog*>(dialog);
    ASSERT_NE(input, nullptr);
    title = input->windowTitle();
    label = input->labelText();
    offered = input->textValue();
    input->setTextValue(QStringLiteral("  Teile  "));
    input->accept();
  });
  doubleClick(w->sheetTabs(), firstTab);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !label.isEmpty(); }, tvk::test::kHangGuardMs));
  EXPECT_EQ(title, QStringLiteral("Blatt umbenennen"));
  EXPECT_EQ(label, QStringLiteral("Name:"));
  EXPECT_EQ(offered, QString());
  EXPECT_EQ(w->sheetTabs()->tabText(0), QStringLiteral("Teile"));
  EXPECT_EQ(w->currentSheet().name, QStringLiteral("Teile"));
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Blatt umbenennen"));

  const int entries = doc.controller.entryCount();
  {
    ModalAnswer cancel(QStringLiteral("Abbrechen"), QStringLiteral("Anders"));
    w->renameSheet(0);
    EXPECT_EQ(cancel.seen().title, QStringLiteral("Blatt umbenennen"));
  }
  EXPECT_EQ(w->sheetTabs()->tabText(0), QStringLiteral("Teile"));
  EXPECT_EQ(doc.controller.entryCount(), entries);
  {
    ModalAnswer blanks(QStringLiteral("OK"), QStringLiteral("   "));
    w->renameSheet(0);
  }
  EXPECT_EQ(w->sheetTabs()->tabText(0), QStringLiteral("Blatt 1"));
  EXPECT_TRUE(w->currentSheet().name.isEmpty());

  // The menu on a tab; deleting is offered only with a second sheet.
  EXPECT_EQ(rightClick(*w, firstTab).entries, (QStringList{"Umbenennen …", "[Blatt löschen]"}));
  const QPoint beside(w->sheetTabs()->tabRect(0).right() + 40, firstTab.y());
  EXPECT_FALSE(rightClick(*w, beside).shown);
  w->newSheet();
  const QPoint secondTab = w->sheetTabs()->tabRect(1).center();
  {
    ModalAnswer rename(QStringLiteral("OK"), QStringLiteral("Schnitte"));
    EXPECT_EQ(rightClick(*w, secondTab, QStringLiteral("Umbenennen …")).entries,
              (QStringList{"Umbenennen …", "Blatt löschen"}));
    EXPECT_TRUE(rename.seen().shown);
  }
  EXPECT_EQ(w->sheetTabs()->tabText(1), QStringLiteral("Schnitte"));
  w->showSheet(0);
  {
    ModalAnswer yes(QStringLiteral("Ja"));
    rightClick(*w, w->sheetTabs()->tabRect(1).center(), QStringLiteral("Blatt löschen"));
    EXPECT_EQ(yes.seen().text, QStringLiteral("„Schnitte“ mit allen Ansichten und Maßen löschen?"));
  }
  EXPECT_EQ(doc.document().drawings.size(), 1u);
}

TEST_F(DrawingSheets, Screenshots) {
  BoxDocument doc(100, 50, 20);
  WindowGuard w(doc.controller);
  // Small enough that the menu opens where it was asked for on any screen.
  w->setGeometry(0, 0, 760, 520);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.data()));
  w->newSheet();
  w->newSheet();
  {
    ModalAnswer rename(QStringLiteral("OK"), QStringLiteral("Einzelteile"));
    rename.screenshot(QStringLiteral("sheet-rename.png"));
    w->renameSheet(1);
    EXPECT_FALSE(rename.seen().picture.isNull());
  }
  {
    ModalAnswer no(QStringLiteral("Nein"));
    no.screenshot(QStringLiteral("sheet-delete.png"));
    w->deleteSheet(2);
    EXPECT_FALSE(no.seen().picture.isNull());
  }
  ASSERT_EQ(w->sheetTabs()->count(), 3);

  // The window with the menu of the renamed tab drawn where it opened, also
  // where it reaches past the window.
  QImage picture;
  const QPoint tab = w->sheetTabs()->tabRect(1).center();
  const TabMenuSeen seen = rightClick(*w, tab, {}, [&](QMenu& menu) {
    const QRect menuRect(w->mapFromGlobal(menu.pos()), menu.size());
    const QRect area = w->rect().united(menuRect);
    picture = QImage(area.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawPixmap(-area.topLeft(), w->grab());
    painter.drawPixmap(menuRect.topLeft() - area.topLeft(), menu.grab());
  });
  ASSERT_TRUE(seen.shown);
  ASSERT_FALSE(picture.isNull());
  EXPECT_TRUE(picture.save(screenshotPath(QStringLiteral("drawing-sheets.png"))));
}

}  // namespace
}  // namespace tvk::test
