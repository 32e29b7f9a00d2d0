// Pictures of annotated sheets, the GD&T dialog and the prompts of the tools,
// for looking at; each also checks that its picture was taken.
#include "app/drawings/DrawingWindow.h"
#include "app/drawings/SheetCanvas.h"
#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "drawing/Gdt.h"
#include "tests/app/DialogWidgets.h"
#include "tests/app/DrawingFixtures.h"
#include "tests/app/PromptAnswers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <string>

#include <gtest/gtest.h>

#include <cmath>

namespace tvk::test {
namespace {

using app::DrawingWindow;
using drawing::Note;
using drawing::P2;
using drawing::View;

// Fixture that puts one box document behind a drawing window and lets a test write notes straight
// into the current sheet, then take a picture. doc stands before w because w is built from
// doc.controller; members are destroyed in reverse order, so the window goes before its document.
struct AnnotationScreens : ::testing::Test {
  BoxDocument doc{80, 40, 30};
  WindowGuard w{doc.controller};

  // Fits the sheet after the window is exposed, when the canvas has its real size. The ASSERT
  // leaves this helper, not the calling test, and it needs a void return type.
  void showSheet() {
    w->resize(1400, 900);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.data()));
    w->canvas()->fitSheet();
  }
  drawing::Sheet& sheet() { return w->currentSheet(); }
  // Needs at least one view on the sheet. The reference points into the views vector, so adding a
  // view may invalidate it; call this again afterwards instead of keeping it.
  View& front() { return sheet().views.front(); }
  const drawing::ViewProjection& g(const View& v) { return w->geometry(v); }
  // The note belongs to the first view and takes the next free id of the sheet. The anchor is in
  // that view's coordinates, while pos is in general a point on the sheet; surface symbols use pos
  // as a direction. The returned reference lies in the notes vector, so finish with it before the
  // next add.
  Note& add(int kind, P2 anchor, P2 pos, const QString& text = {}) {
    Note note;
    note.id = sheet().next++;
    note.view = sheet().views.front().id;
    note.kind = kind;
    note.anchor = anchor;
    note.pos = pos;
    note.text = text;
    sheet().notes.push_back(note);
    return sheet().notes.back();
  }
  // Fills the frame through the reference from add, which is still valid because no further note
  // is pushed in between. To pass a modifier, a caller has to spell out dia as well.
  Note& frame(P2 anchor, P2 pos, int symbol, const QString& value, const QStringList& datums,
              bool dia = false, const QString& modifier = {}) {
    Note& note = add(drawing::NoteGdt, anchor, pos);
    note.symbol = symbol;
    note.value = value;
    note.datums = datums;
    note.dia = dia;
    note.modifier = modifier;
    return note;
  }
  // Asks for the geometry of each view first, then lets the event loop run for 50 ms so that
  // pending repaints happen before the picture. The picture isn't compared with a reference: the
  // checks fail when it is null or can't be written.
  void grab(const QString& name) {
    for (const View& v : sheet().views) w->geometry(v);
    QTest::qWait(50);
    const QImage picture = w->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(screenshotPath(name)));
  }
};

TEST_F(AnnotationScreens, AnnotatedSheet) {
  drawing::Sheet& s = sheet();
  // Replaces the views with one under a new id. Notes and dimensions name their view by id, so the
  // old ones are cleared along with the old views.
  s.views = {view(s.next++, drawing::ViewFront, 150, 170)};
  s.scale = 2;
  s.notes.clear();
  s.dims.clear();
  showSheet();
  const drawing::ViewProjection& p = g(front());
  const P2 lo = p.min;
  const P2 hi = p.max;
  const P2 mid{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
  // Anchors stay in view coordinates, but text is placed on the sheet. These two edge midpoints
  // are converted once, and the offsets added to them below are sheet distances, independent of
  // the scale of 2.
  const P2 top = w->toSheet(front(), {mid.x, hi.y});
  const P2 bottom = w->toSheet(front(), {mid.x, lo.y});

  add(drawing::NoteText, {hi.x, hi.y}, {top.x + 70, top.y + 25}, QStringLiteral("Kanten gebrochen 0,5×45°"));
  // Surface symbols get a unit direction as pos: up from the top edge, down from the bottom edge
  // and right from the right edge. The feet in the next array are in the same order.
  const P2 sides[] = {{0, 1}, {0, -1}, {1, 0}};
  const P2 feet[] = {{lo.x + 15, hi.y}, {lo.x + 25, lo.y}, {hi.x, mid.y}};
  // The counter picks foot and direction and is also the process value, so the values 0, 1 and 2
  // each appear once.
  for (int process = 0; process < 3; ++process) {
    Note& symbol = add(drawing::NoteSurface, feet[process], sides[process], QStringLiteral("Ra 3,2"));
    symbol.process = process;
  }
  add(drawing::NoteDatum, {lo.x + 30, lo.y}, {bottom.x - 20, bottom.y - 22}, QStringLiteral("A"));
  frame({mid.x + 10, hi.y}, {top.x + 15, top.y + 12}, 6, QStringLiteral("0,05"), {"A"});
  frame({lo.x, mid.y}, {top.x - 125, top.y + 8}, 1, QStringLiteral("0,02"), {}, false, QStringLiteral("CZ"));
  add(drawing::NoteBalloon, {lo.x + 8, lo.y + 8}, {bottom.x - 95, bottom.y - 15}, QStringLiteral("1"));
  add(drawing::NoteBalloon, {hi.x - 8, lo.y + 8}, {bottom.x + 95, bottom.y - 15}, QStringLiteral("2"));

  drawing::Dim length;
  length.id = s.next++;
  length.view = front().id;
  length.kind = drawing::DimHorizontal;
  length.a = lo;
  length.b = {hi.x, lo.y};
  length.offset = -14;
  s.dims.push_back(length);
  // Copying length keeps the view and the starting corner lo. Id, kind, end point and offset must
  // differ, and the id above all, since it has to be unique on the sheet.
  drawing::Dim height = length;
  height.id = s.next++;
  height.kind = drawing::DimVertical;
  height.b = {lo.x, hi.y};
  height.offset = 14;
  s.dims.push_back(height);

  View detail = view(s.next++, drawing::ViewFront, 330, 190);
  detail.detailOf = front().id;
  // The centre lies 6 inside the corner in both directions, about 8.5 away from it, so the radius
  // of 9 just takes the corner in. The factor mul applies on top of the sheet scale: 2 times 2
  // draws the detail at 4:1.
  detail.detailC = {hi.x - 6, hi.y - 6};
  detail.detailR = 9;
  detail.mul = 2;
  detail.letter = QStringLiteral("Z");
  s.views.push_back(detail);
  s.inspection = true;
  // The edits above went directly into the sheet without a tool, so they are recorded here as one
  // change before the picture.
  w->recordChange(QStringLiteral("Anmerkungen"));
  grab(QStringLiteral("drawing-annotations.png"));
}

TEST_F(AnnotationScreens, DetailBreakoutAndFrames) {
  drawing::Sheet& s = sheet();
  s.views = {view(s.next++, drawing::ViewFront, 140, 170)};
  s.scale = 1;
  s.notes.clear();
  s.dims.clear();
  showSheet();
  const drawing::ViewProjection& p = g(front());
  // Copied by value, so both corners stay as they are while the tool adds a view and the breakout
  // changes the first one.
  const P2 hi = p.max;
  const P2 lo = p.min;
  // The detail through the tool: centre on the upper right corner, 12 mm radius.
  w->setTool(DrawingWindow::ToolDetail);
  const P2 corner = w->toSheet(front(), hi);
  w->placeAnnotation(corner, 0.5);
  w->placeAnnotation({corner.x + 12, corner.y}, 0.5);
  // Fatal on purpose: the next checks index views[1], which exists only if the two placements made
  // a view.
  ASSERT_EQ(s.views.size(), 2u);
  EXPECT_EQ(s.views[1].letter, QStringLiteral("Z"));
  // The sheet scale is 1 here, so the tool itself must have chosen a factor of 2.
  EXPECT_EQ(s.views[1].mul * s.scale, 2);
  // A breakout over the left half.
  front().hasBreakout = true;
  // The rectangle is stored as x and y of the lower left corner, then x and y of the upper right,
  // in view coordinates.
  front().breakout[0] = lo.x + 5;
  front().breakout[1] = lo.y + 5;
  front().breakout[2] = lo.x + 30;
  front().breakout[3] = hi.y - 5;
  const P2 top = w->toSheet(front(), {(lo.x + hi.x) / 2, hi.y});
  frame({(lo.x + hi.x) / 2, hi.y}, {top.x - 70, top.y + 22}, 9, QStringLiteral("0,1"), {"A", "B"}, true,
        QStringLiteral("M"));
  frame({lo.x, (lo.y + hi.y) / 2}, {top.x - 110, top.y - 5}, 3, QStringLiteral("0,03"), {});
  w->selectedView() = 0;
  w->recordChange(QStringLiteral("Einzelheit"));
  grab(QStringLiteral("drawing-details.png"));
}

TEST_F(AnnotationScreens, GdtDialogWithTheAdditionsOpen) {
  showSheet();
  // As the program shows it: the icons are drawn in the theme's text colour
  // for the theme's backgrounds.
  qApp->setStyleSheet(app::Theme::instance().styleSheet());
  Note note;
  note.kind = drawing::NoteGdt;
  note.symbol = 1;
  note.value = QStringLiteral("0,05");
  bool shot = false;
  // The handler has to be in place before gdtDialog is called, because that call returns only once
  // the dialog is closed.
  answerNextDialog([&](QDialog* dialog) {
    const QList<QComboBox*> combos = dialog->findChildren<QComboBox*>();
    ASSERT_EQ(combos.size(), 2);
    // Changes the symbol from 1 to entry 9 as a user would. The note never asked for a diameter
    // sign, so the ticked box below must come from this change.
    combos[0]->setCurrentIndex(9);
    ASSERT_TRUE(dialog->findChild<QCheckBox*>()->isChecked());
    dialog->adjustSize();
    QApplication::processEvents();
    combos[1]->showPopup();
    QTest::qWait(100);
    // The list is a window of its own: paint it over the dialog where it opened.
    QImage picture = dialog->grab().toImage();
    QWidget* popup = combos[1]->view()->window();
    const QPoint at = popup->mapToGlobal(QPoint()) - dialog->mapToGlobal(QPoint());
    // Large enough for both: a dialog of 400×300 with a list of 150×100 at (20, 280) gives
    // 400×380. The transparent fill covers what neither picture paints.
    QImage canvas(picture.size().expandedTo(QSize(at.x() + popup->width(), at.y() + popup->height())),
                  QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, picture);
    painter.drawImage(at, popup->grab().toImage());
    painter.end();
    shot = canvas.save(screenshotPath(QStringLiteral("gdt-dialog.png")));
    combos[1]->hidePopup();
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Abbrechen")) b->click();
  });
  EXPECT_FALSE(w->gdtDialog(note));
  // The style sheet belongs to the whole application, so it is reset for the tests that follow.
  qApp->setStyleSheet({});
  EXPECT_TRUE(shot);
  EXPECT_EQ(note.symbol, 1) << "untouched on cancel";
}

// The dialog takes a frame only when it states a requirement: a number
// above 0 as its tolerance, and for orientation (parallelism,
// perpendicularity, angularity), location (position, coaxiality, symmetry)
// and run-out at least one datum (ISO 1101); form tolerances take none. A
// refusal keeps the dialog open with its reason in the warning colour.
TEST_F(AnnotationScreens, GdtDialogRefusesAFrameThatStatesNoRequirement) {
  showSheet();
  qApp->setStyleSheet(app::Theme::instance().styleSheet());
  // The sheet marks the datums A and B, and no other.
  std::erase_if(sheet().notes, [](const Note& n) { return n.kind == drawing::NoteDatum; });
  add(drawing::NoteDatum, {0, 0}, {0, 12}, QStringLiteral("A"));
  add(drawing::NoteDatum, {20, 0}, {20, 12}, QStringLiteral("B"));
  // Symbols are the numbers gdtName takes. The refusal is compared with the start of the label's
  // text, so a row may give just the first words.
  struct Case {
    int symbol;
    const char* value;
    const char* datums;
    const char* refusal;  // null: taken
  };
  // The rows with this text use symbol 1, a form tolerance, so a missing datum can't be the cause
  // of the refusal.
  const char* const noNumber = "Toleranzwert: eine Zahl größer als 0 eingeben, z. B. 0,05";
  const Case cases[] = {
      {1, "abc", "", noNumber},
      {1, "", "", noNumber},
      {1, "0", "", noNumber},
      {1, "-0,1", "", noNumber},
      {6, "0,05", "",
       "Parallelität braucht mindestens einen Bezug, z. B. A (mit „Bezug“ an der Zeichnung setzen)."},
      {7, "0,05", " ,; ", "Rechtwinkligkeit braucht mindestens einen Bezug"},
      {8, "0,05", "", "Neigung braucht mindestens einen Bezug"},
      {9, "0,05", "", "Position braucht mindestens einen Bezug"},
      {10, "0,05", "", "Koaxialität braucht mindestens einen Bezug"},
      {11, "0,05", "", "Symmetrie braucht mindestens einen Bezug"},
      {12, "0,05", "", "Rundlauf braucht mindestens einen Bezug"},
      {13, "0,05", "", "Gesamtrundlauf braucht mindestens einen Bezug"},
      {0, "0.02", "", nullptr},
      {1, "0,02", "", nullptr},
      {5, "0,02", "", nullptr},
      {6, "0,02", "a", nullptr},
      {13, "0,02", "a-b", nullptr},
      // A datum the sheet does not mark is named, not taken.
      {6, "0,02", "C", "Bezug C steht nicht auf dem Blatt – erst mit „Bezug“ an der Zeichnung setzen."},
      {13, "0,02", "a-d, e", "Bezug D, E steht nicht auf dem Blatt"},
      {1, "0,02", "C", nullptr},
  };
  const QColor warning = app::Theme::instance().warning;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(drawing::gdtName(unsigned(c.symbol)).toStdString()) + " „" + c.value + "“ „" +
                 c.datums + "“");
    Note note;
    note.kind = drawing::NoteGdt;
    note.symbol = c.symbol;
    note.value = QString::fromUtf8(c.value);
    QString refusal;
    QColor refusalColour;
    bool stayedOpen = false;
    answerNextDialog([&](QDialog* dialog) {
      auto* take = buttonNamed(dialog, QStringLiteral("Übernehmen"));
      ASSERT_NE(take, nullptr);
      const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
      // The last line edit holds the datums. It is set even for an empty string, because the
      // dialog may already have proposed a datum of the sheet, which would hide the refusal.
      edits.last()->setText(QString::fromUtf8(c.datums));
      take->click();
      stayedOpen = dialog->isVisible();
      if (!stayedOpen) return;
      // If no label starts with the expected text, refusal stays empty and the check after the
      // dialog fails.
      for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text().startsWith(QString::fromUtf8(c.refusal))) {
          refusal = label->text();
          refusalColour = label->palette().color(label->foregroundRole());
        }
      if (c.symbol == 6) dialog->grab().save(screenshotPath(QStringLiteral("gdt-dialog-needs-datum.png")));
      buttonNamed(dialog, QStringLiteral("Abbrechen"))->click();
    });
    const bool taken = w->gdtDialog(note);
    EXPECT_EQ(taken, c.refusal == nullptr);
    EXPECT_EQ(stayedOpen, c.refusal != nullptr);
    if (c.refusal) {
      EXPECT_FALSE(refusal.isEmpty());
      EXPECT_EQ(refusalColour, warning);
    } else {
      // The row with 0.02 shows that a decimal point is turned into a comma on taking.
      EXPECT_FALSE(note.value.contains(QLatin1Char('.')));
      // A form tolerance drops what was typed: symbol 1 with C is taken although the sheet has no
      // C, and the note ends up without datums.
      EXPECT_EQ(note.datums.isEmpty(), !drawing::gdtNeedsDatum(unsigned(c.symbol)));
    }
  }
  qApp->setStyleSheet({});
}

// A frame that needs a datum proposes one the sheet marks, and none on a
// sheet without datums.
TEST_F(AnnotationScreens, GdtDialogProposesADatumOfTheSheet) {
  showSheet();
  std::erase_if(sheet().notes, [](const Note& n) { return n.kind == drawing::NoteDatum; });
  // Reads the proposal before cancelling, so nothing is taken over and each call starts from a new
  // note.
  const auto proposed = [&](int symbol) {
    Note note;
    note.kind = drawing::NoteGdt;
    note.symbol = symbol;
    note.value = QStringLiteral("0,05");
    QString datums;
    answerNextDialog([&](QDialog* dialog) {
      datums = dialog->findChildren<QLineEdit*>().last()->text();
      buttonNamed(dialog, QStringLiteral("Abbrechen"))->click();
    });
    w->gdtDialog(note);
    return datums;
  };
  EXPECT_EQ(proposed(6), QString());
  add(drawing::NoteDatum, {20, 0}, {20, 12}, QStringLiteral("C"));
  add(drawing::NoteDatum, {0, 0}, {0, 12}, QStringLiteral("B"));
  // C was added before B, so the proposal isn't simply the first datum note on the sheet.
  EXPECT_EQ(proposed(6), QStringLiteral("B"));
  EXPECT_EQ(proposed(1), QString()) << "a form tolerance takes none";
}

TEST_F(AnnotationScreens, DatumPrompt) {
  showSheet();
  w->setTool(DrawingWindow::ToolDatum);
  const View& v = front();
  const P2 corner = w->toSheet(v, g(v).min);
  // Mouse events need widget pixels, so the sheet point goes through the canvas transform and is
  // rounded to the nearest pixel: 100.6 becomes 101, where a plain cast would give 100.
  const auto pixel = [&](P2 q) {
    const QPointF d = w->canvas()->sheetTransform().map(QPointF(q.x, q.y));
    return QPoint(int(std::lround(d.x())), int(std::lround(d.y())));
  };
  QTest::mouseClick(w->canvas(), Qt::LeftButton, Qt::NoModifier, pixel(corner));
  // Set up between the two clicks, because the second one, which places the datum, opens the
  // prompt.
  auto seen = answerPrompts({PromptAnswer(std::nullopt, QStringLiteral("datum-prompt.png"))});
  QTest::mouseClick(w->canvas(), Qt::LeftButton, Qt::NoModifier, pixel({corner.x - 20, corner.y - 20}));
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_FALSE(seen->front().picture.isNull());
}

}  // namespace
}  // namespace tvk::test
