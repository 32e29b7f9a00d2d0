// The placement tools driven by canvas clicks: datums, balloons and GD&T
// frames with their anchors, the dialog "Form- und Lagetoleranz", breakouts,
// details with their free-space search, and editing annotations.
#include "app/drawings/DrawingTools.h"
#include "app/drawings/DrawingWindow.h"
#include "app/drawings/SheetCanvas.h"
#include "app/shell/DocumentController.h"
#include "app/shell/TvkDialog.h"
#include "drawing/Annotations.h"
#include "drawing/Gdt.h"
#include "tests/app/DoubleClick.h"
#include "tests/app/DrawingFixtures.h"
#include "tests/app/PromptAnswers.h"
#include "tests/app/ToolFixture.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>

namespace tvk::test {
namespace {

using app::DrawingWindow;
using drawing::Note;
using drawing::P2;
using drawing::View;

struct Placement : FrontViewTools {
  const drawing::ViewProjection& g(const View& v) { return w->geometry(v); }
  // Both clicks of a datum with the given answer; what the prompt showed.
  SeenPrompt placeDatum(P2 reference, P2 at, std::optional<QString> answer) {
    w->setTool(DrawingWindow::ToolDatum);
    click(reference);
    auto seen = answerPrompts({PromptAnswer(answer)});
    click(at);
    return seen->empty() ? SeenPrompt{} : seen->front();
  }
  // A datum triangle with that letter, put on the sheet directly.
  void markDatum(QChar letter, P2 pos) {
    Note datum;
    datum.id = sheet().next++;
    datum.kind = drawing::NoteDatum;
    datum.text = QString(letter);
    datum.pos = pos;
    sheet().notes.push_back(datum);
  }
};

TEST_F(Placement, DatumLetterDefaultsAndStoring) {
  w->setTool(DrawingWindow::ToolDatum);
  const QString firstPrompt = hint();
  click({40, 250});
  EXPECT_EQ(hint(), QStringLiteral("Bezug: Lage des Bezugsbuchstabens anklicken"));
  w->setTool(DrawingWindow::ToolSelect);

  // The default: the first free letter without I, O and Q.
  const QString all = QStringLiteral("ABCDEFGHJKLMNPRSTUVWXYZ");
  struct Case {
    QString used;
    QString expected;
  };
  const Case cases[] = {{"", "A"}, {"AB", "C"}, {"ABCDEFGH", "J"}, {"BA", "C"}, {"ACD", "B"}, {all, "A"}};
  for (const Case& c : cases) {
    sheet().notes.clear();
    for (const QChar letter : c.used) markDatum(letter, {30, 30});
    const int entries = doc.controller.entryCount();
    const SeenPrompt seen = placeDatum({40, 250}, {60, 260}, std::nullopt);
    EXPECT_EQ(seen.title, QStringLiteral("Bezug"));
    EXPECT_EQ(seen.label, QStringLiteral("Bezugsbuchstabe:"));
    EXPECT_EQ(seen.preset, c.expected) << c.used.toStdString();
    EXPECT_EQ(sheet().notes.size(), std::size_t(c.used.size())) << "a cancel stores nothing";
    EXPECT_EQ(doc.controller.entryCount(), entries);
  }

  sheet().notes.clear();
  const int next = sheet().next;
  const P2 corner = w->toSheet(*front, g(*front).min);
  const SeenPrompt seen = placeDatum({corner.x + 0.3, corner.y + 0.4}, {120, 110}, QStringLiteral(" b "));
  ASSERT_EQ(sheet().notes.size(), 1u);
  const Note& datum = sheet().notes[0];
  EXPECT_EQ(datum.id, next);
  EXPECT_EQ(datum.kind, drawing::NoteDatum);
  EXPECT_EQ(datum.text, QStringLiteral("B"));
  EXPECT_EQ(datum.view, front->id);
  EXPECT_EQ(datum.anchor.x, g(*front).min.x);
  EXPECT_EQ(datum.anchor.y, g(*front).min.y);
  EXPECT_EQ(datum.pos.x, clicked({120, 110}).x);
  EXPECT_EQ(datum.pos.y, clicked({120, 110}).y);
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Bezug"));
  EXPECT_EQ(w->tool(), DrawingWindow::ToolDatum);
  EXPECT_EQ(hint(), firstPrompt) << "the tool starts over";

  // Blanks store nothing either.
  placeDatum({40, 250}, {60, 260}, QStringLiteral("   "));
  EXPECT_EQ(sheet().notes.size(), 1u);
}

TEST_F(Placement, AnchorsSnapToWhatThePickFinds) {
  const drawing::ViewProjection& p = g(*front);
  const P2 bottomLeft = w->toSheet(*front, p.min);
  const P2 edgePoint{(p.min.x + p.max.x) / 2 - 7, p.min.y};
  const P2 bottomMid = w->toSheet(*front, edgePoint);
  struct Case {
    const char* what;
    P2 reference;
    int view;
    std::function<P2(P2)> expected;  // from the clicked sheet point
  };
  const Case cases[] = {
      {"vertex", {bottomLeft.x + 0.4, bottomLeft.y - 0.3}, front->id, [&](P2) { return p.min; }},
      {"edge",
       {bottomMid.x, bottomMid.y - 0.8},
       front->id,
       [&](P2 q) {
         return P2{w->fromSheet(*front, q).x, p.min.y};
       }},
      {"nothing picked",
       {front->x + 2, front->y + 1},
       front->id,
       [&](P2 q) { return w->fromSheet(*front, q); }},
      {"no view", {40, 250}, 0, [](P2 q) { return q; }},
  };
  for (const Case& c : cases) {
    sheet().notes.clear();
    placeDatum(c.reference, {120, 110}, QStringLiteral("A"));
    ASSERT_EQ(sheet().notes.size(), 1u) << c.what;
    const Note& note = sheet().notes[0];
    EXPECT_EQ(note.view, c.view) << c.what;
    const P2 expected = c.expected(clicked(c.reference));
    EXPECT_NEAR(note.anchor.x, expected.x, 1e-9) << c.what;
    EXPECT_NEAR(note.anchor.y, expected.y, 1e-9) << c.what;
  }
}

TEST(PlacementCircle, AnchorOnTheCircleTowardsTheClick) {
  app::DocumentController controller;
  controller.document().addFeature(QStringLiteral("cylinder"), {}, -1);  // ⌀ 30 standing on z
  controller.commit(QStringLiteral("Zylinder"));
  WindowGuard w(controller);
  drawing::Sheet& sheet = w->currentSheet();
  sheet.views = {view(sheet.next++, drawing::ViewTop, 150, 150)};
  sheet.scale = 1;
  sheet.notes.clear();
  w->resize(1400, 900);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.data()));
  w->canvas()->fitSheet();
  const View& top = sheet.views.front();
  const drawing::ViewProjection& g = w->geometry(top);
  const P2 c{(g.min.x + g.max.x) / 2, (g.min.y + g.max.y) / 2};
  ASSERT_NEAR(g.max.x - g.min.x, 30, 0.1);
  const double a = 0.6;  // a direction away from the axes and the seam
  const P2 reference = w->toSheet(top, {c.x + 15.6 * std::cos(a), c.y + 15.6 * std::sin(a)});
  w->setTool(DrawingWindow::ToolGdt);
  const QPoint first = [&] {
    const QPointF q = w->canvas()->sheetTransform().map(QPointF(reference.x, reference.y));
    return QPoint(int(std::lround(q.x())), int(std::lround(q.y())));
  }();
  QTest::mouseClick(w->canvas(), Qt::LeftButton, Qt::NoModifier, first);
  answerNextDialog([](QDialog* dialog) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Übernehmen")) b->click();
  });
  QTest::mouseClick(w->canvas(), Qt::LeftButton, Qt::NoModifier, first + QPoint(80, -60));
  ASSERT_EQ(sheet.notes.size(), 1u);
  const Note& note = sheet.notes[0];
  const P2 f = w->fromSheet(top, [&] {
    const QPointF q = w->canvas()->sheetTransform().inverted().map(QPointF(first));
    return P2{q.x(), q.y()};
  }());
  const double r = std::hypot(f.x - c.x, f.y - c.y);
  EXPECT_NEAR(std::hypot(note.anchor.x - c.x, note.anchor.y - c.y), 15, 0.05) << "on the circle";
  EXPECT_NEAR(note.anchor.x, c.x + (f.x - c.x) * 15 / r, 0.05);
  EXPECT_NEAR(note.anchor.y, c.y + (f.y - c.y) * 15 / r, 0.05);
  EXPECT_EQ(controller.undoLabel(), QStringLiteral("Form-/Lagetoleranz"));
}

TEST_F(Placement, BalloonNumbers) {
  struct Case {
    QStringList texts;
    QString expected;
  };
  const Case cases[] = {{{}, "1"}, {{"1", "2", "7"}, "8"}, {{"A1"}, "1"}, {{"3", "B"}, "4"}};
  for (const Case& c : cases) {
    sheet().notes.clear();
    for (const QString& text : c.texts) {
      Note balloon;
      balloon.id = sheet().next++;
      balloon.kind = drawing::NoteBalloon;
      balloon.text = text;
      balloon.pos = {30, 30};
      sheet().notes.push_back(balloon);
    }
    w->setTool(DrawingWindow::ToolBalloon);
    click({40, 250});
    EXPECT_EQ(hint(), QStringLiteral("Positionsnummer: Lage der Nummer anklicken"));
    auto seen = answerPrompts({std::nullopt});
    click({60, 260});
    ASSERT_EQ(seen->size(), 1u);
    EXPECT_EQ(seen->front().title, QStringLiteral("Positionsnummer"));
    EXPECT_EQ(seen->front().label, QStringLiteral("Pos.:"));
    EXPECT_EQ(seen->front().preset, c.expected);
    EXPECT_EQ(sheet().notes.size(), std::size_t(c.texts.size()));
  }
  // What is typed is stored, number or not.
  sheet().notes.clear();
  w->setTool(DrawingWindow::ToolBalloon);
  click({40, 250});
  {
    auto seen = answerPrompts({" 12a "});
    click({60, 260});
  }
  ASSERT_EQ(sheet().notes.size(), 1u);
  EXPECT_EQ(sheet().notes[0].kind, drawing::NoteBalloon);
  EXPECT_EQ(sheet().notes[0].text, QStringLiteral("12a"));
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Positionsnummer"));
}

// The widgets of the GD&T dialog in their order.
struct GdtWidgets {
  explicit GdtWidgets(QDialog* dialog) {
    const QList<QComboBox*> combos = dialog->findChildren<QComboBox*>();
    characteristic = combos.value(0);
    modifier = combos.value(1);
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
      if (!qobject_cast<QComboBox*>(edit->parent())) (value ? datums : value) = edit;
    dia = dialog->findChild<QCheckBox*>();
    for (QLabel* label : dialog->findChildren<QLabel*>())
      if (label->objectName() == QStringLiteral("Hint") && label->wordWrap()) hint = label;
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
      if (b->text() == QStringLiteral("Übernehmen")) apply = b;
      if (b->text() == QStringLiteral("Abbrechen")) cancel = b;
    }
  }
  void choose(int index) { characteristic->setCurrentIndex(index); }
  QComboBox* characteristic = nullptr;
  QComboBox* modifier = nullptr;
  QLineEdit* value = nullptr;
  QLineEdit* datums = nullptr;
  QCheckBox* dia = nullptr;
  QLabel* hint = nullptr;
  QPushButton* apply = nullptr;
  QPushButton* cancel = nullptr;
};

TEST_F(Placement, GdtDialogAndFrames) {
  // The datums the frames below refer to, marked on the sheet.
  for (const QChar letter : QStringLiteral("CAB")) markDatum(letter, {30, 30});
  const std::size_t datums = sheet().notes.size();
  w->setTool(DrawingWindow::ToolGdt);
  const QString firstPrompt = hint();
  const P2 edge = w->toSheet(*front, {(g(*front).min.x + g(*front).max.x) / 2, g(*front).max.y});
  click({edge.x, edge.y + 0.5});
  EXPECT_EQ(hint(), QStringLiteral("Form-/Lagetoleranz: Lage des Toleranzrahmens anklicken"));

  bool looked = false;
  answerNextDialog([&](QDialog* dialog) {
    looked = true;
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Form- und Lagetoleranz"));
    EXPECT_TRUE(qobject_cast<app::TvkDialog*>(dialog));
    GdtWidgets d(dialog);
    ASSERT_TRUE(d.characteristic && d.modifier && d.value && d.datums && d.dia && d.hint && d.apply &&
                d.cancel);
    EXPECT_EQ(d.characteristic->currentText(), QStringLiteral("Ebenheit"));
    EXPECT_EQ(d.value->text(), QStringLiteral("0,05"));
    ASSERT_EQ(d.characteristic->count(), 14);
    for (int i = 0; i < 14; ++i) {
      EXPECT_EQ(d.characteristic->itemText(i), drawing::gdtName(unsigned(i)));
      EXPECT_EQ(d.characteristic->itemData(i).toInt(), i);
      const QIcon icon = d.characteristic->itemIcon(i);
      EXPECT_FALSE(icon.isNull());
      EXPECT_TRUE(icon.availableSizes().contains(QSize(56, 56)));
    }
    EXPECT_EQ(d.characteristic->iconSize(), QSize(28, 28));
    QStringList modifiers;
    for (int i = 0; i < d.modifier->count(); ++i) modifiers << d.modifier->itemText(i);
    EXPECT_EQ(modifiers,
              QStringList({"–", "Ⓜ Maximum-Material-Bedingung", "Ⓛ Minimum-Material-Bedingung",
                           "Ⓔ Hüllbedingung", "Ⓟ projizierte Toleranzzone", "CZ gemeinsame Toleranzzone"}));
    EXPECT_EQ(d.modifier->itemData(5).toString(), QStringLiteral("CZ"));
    EXPECT_EQ(d.datums->placeholderText(), QStringLiteral("z. B. A, B, C"));
    EXPECT_EQ(d.dia->text(), QStringLiteral("⌀ zylindrische Toleranzzone"));

    const QString form = QStringLiteral("Formtoleranz: ohne Bezug.");
    const QString position = QStringLiteral("Lagetoleranz: Bezüge auf dem Blatt: A, B, C.");
    EXPECT_EQ(d.hint->text(), form);
    EXPECT_FALSE(d.datums->isEnabled());
    for (int i = 0; i < 14; ++i) {
      d.choose(i);
      EXPECT_EQ(d.datums->isEnabled(), i >= 6) << i;
      EXPECT_EQ(d.hint->text(), i >= 6 ? position : form) << i;
    }
    d.dia->setChecked(false);
    d.choose(10);  // Koaxialität
    EXPECT_TRUE(d.dia->isChecked());
    d.dia->setChecked(false);
    d.choose(9);  // Position
    EXPECT_TRUE(d.dia->isChecked());
    d.choose(0);  // Geradheit leaves it on
    EXPECT_TRUE(d.dia->isChecked());
    d.choose(9);
    d.value->setText(QStringLiteral(" 0.02 "));
    d.datums->setText(QStringLiteral("a; b|c"));
    d.modifier->setCurrentIndex(1);
    d.apply->click();
  });
  const int entries = doc.controller.entryCount();
  click({edge.x + 30, edge.y + 20});
  ASSERT_TRUE(looked);
  ASSERT_EQ(sheet().notes.size(), datums + 1);
  const Note& frame = sheet().notes.back();
  EXPECT_EQ(frame.kind, drawing::NoteGdt);
  EXPECT_EQ(frame.symbol, 9);
  EXPECT_EQ(frame.value, QStringLiteral("0,02"));
  EXPECT_TRUE(frame.dia);
  EXPECT_EQ(frame.modifier, QStringLiteral("M"));
  EXPECT_EQ(frame.datums, QStringList({"A", "B", "C"}));
  EXPECT_EQ(frame.view, front->id);
  EXPECT_NEAR(frame.anchor.y, g(*front).max.y, 1e-9) << "snapped onto the top edge";
  EXPECT_EQ(frame.pos.x, clicked({edge.x + 30, edge.y + 20}).x);
  EXPECT_EQ(doc.controller.entryCount(), entries + 1);
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Form-/Lagetoleranz"));
  EXPECT_EQ(hint(), firstPrompt);

  // Flatness keeps no datums, whatever the field holds.
  click({edge.x, edge.y + 0.5});
  answerNextDialog([](QDialog* dialog) {
    GdtWidgets d(dialog);
    d.choose(8);
    d.datums->setText(QStringLiteral("A"));
    d.choose(1);
    d.apply->click();
  });
  click({edge.x + 30, edge.y + 40});
  ASSERT_EQ(sheet().notes.size(), datums + 2);
  EXPECT_EQ(sheet().notes.back().symbol, 1);
  EXPECT_TRUE(sheet().notes.back().datums.isEmpty());

  // "Abbrechen": nothing, and the tool starts over.
  click({edge.x, edge.y + 0.5});
  answerNextDialog([](QDialog* dialog) { GdtWidgets(dialog).cancel->click(); });
  const int before = doc.controller.entryCount();
  click({edge.x + 30, edge.y + 60});
  EXPECT_EQ(sheet().notes.size(), datums + 2);
  EXPECT_EQ(doc.controller.entryCount(), before);
  EXPECT_EQ(hint(), firstPrompt);
  EXPECT_TRUE(w->clickTool<app::GdtTool>().points.empty());
}

TEST_F(Placement, Breakouts) {
  View iso = view(sheet().next++, drawing::ViewIso, 320, 200);
  View detail = view(sheet().next++, drawing::ViewFront, 320, 80);
  detail.detailOf = front->id;
  detail.detailR = 5;
  detail.mul = 2;
  sheet().views.push_back(iso);
  sheet().views.push_back(detail);
  front = &sheet().views.front();
  for (const View& v : sheet().views) w->geometry(v);
  w->setTool(DrawingWindow::ToolBreakout);
  for (const P2 p : {P2{40, 250}, P2{320, 200}, P2{320, 80}}) {
    w->hintLabel()->clear();
    click(p);
    EXPECT_EQ(hint(), QStringLiteral("Ausbruch: in eine Normalansicht klicken")) << p.x << ", " << p.y;
    EXPECT_TRUE(w->clickTool<app::BreakoutTool>().points.empty());
  }

  // Too narrow in y: nothing.
  click({140, 145});
  EXPECT_EQ(hint(), QStringLiteral("Ausbruch: gegenüberliegende Ecke anklicken"));
  click({150, 145.2});
  EXPECT_FALSE(front->hasBreakout);
  EXPECT_TRUE(w->clickTool<app::BreakoutTool>().points.empty());

  front->section = true;
  click({160, 155});
  const int entries = doc.controller.entryCount();
  click({140, 145});
  ASSERT_TRUE(front->hasBreakout);
  EXPECT_FALSE(front->section);
  w->geometry(*front);
  // The corners as clicked, first click first.
  const P2 a = w->fromSheet(*front, clicked({160, 155}));
  const P2 b = w->fromSheet(*front, clicked({140, 145}));
  EXPECT_NEAR(front->breakout[0], a.x, 1e-9);
  EXPECT_NEAR(front->breakout[1], a.y, 1e-9);
  EXPECT_NEAR(front->breakout[2], b.x, 1e-9);
  EXPECT_NEAR(front->breakout[3], b.y, 1e-9);
  EXPECT_EQ(w->tool(), DrawingWindow::ToolSelect);
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Ausbruch"));
  EXPECT_EQ(doc.controller.entryCount(), entries + 1);

  // A click inside, on the border too and whatever the corners' order, removes it.
  const P2 q = clicked({150, 150});
  w->geometry(*front);
  const P2 p = w->fromSheet(*front, q);
  const double rectangles[][4] = {
      {p.x - 5, p.y - 5, p.x + 5, p.y + 5}, {p.x, p.y, p.x + 5, p.y + 5}, {p.x + 5, p.y + 5, p.x, p.y}};
  for (const auto& r : rectangles) {
    front->hasBreakout = true;
    std::copy(r, r + 4, front->breakout);
    w->setTool(DrawingWindow::ToolBreakout);
    click({150, 150});
    EXPECT_FALSE(front->hasBreakout) << r[0] - p.x;
    EXPECT_EQ(w->tool(), DrawingWindow::ToolSelect);
    EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Ausbruch entfernen"));
  }
}

TEST_F(Placement, DetailViews) {
  w->setTool(DrawingWindow::ToolDetail);
  click({40, 250});
  EXPECT_EQ(hint(), QStringLiteral("Einzelheit: in eine Ansicht klicken"));
  front->hidden = false;
  front->section = true;
  const P2 centre{front->x - 10, front->y};
  click(centre);
  EXPECT_EQ(hint(), QStringLiteral("Einzelheit: Radius des Ausschnitts anklicken"));
  const int entries = doc.controller.entryCount();
  click({centre.x + 3, centre.y + 4});
  ASSERT_EQ(sheet().views.size(), 2u);
  front = &sheet().views.front();
  const View& detail = sheet().views[1];
  EXPECT_TRUE(detail.isDetail());
  EXPECT_EQ(detail.detailOf, front->id);
  EXPECT_EQ(detail.type, front->type);
  EXPECT_FALSE(detail.hidden);
  EXPECT_TRUE(detail.section);
  EXPECT_TRUE(detail.center);
  EXPECT_EQ(detail.letter, QStringLiteral("Z"));
  const P2 c = w->fromSheet(*front, clicked(centre));
  EXPECT_NEAR(detail.detailC.x, c.x, 1e-9);
  EXPECT_NEAR(detail.detailC.y, c.y, 1e-9);
  const P2 e = clicked({centre.x + 3, centre.y + 4});
  const P2 s = clicked(centre);
  EXPECT_NEAR(detail.detailR, std::hypot(e.x - s.x, e.y - s.y), 1e-9);
  EXPECT_GE(detail.mul * sheet().scale, 2);
  EXPECT_EQ(detail.mul, 2) << "the smallest free scale";
  EXPECT_EQ(w->selectedView(), detail.id);
  EXPECT_EQ(w->tool(), DrawingWindow::ToolSelect);
  EXPECT_EQ(doc.controller.entryCount(), entries + 1);
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Einzelheit Z"));
  // Its square stays off the title block and the view.
  const auto [W, H] = drawing::sheetSize(sheet());
  const double half = detail.detailR * detail.mul + 9;
  const QRectF square(detail.x - half, detail.y - half, 2 * half, 2 * half);
  EXPECT_FALSE(square.intersects(QRectF(W - 190, 10, 180, 45)));
  const drawing::ViewProjection& p = g(*front);
  const QRectF parent(front->x - (p.max.x - p.min.x) / 2 - 6, front->y - (p.max.y - p.min.y) / 2 - 6,
                      p.max.x - p.min.x + 12, p.max.y - p.min.y + 12);
  EXPECT_FALSE(square.intersects(parent));

  // The next letter; with all nine used none.
  w->setTool(DrawingWindow::ToolDetail);
  click(centre);
  click({centre.x + 2, centre.y});
  ASSERT_EQ(sheet().views.size(), 3u);
  EXPECT_EQ(sheet().views[2].letter, QStringLiteral("Y"));
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Einzelheit Y"));
  for (View& v : sheet().views) v.letter.clear();
  const QString letters = QStringLiteral("ZYXWVUTSR");
  for (int i = 0; i < 9; ++i) {
    View used = view(sheet().next++, drawing::ViewFront, 30, 30);
    used.letter = letters.mid(i, 1);
    sheet().views.push_back(used);
  }
  w->setTool(DrawingWindow::ToolDetail);
  click(centre);
  click({centre.x + 2, centre.y});
  EXPECT_EQ(sheet().views.back().letter, QString());

  // A zero radius: nothing.
  const std::size_t count = sheet().views.size();
  w->setTool(DrawingWindow::ToolDetail);
  click(centre);
  click(centre);
  EXPECT_EQ(sheet().views.size(), count);
  EXPECT_TRUE(w->clickTool<app::DetailTool>().points.empty());
}

TEST_F(Placement, DetailWithoutFreePlaceTakesTheLeastOverlap) {
  // A4 filled by one huge view: no free place at any scale.
  sheet().format = QStringLiteral("A4");
  front = &sheet().views.front();
  front->x = 148;
  front->y = 105;
  front->mul = 10;  // 500 × 200 mm on a 297 × 210 sheet
  w->geometry(*front);
  w->setTool(DrawingWindow::ToolDetail);
  w->placeAnnotation({150, 100}, 0.1);
  w->placeAnnotation({151, 100}, 0.1);  // r = 1 / 10 mm in the view
  ASSERT_EQ(sheet().views.size(), 2u);
  const View& detail = sheet().views[1];
  // Candidate scales from 20 (twice 10): 20 and 50; the smallest square overlaps least.
  EXPECT_EQ(detail.mul, 20);
  // Every square overlaps the view alike; the first scanned (top right) wins.
  const double e = 0.1 * 20 + 9;
  EXPECT_NEAR(detail.x, 297 - 14 - e, 1e-9);
  EXPECT_NEAR(detail.y, 210 - 14 - e, 1e-9);

  // Too large for any position: the first candidate at (W − 60, H − 60).
  w->setTool(DrawingWindow::ToolDetail);
  w->placeAnnotation({150, 100}, 0.1);
  w->placeAnnotation({250, 100}, 0.1);  // r = 10 mm: squares of 218 mm
  ASSERT_EQ(sheet().views.size(), 3u);
  EXPECT_EQ(sheet().views[2].mul, 20);
  EXPECT_EQ(sheet().views[2].x, 297 - 60);
  EXPECT_EQ(sheet().views[2].y, 210 - 60);
}

TEST_F(Placement, DetailSearchOnA0IsQuick) {
  sheet().format = QStringLiteral("A0");
  sheet().bom = true;
  for (int i = 0; i < 12; ++i)
    sheet().views.push_back(view(sheet().next++, drawing::ViewFront, 100 + 80 * i, 420));
  for (const View& v : sheet().views) w->geometry(v);
  front = &sheet().views.front();
  w->setTool(DrawingWindow::ToolDetail);
  w->placeAnnotation({front->x, front->y}, 0.1);
  QElapsedTimer timer;
  timer.start();
  w->placeAnnotation({front->x + 0.01, front->y}, 0.1);
  const qint64 ms = timer.elapsed();
  ASSERT_EQ(sheet().views.size(), 14u);
  EXPECT_LT(ms, 1000) << "the free-space search on A0";
  std::cout << "detail search on A0 with 13 views: " << ms << " ms\n";
  // With the parts list on, the title block's obstacle grows by its rows.
  const View& detail = sheet().views.back();
  const double rows = double(doc.document().bomRows().size());
  const double half = detail.detailR * detail.mul + 9;
  EXPECT_FALSE(QRectF(detail.x - half, detail.y - half, 2 * half, 2 * half)
                   .intersects(QRectF(1189 - 190, 10, 180, 45 + (rows + 1) * 7)));
}

TEST_F(Placement, EditAnnotationsOnDoubleClick) {
  struct Case {
    int kind;
    QString title;
  };
  const Case cases[] = {{drawing::NoteDatum, "Bezug"},
                        {drawing::NoteBalloon, "Positionsnummer"},
                        {drawing::NoteSurface, "Oberflächenangabe"},
                        {drawing::NoteText, "Hinweis"}};
  for (const Case& c : cases) {
    sheet().notes.clear();
    Note note;
    note.id = sheet().next++;
    note.kind = c.kind;
    note.pos = c.kind == drawing::NoteSurface ? P2{0, 1} : P2{60, 240};
    note.anchor = c.kind == drawing::NoteSurface ? P2{60, 236} : P2{40, 230};
    note.text = QStringLiteral("alt");
    sheet().notes.push_back(note);
    const P2 at{60, 240};
    ASSERT_EQ(w->noteAt(at, 1), note.id);
    {
      auto seen = answerPrompts({"x"});
      doubleClick(w->canvas(), pixel(at));
      ASSERT_EQ(seen->size(), 1u) << c.title.toStdString();
      EXPECT_EQ(seen->front().title, c.title);
      EXPECT_EQ(seen->front().label, QStringLiteral("Text:"));
      EXPECT_EQ(seen->front().preset, QStringLiteral("alt"));
    }
    EXPECT_EQ(sheet().notes[0].text, QStringLiteral("x")) << "no upper case, also for datums";
    EXPECT_EQ(doc.controller.undoLabel(), c.title + QStringLiteral(" bearbeiten"));
    const int entries = doc.controller.entryCount();
    {
      auto seen = answerPrompts({"   "});
      w->editAnnotation(note.id);
    }
    EXPECT_EQ(sheet().notes[0].text, QStringLiteral("x"));
    EXPECT_EQ(doc.controller.entryCount(), entries);
  }

  // A frame on datum A, which the sheet marks.
  sheet().notes.clear();
  markDatum(u'A', {20, 200});
  Note frame;
  frame.id = sheet().next++;
  frame.kind = drawing::NoteGdt;
  frame.pos = {60, 240};
  frame.symbol = 7;
  frame.value = QStringLiteral("0,1");
  frame.datums = {"A"};
  sheet().notes.push_back(frame);
  answerNextDialog([](QDialog* dialog) {
    GdtWidgets d(dialog);
    EXPECT_EQ(d.characteristic->currentIndex(), 7);
    EXPECT_EQ(d.datums->text(), QStringLiteral("A"));
    d.value->setText(QStringLiteral("0,2"));
    d.apply->click();
  });
  doubleClick(w->canvas(), pixel({62, 240}));
  EXPECT_EQ(sheet().notes.back().value, QStringLiteral("0,2"));
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Form-/Lagetoleranz bearbeiten"));
}

}  // namespace
}  // namespace tvk::test
