// The drawing window on a document controller: its frame, ribbon, tools and
// menus, and the projections of its views with their cache, their mapping
// onto the sheet and their computation on worker threads.
#include "app/drawings/DrawingTools.h"
#include "app/drawings/DrawingWindow.h"
#include "app/drawings/SheetCanvas.h"
#include "app/shell/CommandSearch.h"
#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "drawing/ProjectionDetail.h"
#include "io/ShapeBlob.h"
#include "model/Component.h"
#include "model/Feature.h"
#include "tests/app/DrawingFixtures.h"
#include "tests/support/HangGuard.h"
#include "tests/support/HeldProjections.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"

#include <BRepBndLib.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <Bnd_Box.hxx>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QScreen>
#include <QSettings>
#include <QTabBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <Standard_DivideByZero.hxx>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace tvk::test {
namespace {

using app::DrawingWindow;
using drawing::P2;
using drawing::View;
using drawing::ViewProjection;

// Extents are in the view's own coordinates, before the sheet scale and the view's factor are
// applied, so a 50 mm long box gives 50 at 1:1 and at 1:10 alike.
double width(const ViewProjection& p) {
  return p.max.x - p.min.x;
}
double height(const ViewProjection& p) {
  return p.max.y - p.min.y;
}

// The hint line's text.
QString hint(DrawingWindow& w) {
  return w.hintLabel()->text();
}

// Finds a button by its exact German caption among the widgets named RibbonButton. Returns null
// when no caption matches; the tests dereference the result at once, so renaming a caption shows
// up as a crash here rather than as a failed expectation.
QToolButton* ribbonButton(DrawingWindow& w, const QString& text) {
  for (QToolButton* b : w.findChildren<QToolButton*>(QStringLiteral("RibbonButton")))
    if (b->text() == text) return b;
  return nullptr;
}

// A separator has no text worth comparing, so it becomes a dash. That way one list comparison
// checks the entries, their order and where the groups divide.
QStringList menuTexts(QMenu* menu) {
  QStringList texts;
  for (QAction* a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("—") : a->text());
  return texts;
}

// The named button must exist and must own a menu, since both are dereferenced without a check;
// only the entry itself may be absent, which gives null.
QAction* menuEntry(DrawingWindow& w, const QString& button, const QString& text) {
  for (QAction* a : ribbonButton(w, button)->menu()->actions())
    if (a->text() == text) return a;
  return nullptr;
}

// Every click tool with a click taken, as if each had been used.
void givePendingClicks(DrawingWindow& w) {
  // The state is written straight into the tools instead of being clicked together, so all eight
  // click tools are dirty at once, something a user could not easily bring about. The dimension
  // tool gets four separate marks because it keeps picks, their view, the placing step and a
  // running chain apart.
  app::DimensionTool& dimension = w.clickTool<app::DimensionTool>();
  dimension.dimPicks = {app::DimPick{app::DimPick::Point, {1, 1}, {1, 1}, 0}};
  dimension.dimPickView = 2;
  dimension.dimPlacing = true;
  dimension.chainActive = true;
  w.clickTool<app::NoteTool>().points = {{3, 4}};
  // The surface tool holds a single pick instead of a list; its kind alone tells whether a click
  // was taken, so anyClicksPending compares it with None where the others are tested for being
  // empty.
  w.clickTool<app::SurfaceTool>().pick = app::DimPick{app::DimPick::Edge, {0, 0}, {1, 0}, 0};
  w.clickTool<app::DetailTool>().points = {{1, 2}};
  w.clickTool<app::BreakoutTool>().points = {{1, 2}};
  w.clickTool<app::GdtTool>().points = {{1, 2}};
  w.clickTool<app::DatumTool>().points = {{1, 2}};
  w.clickTool<app::BalloonTool>().points = {{1, 2}};
}

// Counterpart of givePendingClicks: each field filled there is looked at here, joined by "or", so
// a single leftover makes it true. A new click tool or a new piece of pending state has to be
// added to both functions, otherwise a leftover goes unnoticed.
bool anyClicksPending(DrawingWindow& w) {
  const app::DimensionTool& dimension = w.clickTool<app::DimensionTool>();
  return !dimension.dimPicks.empty() || dimension.dimPickView != 0 || dimension.dimPlacing ||
         dimension.chainActive || !w.clickTool<app::NoteTool>().points.empty() ||
         w.clickTool<app::SurfaceTool>().pick.kind != app::DimPick::None ||
         !w.clickTool<app::DetailTool>().points.empty() || !w.clickTool<app::BreakoutTool>().points.empty() ||
         !w.clickTool<app::GdtTool>().points.empty() || !w.clickTool<app::DatumTool>().points.empty() ||
         !w.clickTool<app::BalloonTool>().points.empty();
}

// The sheet is given a format and a scale that the combos do not offer before the window opens.
// The test then checks the static parts of the window and, at its end, that displaying such a
// sheet neither corrects it nor adds a history entry.
TEST(DrawingWindow, FrameRibbonAndStatusRow) {
  app::DocumentController controller;
  controller.document().drawings.resize(1);
  controller.document().drawings[0].format = QStringLiteral("Letter");
  controller.document().drawings[0].scale = 0.005;
  controller.document().name = QStringLiteral("Halter");
  WindowGuard w(controller);

  EXPECT_EQ(w->windowTitle(), QStringLiteral("Zeichnung – Halter – Tarvik"));
  EXPECT_FALSE(w->windowIcon().isNull());
  // 1400 × 900, or the screen's free area where that is smaller.
  const QSize room = w->screen()->availableGeometry().size();
  // Each direction is limited by itself: on a free area of 1280 × 1000 the window would be 1280 ×
  // 900. Comparing with a fixed 1400 × 900 would fail on small test screens.
  EXPECT_EQ(w->size(), QSize(std::min(1400, room.width()), std::min(900, room.height())));
  EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_EQ(w->menuWidget(), nullptr);

  QWidget* central = w->centralWidget();
  ASSERT_EQ(central->objectName(), QStringLiteral("Central"));
  QWidget* ribbon = central->findChild<QWidget*>(QStringLiteral("Ribbon"));
  QWidget* status = central->findChild<QWidget*>(QStringLiteral("StatusBar"));
  ASSERT_TRUE(ribbon && status);
  EXPECT_EQ(ribbon->findChild<QLabel*>(QStringLiteral("Brand"))->text(), QStringLiteral("TVK"));
  EXPECT_EQ(ribbon->findChild<QLabel*>(QStringLiteral("BrandAccent"))->text(), QStringLiteral("/ZEICHNUNG"));
  // The texts are collected into one list, so a further hint label in the ribbon or a changed
  // order fails as well as a changed text.
  QStringList hints;
  for (QLabel* l : ribbon->findChildren<QLabel*>(QStringLiteral("Hint"))) hints << l->text();
  EXPECT_EQ(hints, (QStringList{QStringLiteral("Blatt"), QStringLiteral("Maßstab")}));
  EXPECT_EQ(w->canvas()->parent(), central);
  EXPECT_EQ(status->height(), 30);
  EXPECT_EQ(w->sheetTabs()->parent(), status);
  EXPECT_EQ(w->sheetTabs()->objectName(), QStringLiteral("SheetTabs"));
  EXPECT_EQ(w->hintLabel()->parent(), status);
  const auto tools = status->findChildren<QToolButton*>();
  EXPECT_TRUE(std::any_of(tools.begin(), tools.end(),
                          [](QToolButton* b) { return b->toolTip() == QStringLiteral("Neues Blatt"); }));

  // The ribbon, left to right: the label, icon-bearing buttons and the mode combo.
  struct Entry {
    const char* label;
    const char* tooltipStart;
    bool checkable;
  };
  // One row for each ribbon item from left to right, 16 in all. The row with the empty label is
  // the mode combo, which has a tooltip but no caption. Tooltips are compared by their beginning
  // only, so the rest of a text may change freely. Checkable are the buttons that stand for a
  // tool; the others run a command or open a menu.
  const Entry entries[] = {
      {"Rückgängig", "Rückgängig (Strg+Z)", false},
      {"Wiederholen", "Wiederholen (Strg+Y)", false},
      {"Ansicht", "Ansichten hinzufügen, anordnen, Einzelheit, Ausbruch, Schnitt", false},
      {"Auswählen", "Ansichten verschieben, Maße wählen (Entf löscht)", true},
      {"Bemaßen", "Intelligente Bemaßung: Kante → Länge", true},
      {"", "Kettenmaß: jedes weitere Maß schließt an das vorige an.\nBezugsmaß:", false},
      {"Hinweis", "Text mit Bezugslinie: Bezugspunkt, dann Textlage anklicken", true},
      {"Oberfläche", "Oberflächenangabe nach ISO 1302 (Ra) auf eine Kante setzen", true},
      {"Auto-Maße", "Außenmaße, Bohrungslagen als Bezugsmaße und Durchmesser", false},
      {"Stil", "Bemaßungsstil: Schrifthöhe, Nachkommastellen, Pfeillänge", false},
      {"Form/Lage", "Form- und Lagetoleranz nach ISO 1101", true},
      {"Bezug", "Bezugsbuchstabe (A, B, C …) an eine Kante setzen", true},
      {"Positionen", "Positionsnummern und Stückliste (Baugruppenzeichnung)", false},
      {"Prüfplan", "Prüfmerkmale nummerieren und Prüfplan (PDF/CSV)", false},
      {"Schriftfeld", "Schriftfeld ausfüllen, Firmenlogo und Firmenvorgaben", false},
      {"Export", "Als PDF, SVG, DXF oder PNG speichern", false},
  };
  std::vector<QWidget*> items;
  // The layout is walked instead of findChildren because the layout's order is the one seen on
  // screen. Spacers yield no widget and are skipped; the filter also leaves out the labels and the
  // format and scale combos.
  for (int i = 0; i < ribbon->layout()->count(); ++i)
    if (QWidget* widget = ribbon->layout()->itemAt(i)->widget())
      if (widget->objectName() == QStringLiteral("RibbonButton") || widget == w->dimModeCombo())
        items.push_back(widget);
  // Has to be an assertion that stops the test: the loop below indexes entries with the position
  // in items and would read past the table if the ribbon had an additional button.
  ASSERT_EQ(items.size(), std::size(entries));
  int buttons = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(entries[i].label);
    EXPECT_TRUE(items[i]->toolTip().startsWith(QString::fromUtf8(entries[i].tooltipStart)));
    auto* button = qobject_cast<QToolButton*>(items[i]);
    // The cast fails for the combo only. Its tooltip has been compared already, and the remaining
    // checks concern button properties, so the loop goes on after making sure it is the mode combo
    // that stands at this place.
    if (!button) {
      EXPECT_EQ(items[i], w->dimModeCombo());
      continue;
    }
    ++buttons;
    EXPECT_EQ(button->text(), QString::fromUtf8(entries[i].label));
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_EQ(button->iconSize(), QSize(24, 24));
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(button->isCheckable(), entries[i].checkable);
    EXPECT_GE(button->minimumWidth(), 56);
  }
  // 16 rows less the combo. Without this count, a button replaced by some other widget could slip
  // through the branch above.
  EXPECT_EQ(buttons, 15);
  EXPECT_TRUE(ribbonButton(*w, QStringLiteral("Auswählen"))->isChecked());
  EXPECT_EQ(ribbonButton(*w, QStringLiteral("Ansicht"))->popupMode(), QToolButton::InstantPopup);

  QStringList formats, formatData, scales, modes;
  for (int i = 0; i < w->formatCombo()->count(); ++i) {
    formats << w->formatCombo()->itemText(i);
    formatData << w->formatCombo()->itemData(i).toString();
  }
  for (int i = 0; i < w->scaleCombo()->count(); ++i) scales << w->scaleCombo()->itemText(i);
  for (int i = 0; i < w->dimModeCombo()->count(); ++i) modes << w->dimModeCombo()->itemText(i);
  EXPECT_EQ(formats.join(','), QStringLiteral("A4 quer,A3 quer,A2 quer,A1 quer,A0 quer"));
  EXPECT_EQ(formatData.join(','), QStringLiteral("A4,A3,A2,A1,A0"));
  EXPECT_EQ(scales.join(','), QStringLiteral("5:1,2:1,1:1,1:2,1:5,1:10,1:20,1:50,1:100"));
  EXPECT_EQ(modes.join(','), QStringLiteral("Einzelmaß,Kettenmaß,Bezugsmaß"));
  // Neither "Letter" nor 1:200 is offered: the first entries stand for them.
  EXPECT_EQ(w->formatCombo()->currentText(), QStringLiteral("A4 quer"));
  EXPECT_EQ(w->scaleCombo()->currentText(), QStringLiteral("5:1"));
  EXPECT_EQ(controller.document().drawings[0].scale, 0.005) << "showing changes nothing";
  // The one entry is the controller's initial state, so opening the window and filling the combos
  // recorded nothing.
  EXPECT_EQ(controller.entryCount(), 1);
}

// Goes through the tool numbers 0 to 8 in order, so each tool is entered from its predecessor,
// with the clicks of all tools pending. Prompt, cursor, checked button and dropped clicks are
// compared after every change.
TEST(DrawingWindow, ToolsShowTheirPromptsAndDropPendingClicks) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  struct Case {
    int tool;
    const char* button;  // checked one; none for the menu tools
    const char* prompt;
  };
  // Tools 4, 5 and 8 are started from a menu and have no button of their own. For them the
  // expected list of checked buttons is empty, meaning that the button of the tool before must
  // have been released too.
  const Case cases[] = {
      {0, "Auswählen",
       "Ziehen verschiebt Ansichten und Maße · Doppelklick bearbeitet ein Maß · Rechtsklick: Menü · Entf "
       "löscht"},
      {1, "Bemaßen",
       "Bemaßen: Kante, Kreis, Bogen oder Eckpunkt anklicken (Strg: Kantenmitte) · Esc beendet"},
      {2, "Hinweis", "Hinweis: Bezugspunkt anklicken"},
      {3, "Oberfläche", "Oberflächenangabe: Kante anklicken"},
      {4, nullptr, "Einzelheit: Mitte des Ausschnitts in einer Ansicht anklicken"},
      {5, nullptr, "Ausbruch: erste Ecke des Bereichs in einer Ansicht anklicken"},
      {6, "Form/Lage", "Form-/Lagetoleranz: Kante oder Punkt anklicken, auf den sich die Toleranz bezieht"},
      {7, "Bezug", "Bezug: Kante anklicken, die Bezugselement wird"},
      {8, nullptr, "Positionsnummer: Punkt auf dem Teil anklicken, dann Lage der Nummer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    // selectedDim() returns a reference, so the selection is set directly. It is set again in each
    // round because the check at the round's end is about this one tool change.
    w->selectedDim() = 3;
    givePendingClicks(*w);
    // All tools have pending clicks at this point, not just the one being left, so setTool must
    // clear every tool's state to pass the check below.
    w->setTool(c.tool);
    EXPECT_EQ(w->tool(), c.tool);
    EXPECT_EQ(hint(*w), QString::fromUtf8(c.prompt));
    EXPECT_EQ(w->canvas()->cursor().shape(), c.tool == 0 ? Qt::ArrowCursor : Qt::CrossCursor);
    QStringList checked;
    for (QToolButton* b : w->findChildren<QToolButton*>(QStringLiteral("RibbonButton")))
      if (b->isChecked()) checked << b->text();
    EXPECT_EQ(checked, c.button ? QStringList{QString::fromUtf8(c.button)} : QStringList{});
    EXPECT_FALSE(anyClicksPending(*w));
    EXPECT_EQ(w->selectedDim(), 3) << "the selection stays";
  }

  // A chain mode chooses the dimension tool with its own prompt.
  w->setTool(0);
  // Setting the index from code is enough here, since the mode combo reacts to the changed index.
  // The tool was put back to 0 first, so that the change to 1 can only come from the combo.
  w->dimModeCombo()->setCurrentIndex(1);
  EXPECT_EQ(w->tool(), 1);
  EXPECT_EQ(w->dimMode(), 1);
  EXPECT_EQ(hint(*w),
            QStringLiteral("Erstes Maß wie gewohnt setzen, danach nur noch Punkte anklicken · Esc beendet"));
  EXPECT_TRUE(ribbonButton(*w, QStringLiteral("Bemaßen"))->isChecked());
}

// Every button of the window is a command of its own registry: the command
// search over the window finds it and runs it as a click does.
TEST(DrawingWindow, ToolsEnterAndLeaveThroughTheToolStack) {
  // Each click tool: chosen, it is entered on the stack alone; Escape drops
  // its pending click first and then leaves it; a second tool chosen while
  // one is in use replaces it, its clicks dropped.
  BoxDocument doc;
  WindowGuard w(doc.controller);
  struct Case {
    int tool;
    int second;
    bool escapeKeepsTool;  // a pending click: the first Escape drops only that
  };
  // The second tool is the next one in the list, and the last row wraps round to the first, so
  // each tool is once the one replaced and once the one that replaces. For the note and surface
  // tools a single Escape already leaves the tool although a click is pending.
  const Case cases[] = {
      {DrawingWindow::ToolDimension, DrawingWindow::ToolNote, true},
      {DrawingWindow::ToolNote, DrawingWindow::ToolSurface, false},
      {DrawingWindow::ToolSurface, DrawingWindow::ToolDetail, false},
      {DrawingWindow::ToolDetail, DrawingWindow::ToolBreakout, true},
      {DrawingWindow::ToolBreakout, DrawingWindow::ToolGdt, true},
      {DrawingWindow::ToolGdt, DrawingWindow::ToolDatum, true},
      {DrawingWindow::ToolDatum, DrawingWindow::ToolBalloon, true},
      {DrawingWindow::ToolBalloon, DrawingWindow::ToolDimension, true},
  };
  // Returns every tool the stack reports as entered, so comparing it with a list of one also
  // proves that no other tool is still in there. The loop counts from ToolDimension to ToolBalloon
  // and relies on the click tools having consecutive numbers between these two.
  const auto entered = [&w] {
    std::vector<int> tools;
    for (int t = DrawingWindow::ToolDimension; t <= DrawingWindow::ToolBalloon; ++t)
      if (w->toolEntered(t)) tools.push_back(t);
    return tools;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    w->setTool(c.tool);
    EXPECT_EQ(entered(), std::vector<int>{c.tool});
    givePendingClicks(*w);
    // The key goes to the canvas, where the user's focus is while drawing, so the whole way from
    // the canvas to the tool stack is covered.
    QTest::keyClick(w->canvas(), Qt::Key_Escape);
    if (c.escapeKeepsTool) {
      EXPECT_EQ(w->tool(), c.tool);
      // After the first Escape the tool must still be on the stack as well as current; the two are
      // kept separately and could drift apart.
      EXPECT_EQ(entered(), std::vector<int>{c.tool});
      QTest::keyClick(w->canvas(), Qt::Key_Escape);
    }
    EXPECT_EQ(w->tool(), DrawingWindow::ToolSelect);
    EXPECT_TRUE(entered().empty());
    // Looks at all eight tools, though only one was in use, so going back to selecting has to
    // clear the clicks that givePendingClicks left in the others too.
    EXPECT_FALSE(anyClicksPending(*w));

    // Second half of the round: the tool is entered afresh, as Escape has just left it, and is now
    // left by choosing another tool. The stack must then hold the new tool alone, not both on top
    // of each other.
    w->setTool(c.tool);
    givePendingClicks(*w);
    w->setTool(c.second);
    EXPECT_EQ(w->tool(), c.second);
    EXPECT_EQ(entered(), std::vector<int>{c.second});
    EXPECT_FALSE(anyClicksPending(*w));
    // Leaves the stack empty, so the next round starts from the same state as the first.
    w->setTool(DrawingWindow::ToolSelect);
    EXPECT_TRUE(entered().empty());
  }
}

// Checks first that each ribbon button is tied to the window's own commands, then opens the search
// popup, picks one command from the results and looks at its effect on the tool and the checked
// buttons.
TEST(DrawingWindow, CommandSearchFindsAndRunsTheRibbonsCommands) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  const auto buttons = w->findChildren<QToolButton*>(QStringLiteral("RibbonButton"));
  ASSERT_EQ(buttons.size(), 15);
  QStringList commandTexts;
  // std::as_const keeps the range loop from detaching, and so copying, Qt's implicitly shared
  // container.
  for (const QAction* action : std::as_const(w->actions())) commandTexts << action->text();
  for (const QToolButton* button : buttons) {
    SCOPED_TRACE(button->text().toStdString());
    EXPECT_TRUE(commandTexts.contains(button->text()));
    // A menu button opens its menu; every other one runs its command.
    EXPECT_EQ(button->defaultAction() == nullptr, button->menu() != nullptr);
    if (button->defaultAction()) {
      // key() looks the action up backwards; an empty result would mean that the button runs an
      // action the command registry does not know, which the search could then not find.
      EXPECT_FALSE(w->actions().key(button->defaultAction()).isEmpty());
    }
  }

  QAction* search = w->actions().value(QStringLiteral("cmd_search"));
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
  search->trigger();
  auto* popup = w->findChild<app::CommandSearch*>(QStringLiteral("CommandSearch"));
  ASSERT_NE(popup, nullptr);
  popup->searchField->setText(QStringLiteral("bemaß"));
  QListWidgetItem* found = nullptr;
  // The query is lower case and incomplete and may match several commands, so the wanted one is
  // picked by its exact text instead of taking the first row.
  for (int i = 0; i < popup->resultList->count(); ++i)
    if (popup->resultList->item(i)->text() == QStringLiteral("Bemaßen")) found = popup->resultList->item(i);
  ASSERT_NE(found, nullptr);
  popup->resultList->setCurrentItem(found);
  popup->activateCurrent();
  // Lets anything queued by the activation run before the tool is examined.
  QCoreApplication::processEvents();
  EXPECT_EQ(w->tool(), DrawingWindow::ToolDimension);
  EXPECT_TRUE(ribbonButton(*w, QStringLiteral("Bemaßen"))->isChecked());
  EXPECT_FALSE(ribbonButton(*w, QStringLiteral("Auswählen"))->isChecked());
}

TEST(DrawingWindow, ViewAndBalloonMenus) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  EXPECT_EQ(menuTexts(ribbonButton(*w, QStringLiteral("Ansicht"))->menu()),
            (QStringList{"Standardansichten anordnen", "—", "Vorderansicht einfügen", "Draufsicht einfügen",
                         "Untersicht einfügen", "Seitenansicht von links einfügen",
                         "Seitenansicht von rechts einfügen", "Rückansicht einfügen", "Isometrie einfügen",
                         "Explosionsansicht (Isometrie) einfügen", "—",
                         "Einzelheit (vergrößerter Ausschnitt)", "Ausbruch (Teilschnitt)",
                         "Schnitt A–A der gewählten Ansicht", "Verdeckte Kanten ein/aus"}));
  EXPECT_EQ(menuTexts(ribbonButton(*w, QStringLiteral("Positionen"))->menu()),
            (QStringList{"Positionsnummern automatisch setzen", "Positionsnummer von Hand setzen",
                         "Stückliste über dem Schriftfeld"}));

  drawing::Sheet& sheet = w->currentSheet();
  // Four views with different roles for the checks below: 1 is a plain front view, 2 an isometric
  // view, 3 a top view and 4 a detail of view 1. The isometric view's hidden flag is switched off
  // so that the flags differ from view to view.
  sheet.views = {view(1, drawing::ViewFront), view(2, drawing::ViewIso), view(3, drawing::ViewTop)};
  sheet.views[1].hidden = false;
  View detail = view(4, drawing::ViewFront);
  detail.detailOf = 1;
  detail.detailR = 5;
  sheet.views.push_back(detail);

  // The balloon menu's parts-list entry follows the sheet and records both ways.
  QMenu* balloons = ribbonButton(*w, QStringLiteral("Positionen"))->menu();
  QAction* bom =
      menuEntry(*w, QStringLiteral("Positionen"), QStringLiteral("Stückliste über dem Schriftfeld"));
  // The entry's check mark is brought up to date when the menu is about to open. Emitting the
  // signal does this without showing a popup, which would run its own event handling.
  Q_EMIT balloons->aboutToShow();
  EXPECT_FALSE(bom->isChecked());
  bom->trigger();
  EXPECT_TRUE(w->currentSheet().bom);
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Stückliste einblenden"));
  bom->trigger();
  EXPECT_FALSE(w->currentSheet().bom);
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Stückliste ausblenden"));
  // Written directly into the sheet, behind the action's back; the menu must read the sheet again
  // instead of trusting the state left by the last trigger.
  w->currentSheet().bom = true;
  Q_EMIT balloons->aboutToShow();
  EXPECT_TRUE(bom->isChecked());

  // Section: the selected view, else the first front view that is no detail.
  QAction* section =
      menuEntry(*w, QStringLiteral("Ansicht"), QStringLiteral("Schnitt A–A der gewählten Ansicht"));
  section->trigger();
  EXPECT_TRUE(w->findView(1)->section);
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Schnittansicht"));
  section->trigger();
  EXPECT_FALSE(w->findView(1)->section);
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Schnittansicht aus"));
  const int entries = doc.controller.entryCount();
  // View 2 is isometric, 4 is a detail and 99 is no view at all. An unsuitable selection is
  // refused with a hint; the command does not fall back to front view 1 then, as the unchanged
  // entry count after the loop shows.
  for (int refused : {2, 4, 99}) {
    SCOPED_TRACE(refused);
    w->selectedView() = refused;
    // Cleared so that the hint found below was written in this round and is not left over from the
    // one before.
    w->hintLabel()->clear();
    section->trigger();
    EXPECT_EQ(hint(*w),
              QStringLiteral("Für einen Schnitt eine Normalansicht (nicht die Isometrie) auswählen"));
    EXPECT_FALSE(w->findView(2)->section || w->findView(4)->section);
  }
  EXPECT_EQ(doc.controller.entryCount(), entries);

  // Hidden edges: every view takes the inverse of the first one's flag.
  QAction* hiddenEdges = menuEntry(*w, QStringLiteral("Ansicht"), QStringLiteral("Verdeckte Kanten ein/aus"));
  // View 1 has its flag on and view 2 has it off. Turning each view's own flag round would switch
  // view 2 on; taking the inverse of the first view's flag for all gives off everywhere, which is
  // what the loop expects.
  hiddenEdges->trigger();
  for (const View& v : w->currentSheet().views) EXPECT_FALSE(v.hidden) << v.id;
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Verdeckte Kanten"));

  // An exploded view needs an assembly.
  menuEntry(*w, QStringLiteral("Ansicht"), QStringLiteral("Explosionsansicht (Isometrie) einfügen"))
      ->trigger();
  EXPECT_EQ(hint(*w), QStringLiteral("Explosionsansichten gibt es für Baugruppen"));
  // The one additional entry is the hidden-edges step; the refused exploded view has recorded
  // nothing.
  EXPECT_EQ(doc.controller.entryCount(), entries + 1);

  // The scale combo acts on a user's choice only.
  const double scale = w->currentSheet().scale;
  // Index 3 is 1:2. Setting it from code must leave the sheet alone, because the window itself
  // sets the combo when it displays a sheet. Only the activated signal, which Qt sends for a
  // user's choice, changes the scale, here to 0.5.
  w->scaleCombo()->setCurrentIndex(3);
  EXPECT_EQ(w->currentSheet().scale, scale);
  Q_EMIT w->scaleCombo()->activated(3);
  EXPECT_EQ(w->currentSheet().scale, 0.5);
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Maßstab ändern"));
  // Unlike the scale combo, the format combo acts as soon as its index changes, with no activated
  // signal needed. Code that only wants to display a format therefore has to block that reaction.
  w->formatCombo()->setCurrentIndex(3);
  EXPECT_EQ(w->currentSheet().format, QStringLiteral("A1"));
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Blattformat ändern"));
}

TEST(DrawingWindow, CurrentSheetGrowsAndShowSheetStaysInside) {
  BoxDocument doc;
  const int entries = doc.controller.entryCount();
  WindowGuard w(doc.controller);
  ASSERT_EQ(doc.document().drawings.size(), 1u);
  // sheetIndex() returns a reference and accepts an index beyond the list. With one sheet present,
  // the next call of currentSheet() must append two, up to index 2, before it can return a sheet
  // to write to.
  w->sheetIndex() = 2;
  w->currentSheet().format = QStringLiteral("A1");
  ASSERT_EQ(doc.document().drawings.size(), 3u);
  EXPECT_EQ(doc.document().drawings[1].format, QStringLiteral("A3")) << "a default sheet in between";

  // With three sheets the valid indexes are 0 to 2. Both 3 and -1 are ignored and leave the
  // current sheet in place; they are not moved to the nearest valid one.
  w->showSheet(3);
  EXPECT_EQ(w->sheetIndex(), 2);
  w->showSheet(-1);
  EXPECT_EQ(w->sheetIndex(), 2);
  w->selectedView() = 5;
  w->setTool(2);
  // Showing the sheet that is already current is no empty operation: it still drops the view
  // selection, returns to the select tool and updates the combos.
  w->showSheet(2);
  EXPECT_EQ(w->selectedView(), 0);
  EXPECT_EQ(w->tool(), 0);
  EXPECT_EQ(w->formatCombo()->currentText(), QStringLiteral("A1 quer"));
  w->showSheet(0);
  EXPECT_EQ(w->sheetIndex(), 0);
  EXPECT_EQ(w->formatCombo()->currentText(), QStringLiteral("A3 quer"));
  EXPECT_EQ(doc.controller.entryCount(), entries) << "switching sheets records nothing";
}

TEST(DrawingWindow, CacheKeysAndLifetime) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  View front = view(1, drawing::ViewFront);
  // The parts are the view type, the hidden, section and explode values; a breakout is appended
  // with its four corner values. Position and id are not in the key, so equal views at different
  // places share one projection.
  EXPECT_EQ(app::viewGeometryKey(front), QStringLiteral("0|1|0|0"));
  View odd = view(2, drawing::ViewIso);
  odd.hidden = false;
  odd.section = true;
  odd.explode = 1.00000012;
  odd.hasBreakout = true;
  odd.breakout[0] = 1.5;
  odd.breakout[1] = -2;
  odd.breakout[2] = 1234567.89;
  odd.breakout[3] = 0.1;
  // Numbers are written with six significant digits: 1.00000012 becomes 1 and 1234567.89 becomes
  // 1.23457e+06. Two views that differ only beyond the sixth digit therefore share a cache entry.
  EXPECT_EQ(app::viewGeometryKey(odd), QStringLiteral("6|0|1|1|B1.5,-2,1.23457e+06,0.1"));

  const ViewProjection& first = w->geometry(front);
  const ViewProjection& again = w->geometry(front);
  // Same address, not just equal content: the second call must be served from the cache without
  // projecting again.
  EXPECT_EQ(&first, &again);
  EXPECT_NEAR(width(first), 50, 1e-6);
  EXPECT_NEAR(height(first), 20, 1e-6);
  EXPECT_FALSE(first.lines.empty());

  // Sections carry the scale; details the parent's key and their circle.
  w->currentSheet().views = {front};
  w->currentSheet().scale = 1;
  View section = front;
  section.section = true;
  section.mul = 2;
  w->geometry(section);
  View detail = view(3, drawing::ViewFront);
  // The parent is looked up among the sheet's views by this id, which is why the front view was
  // put on the sheet first. Its own key follows the D in the detail's key, so a change to the
  // parent gives the detail a new entry as well.
  detail.detailOf = 1;
  detail.detailC = {0.5, 0.25};
  detail.detailR = 7;
  w->geometry(detail);
  QStringList keys;
  for (const auto& [key, projection] : w->geometryCache()) keys << key;
  // The list must match exactly, so a projection cached under an unexpected key fails too. S2
  // comes from the section's factor 2 at sheet scale 1, and the three numbers after D's key are
  // the circle's centre and radius.
  EXPECT_EQ(keys, (QStringList{"0|1|0|0", "0|1|1|0|S2", "D0|1|0|0|0.5,0.25,7"}));

  // A rebuilt body gives a new projection; hiding it empties the views.
  model::Feature& box = *doc.document().features.front();
  box.params.insert(QStringLiteral("length"), QStringLiteral("80 mm"));
  doc.controller.commit(QStringLiteral("Länge"));
  EXPECT_NEAR(width(w->geometry(front)), 80, 1e-6);
  // Five lines up there were three entries; after the rebuild only the front view asked for just
  // now may be there. Old projections kept here would show the 50 mm box under the same key.
  EXPECT_EQ(w->geometryCache().size(), 1u) << "the old entries are gone";
  // Hiding is done without a commit, so the cache cannot depend on a history step alone; the next
  // call of geometry() has to notice the changed visibility itself.
  doc.document().hidden[doc.bodyId()] = true;
  EXPECT_TRUE(w->geometry(front).lines.empty());
  EXPECT_EQ(hint(*w), QStringLiteral("Das Modell hat keine sichtbaren Körper – die Ansichten bleiben leer"));
}

// A body whose spline face would keep the projection busy for minutes leaves
// the views empty and names itself in the hint; once it is hidden, the other
// bodies' views come back. The bound is lowered so that a small flat face
// (9 × 9 spans) meets it where the program's bound needs 145 × 145 poles; a
// wavy one would keep the title block's mass busy instead.
TEST(DrawingWindow, BodyTooCostlyToProjectLeavesTheViewsEmpty) {
  BoxDocument doc;
  model::Body terrain;
  terrain.shape = wavyFace(12, 0.0);
  // The face is put straight into the computed state under a free id, beside the box, without a
  // feature behind it.
  doc.document().finalState.bodies[99] = terrain;
  WindowGuard w(doc.controller);
  EXPECT_TRUE(w->viewRefusal().isEmpty()) << "within the program's bound";
  // One below the face's 9 × 9 = 81 spans, so the bound is exceeded by the smallest possible
  // amount.
  w->setMostProjectedSplineSpans(80);
  const QString refusal = w->viewRefusal();
  EXPECT_EQ(refusal, QStringLiteral("Körper „%1“: Spline-Fläche mit 81 Feldern (höchstens 80) – zu "
                                    "aufwendig für eine Zeichnungsansicht")
                         .arg(doc.document().bodyName(99)));
  const View front = view(1, drawing::ViewFront);
  EXPECT_TRUE(w->geometry(front).lines.empty());
  // The preview path must refuse as well as the exact one; otherwise painting the sheet would
  // start the very projection that the bound is meant to prevent.
  EXPECT_TRUE(w->layoutGeometry(front).lines.empty());
  EXPECT_EQ(hint(*w), refusal);

  doc.document().hidden[99] = true;
  // Hidden bodies do not count towards the bound. The refusal is worked out anew on asking, so the
  // box's 50 mm wide view returns without a commit.
  EXPECT_TRUE(w->viewRefusal().isEmpty());
  EXPECT_NEAR(width(w->geometry(front)), 50, 1e-6);
}

TEST(DrawingWindow, ThreadCalloutsInPlainViewsOnly) {
  BoxDocument doc;
  Bnd_Box box;
  BRepBndLib::Add(doc.document().finalState.bodies.begin()->second.shape, box);
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  // A tapped M10 hole from the top face downwards, as the hole feature marks it.
  model::HoleMark mark;
  // The axis runs through the middle of the upper face, taken from the bounding box so that it
  // follows the box's measures. Only the mark is added; the solid itself stays without a hole, as
  // callouts are drawn from the mark alone.
  mark.point = gp_Pnt((x0 + x1) / 2, (y0 + y1) / 2, z1);
  mark.direction = gp_Dir(0, 0, -1);
  mark.majorDiameter = 10;
  mark.minorDiameter = 8.5;
  mark.pitch = 1.5;
  mark.length = 12;
  mark.internal = true;
  mark.label = QStringLiteral("M10 – 12 tief");
  doc.document().finalState.threads.push_back(mark);
  WindowGuard w(doc.controller);
  const ViewProjection& top = w->geometry(view(1, drawing::ViewTop));
  ASSERT_EQ(top.callouts.size(), 1u);
  EXPECT_EQ(top.callouts[0].text, mark.label);
  View exploded = view(2, drawing::ViewTop);
  // The explode value is part of the cache key, so this is a projection of its own and not the one
  // above with its callout.
  exploded.explode = 1;
  EXPECT_TRUE(w->geometry(exploded).callouts.empty());
}

TEST(DrawingWindow, DetailAndBreakoutGeometry) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  View front = view(1, drawing::ViewFront);
  w->currentSheet().views = {front};
  // Copied, not referenced: the undisturbed front view is the yardstick for the detail and the
  // breakouts further down.
  const ViewProjection plain = w->geometry(front);
  const P2 corner = plain.max;  // a vertex of the outline

  // A circle through the corner keeps it: on the circle counts as inside.
  View detail = view(2, drawing::ViewFront);
  detail.detailOf = 1;
  // A 3-4-5 triangle: the corner lies exactly 5 from the centre, which is also the radius. The
  // detail's extent is the full circle, so its left end is at corner.x − 3 − 5 = corner.x − 8 and
  // its upper end at corner.y − 4 + 5 = corner.y + 1.
  detail.detailC = {corner.x - 3, corner.y - 4};
  detail.detailR = 5;
  w->currentSheet().views.push_back(detail);
  const ViewProjection& d = w->geometry(detail);
  EXPECT_DOUBLE_EQ(d.min.x, corner.x - 8);
  EXPECT_DOUBLE_EQ(d.max.y, corner.y + 1);
  ASSERT_FALSE(d.lines.empty());
  // The border circle is expected as the last line, which the loop over the other lines below
  // depends on. Its 97 points are 96 segments with the first point repeated to close the circle.
  const drawing::ViewLine& border = d.lines.back();
  EXPECT_EQ(border.lineClass, drawing::LineThread);
  EXPECT_TRUE(border.arc);
  EXPECT_EQ(border.points.size(), 97u);
  EXPECT_EQ(border.points.front().x, border.points.back().x);
  EXPECT_TRUE(std::any_of(d.vertices.begin(), d.vertices.end(),
                          [&](P2 p) { return std::hypot(p.x - corner.x, p.y - corner.y) < 1e-6; }));
  for (const P2& p : d.vertices)
    EXPECT_LE(std::hypot(p.x - detail.detailC.x, p.y - detail.detailC.y), 5 + 1e-9);
  // Stops before the last line, the border. Clipped points are computed intersections with the
  // circle, hence the wider tolerance than for the vertices, which are only kept or dropped.
  for (std::size_t i = 0; i + 1 < d.lines.size(); ++i)
    for (const P2& p : d.lines[i].points)
      EXPECT_LE(std::hypot(p.x - detail.detailC.x, p.y - detail.detailC.y), 5 + 1e-6);

  // Without its parent a detail clips a projection of its own type.
  View orphan = detail;
  // No view has the id 77. The detail then falls back on its own type, the top view here, and the
  // cache must afterwards hold that plain top projection beside the front one.
  orphan.detailOf = 77;
  orphan.type = drawing::ViewTop;
  const ViewProjection& o = w->geometry(orphan);
  // The border alone is one line, so more than one proves that some of the body is inside the
  // circle.
  EXPECT_GT(o.lines.size(), 1u);
  EXPECT_TRUE(w->geometryCache().count(QStringLiteral("0|1|0|0")) &&
              w->geometryCache().count(QStringLiteral("1|1|0|0")));

  // A breakout: the section inside its wavy outline, the plain view outside,
  // corners in any order.
  View breakout = front;
  breakout.hasBreakout = true;
  // On the 50 × 20 mm front view the rectangle spans 20 mm in width, starts 5 mm above the lower
  // edge and ends 10 mm above the body, so part of its outline lies where there is no material.
  const double bx0 = plain.min.x + 10, by0 = plain.min.y + 5, bx1 = plain.min.x + 30, by1 = plain.max.y + 10;
  const double corners[2][4] = {{bx0, by0, bx1, by1}, {bx1, by1, bx0, by0}};
  std::vector<std::size_t> lineCounts;
  for (const auto& c : corners) {
    std::copy(c, c + 4, breakout.breakout);
    const ViewProjection& b = w->geometry(breakout);
    lineCounts.push_back(b.lines.size());
    // The extent remains that of the plain view although the rectangle reaches beyond the body; a
    // larger extent would shift the view's centre and with it everything placed on the sheet.
    EXPECT_DOUBLE_EQ(b.min.x, plain.min.x);
    EXPECT_DOUBLE_EQ(b.max.y, plain.max.y);
    int hatch = 0, breakLines = 0;
    for (const drawing::ViewLine& line : b.lines) {
      if (line.lineClass == drawing::LineHatch) {
        ++hatch;
        // The break line waves around the rectangle's sides, so hatching may go up to 1 mm past
        // them.
        for (const P2& p : line.points)
          EXPECT_TRUE(p.x > bx0 - 1 && p.x < bx1 + 1 && p.y > by0 - 1) << p.x << " " << p.y;
      }
      // Break lines share their line class with thread arcs and detail borders; the arc flag tells
      // them apart.
      if (line.lineClass == drawing::LineThread && !line.arc) {
        ++breakLines;
        // Only over material: nothing of the break line above the body.
        for (const P2& p : line.points) EXPECT_LE(p.y, plain.max.y + 1e-3);
      }
    }
    EXPECT_GT(hatch, 0);
    EXPECT_GT(breakLines, 0);
  }
  // Both corner orders describe the same rectangle and must give the same number of lines, so the
  // corners have to be sorted before the outline is built.
  EXPECT_EQ(lineCounts[0], lineCounts[1]);

  // With the section switch on, the breakout is not shown.
  View both = breakout;
  both.section = true;
  View plainSection = front;
  plainSection.section = true;
  EXPECT_EQ(w->geometry(both).lines.size(), w->geometry(plainSection).lines.size());
}

TEST(DrawingWindow, MappingHitTestLeadersAndExplosion) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  drawing::Sheet& sheet = w->currentSheet();
  sheet.scale = 2;
  View front = view(1, drawing::ViewFront, 100, 80);
  front.mul = 1.5;
  sheet.views = {front};
  const ViewProjection& g = w->geometry(front);
  const P2 c{(g.min.x + g.max.x) / 2, (g.min.y + g.max.y) / 2};
  // A view's position is where the centre of its projection lands. With 2 × 1.5 = 3 as the total
  // factor, 10 to the right becomes 100 + 30 = 130 and 2 down becomes 80 − 6 = 74.
  const P2 q = w->toSheet(front, {c.x + 10, c.y - 2});
  EXPECT_DOUBLE_EQ(q.x, 130);
  EXPECT_DOUBLE_EQ(q.y, 74);
  const P2 back = w->fromSheet(front, {37.25, 12.5});
  const P2 there = w->toSheet(front, back);
  EXPECT_NEAR(there.x, 37.25, 1e-12);
  EXPECT_NEAR(there.y, 12.5, 1e-12);

  // The box is 150 × 60 mm on paper; 4 mm around it still hit.
  EXPECT_EQ(w->viewAt({100 + 75 + 3.9, 80}), &w->currentSheet().views[0]);
  EXPECT_EQ(w->viewAt({100 + 75 + 4.1, 80}), nullptr);
  View detail = view(2, drawing::ViewFront, 170, 80);
  detail.detailOf = 1;
  detail.detailR = 2;
  w->currentSheet().views.push_back(detail);
  // The detail's reach is radius 2 × scale 2 plus 4 mm, so 8 mm. The point at 177.9 is also within
  // the front view's reach, which ends at 179; the view later in the list, drawn on top, has to
  // win.
  EXPECT_EQ(w->viewAt({170 + 7.9, 80}), &w->currentSheet().views[1])
      << "2 × 2 + 4 mm around, before the front";
  // 10.1 mm above the centre is outside the detail's 8 mm but inside the front view's 30 + 4 mm.
  EXPECT_EQ(w->viewAt({170, 80 + 10.1}), &w->currentSheet().views[0]);

  // Leaders: 6 mm past the box, at most 206 mm.
  const P2 end = w->leaderEnd(front, g, {100, 80}, {1, 0});
  // The box ends 75 mm to the right of the start. The expected end is counted from 75.5 mm, half a
  // millimetre past the edge, and the 6 mm come on top: 181.5.
  EXPECT_NEAR(end.x, 100 + 75.5 + 6, 1e-9);
  ViewProjection huge = g;
  huge.min = {-1e4, -1e4};
  huge.max = {1e4, 1e4};
  // The start is in the middle of a box far larger than any paper, so the edge is not reached. The
  // way out is cut off at 200 mm and the 6 mm are added to that.
  EXPECT_NEAR(w->leaderEnd(front, huge, {100, 80}, {0, 1}).y, 80 + 206, 1e-9);

  // Values from a file: zero and enormous factors map without overflow.
  w->currentSheet().scale = 1e300;
  for (double mul : {0.0, 1.0, 1e300}) {
    View extreme = front;
    extreme.mul = mul;
    const P2 a = w->toSheet(extreme, {1, 1});
    const P2 b = w->fromSheet(extreme, {1e300, -1e300});
    EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y)) << mul;
    w->currentSheet().views[0].mul = mul;
    // Called for its own sake with the extreme factor in the sheet; which view it returns does not
    // matter.
    w->viewAt({5, 5});
  }
  w->currentSheet().scale = 2;

  // recordChange commits and shows the scale, or none for a scale not offered.
  w->currentSheet().scale = 0.005;
  w->recordChange(QStringLiteral("Ansicht verschieben"));
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Ansicht verschieben"));
  // 1:200 is not on offer, so after a recorded change the combo shows no entry at all. That
  // differs from opening a window on such a sheet, where the first entry stays visible.
  EXPECT_EQ(w->scaleCombo()->currentIndex(), -1);
  w->currentSheet().scale = 0.2;
  w->recordChange(QStringLiteral("Maßstab"));
  EXPECT_EQ(w->scaleCombo()->currentText(), QStringLiteral("1:5"));
  EXPECT_TRUE(doc.controller.modified());

  // A part's own bodies never move apart.
  EXPECT_TRUE(w->explodeOffsets(1).empty());
}

TEST(DrawingWindow, ExplodedAssemblyMovesComponentsFromTheMiddle) {
  app::DocumentController controller;
  model::Document& doc = controller.document();
  doc.addFeature(QStringLiteral("box"), {}, -1);
  // Two embedded 10 mm cubes whose centres lie at x = 5 and x = 105.
  for (int i = 0; i < 2; ++i) {
    model::Component c;
    c.id = 50 + i;
    c.name = QStringLiteral("Würfel %1").arg(i);
    // The cubes reach from x = 0 to 10 and from 100 to 110. Their shapes travel inside the
    // document, so no component files are needed.
    c.embedded = io::shapeToBlob(BRepPrimAPI_MakeBox(gp_Pnt(100.0 * i, 0, 0), 10, 10, 10).Shape());
    doc.components.push_back(c);
  }
  controller.commit(QStringLiteral("Baugruppe"));
  WindowGuard w(controller);
  const auto offsets = w->explodeOffsets(0.5);
  ASSERT_EQ(offsets.size(), 2u);
  // Overall centre x = 55: (5 − 55) × 0.5 and (105 − 55) × 0.5; the box of
  // the assembly's own feature neither moves nor counts.
  EXPECT_NEAR(offsets.begin()->second[0], -25, 0.1);
  // The offsets are ordered by body id, so the first belongs to the first cube and the last to the
  // second. They are equal and opposite because both cubes are equally far from the middle.
  EXPECT_NEAR(offsets.rbegin()->second[0], 25, 0.1);
  EXPECT_NEAR(offsets.begin()->second[1], 0, 0.1);
  // Ids below this base belong to the document's own features, so none of their bodies may have an
  // offset.
  for (const auto& [id, offset] : offsets) EXPECT_GE(id, model::kComponentBodyBase);
  EXPECT_TRUE(w->explodeOffsets(0).empty());
  View iso = view(1, drawing::ViewIso);
  // Kept as a number before the view is exploded. The exploded projection must be wider because
  // the outer cubes have moved apart.
  const double plainWidth = width(w->geometry(iso));
  iso.explode = 1;
  EXPECT_GT(width(w->geometry(iso)), plainWidth);
}

// Counts the paint events of a widget.
struct PaintCounter : QObject {
  // Returning false passes the event on, so the canvas still paints while its paints are counted.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

TEST(DrawingWindow, ExactProjectionsOnWorkers) {
  BoxDocument doc;
  const int entries = doc.controller.entryCount();
  WindowGuard w(doc.controller);
  // The canvas paints the sheet's views: none, so that the projections below
  // are the first of their kind.
  w->currentSheet().views.clear();
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.data()));
  const View front = view(1, drawing::ViewFront);
  w->currentSheet().views = {front};
  PaintCounter counter;
  w->canvas()->installEventFilter(&counter);
  {
    // As long as this object holds the exact projections back, only previews can be delivered.
    // Each block below uses its own and a view type not projected before, so that no cached result
    // answers the request.
    HeldFinals held;
    QElapsedTimer timer;
    timer.start();
    const ViewProjection& preview = w->layoutGeometry(front);
    // layoutGeometry first gives the exact result a moment to arrive and returns the preview only
    // after that, so quick models do not flicker from preview to final.
    EXPECT_GE(timer.elapsed(), 150);
    EXPECT_FALSE(preview.lines.empty());
    // Previews are kept apart from geometryCache(); if one got in, geometry() would take it for
    // the exact result and dimensions would measure it.
    EXPECT_FALSE(w->geometryCache().count(QStringLiteral("0|1|0|0")));
    EXPECT_TRUE(w->progressLabel()->isVisibleTo(w.window.data()));
    EXPECT_TRUE(w->progressLabel()->text().startsWith(QStringLiteral("Genaue Ansichten werden berechnet …")));
    EXPECT_TRUE(w->cancelButton()->isVisibleTo(w.window.data()));
    EXPECT_EQ(w->cancelButton()->text(), QStringLiteral("Abbrechen"));
    // Reset just before the release, so that only paints after the exact result can satisfy the
    // wait further down.
    counter.paints = 0;
    holdFinals = false;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return w->geometryCache().count(QStringLiteral("0|1|0|0")) > 0; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, tvk::test::kHangGuardMs))
        << "the canvas repaints";
    EXPECT_FALSE(w->progressLabel()->isVisibleTo(w.window.data()));
    EXPECT_EQ(&w->layoutGeometry(front), &w->geometryCache().at(QStringLiteral("0|1|0|0")));
  }
  {
    // Cancel in the status row: the preview stays, the document is untouched.
    HeldFinals held;
    const View top = view(2, drawing::ViewTop);
    const ViewProjection* preview = &w->layoutGeometry(top);
    w->cancelButton()->click();
    EXPECT_EQ(hint(*w), QStringLiteral("Berechnung abgebrochen – die Ansichten zeigen die Vorschau"));
    EXPECT_FALSE(w->cancelButton()->isVisibleTo(w.window.data()));
    // Asking again must return the same preview object. The hidden cancel button checked next
    // shows that no new computation was started, which would otherwise happen at each repaint.
    EXPECT_EQ(&w->layoutGeometry(top), preview) << "painting keeps the preview without starting again";
    EXPECT_FALSE(w->cancelButton()->isVisibleTo(w.window.data()));
    EXPECT_EQ(doc.controller.entryCount(), entries);
  }
  {
    // geometry() waits for the exact result behind a progress dialog.
    HeldFinals held;
    const View left = view(3, drawing::ViewLeft);
    QString dialogText;
    // geometry() blocks this function, so the release has to come from a timer that fires in the
    // event loop of the progress dialog. At 700 ms the dialog is expected to be on screen and its
    // text can be read. The references captured stay valid, as geometry() cannot return earlier.
    QTimer::singleShot(700, [&] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QProgressDialog*>(top); dialog && dialog->isVisible())
          dialogText = dialog->labelText();
      holdFinals = false;
    });
    const ViewProjection& exact = w->geometry(left);
    EXPECT_EQ(dialogText, QStringLiteral("Ansichten werden genau berechnet …"));
    // The left view looks along the box's length and shows its 30 mm depth as width.
    EXPECT_NEAR(width(exact), 30, 1e-6);
    EXPECT_EQ(&exact, &w->geometryCache().at(QStringLiteral("3|1|0|0")));
  }
  {
    // Cancelling that dialog ends the asking command with its hint.
    HeldFinals held;
    const View bottom = view(4, drawing::ViewBottom);
    QTimer::singleShot(700, [&] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QProgressDialog*>(top); dialog && dialog->isVisible())
          dialog->cancel();
    });
    bool reached = false;
    // geometry() does not return to the command after the cancel; an exception carries control out
    // to runCommand, which turns it into the hint. Commands that ask for geometry before changing
    // the sheet thus leave nothing half done.
    w->runCommand([&] {
      w->geometry(bottom);
      reached = true;
    });
    EXPECT_FALSE(reached);
    EXPECT_EQ(hint(*w), QStringLiteral("Abgebrochen – die Ansicht ist noch nicht genau berechnet"));
    EXPECT_EQ(doc.controller.entryCount(), entries);
  }
  {
    // Closing the window while a worker is held ends cleanly.
    HeldFinals held;
    w->layoutGeometry(view(5, drawing::ViewRight));
    w->close();
    // The window deletes itself on closing, so the guarded pointer becomes null. The exact
    // projections are still held at this moment, so the end of the window must not depend on their
    // result.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.window.isNull(); }, tvk::test::kHangGuardMs));
  }
}

TEST(DrawingWindow, BadInputKeepsTheDrawing) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  View front = view(1, drawing::ViewFront);
  w->currentSheet().views = {front};
  drawing::Dim dim;
  dim.id = 2;
  dim.view = 1;
  dim.b = {50, 0};
  w->currentSheet().dims = {dim};
  // Ids 1 and 2 are taken by hand above, so the counter for new ids has to be moved past them.
  w->currentSheet().next = 3;
  w->recordChange(QStringLiteral("Bemaßung"));
  EXPECT_FALSE(w->geometry(front).lines.empty());

  // The box is the only feature, so the model has no bodies afterwards. The dimension, whose view
  // can no longer show anything, must remain on the sheet.
  doc.document().removeFeature(doc.document().features.front()->id);
  doc.controller.commit(QStringLiteral("Quader löschen"));
  EXPECT_TRUE(w->geometry(front).lines.empty());
  EXPECT_EQ(hint(*w), QStringLiteral("Das Modell hat keine sichtbaren Körper – die Ansichten bleiben leer"));
  EXPECT_EQ(w->currentSheet().dims.size(), 1u);
  doc.controller.undo();
  EXPECT_NEAR(width(w->geometry(front)), 50, 1e-6);
  // Undo restores the state recorded with the dimension, so it is present after the step back just
  // as it was while the model was empty.
  EXPECT_EQ(w->currentSheet().dims.size(), 1u);

  // A component whose file is missing is named; the bodies there still show.
  model::Component missing;
  missing.id = 90;
  missing.name = QStringLiteral("Deckel");
  missing.path = QStringLiteral("/nirgends/deckel.tvpart");
  doc.document().components.push_back(missing);
  doc.controller.commit(QStringLiteral("Komponente"));
  EXPECT_FALSE(w->geometry(front).lines.empty());
  // The hint gives the file's name without its folder. It is no refusal: the box is projected as
  // before, and only the component is left out.
  EXPECT_EQ(hint(*w), QStringLiteral("Ansichten unvollständig – Datei nicht gefunden: deckel.tvpart"));
}

// The kernel failing inside a view's projection (a division by zero,
// injected into the hidden-line pass of the exact projection) is told in the
// hint with its German text; the view stays on the sheet.
TEST(DrawingWindow, KernelFailureInAProjectionIsToldWithItsText) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  w->currentSheet().views = {view(1, drawing::ViewFront)};
  // The hook is global to the drawing code and throws in one stage only, so everything before the
  // hidden-line pass runs normally.
  drawing::detail::setStageHook([](drawing::detail::Stage stage) {
    if (stage == drawing::detail::Stage::HiddenLines) throw Standard_DivideByZero("injected");
  });
  w->geometry(w->currentSheet().views.front());
  // Must be taken out again before anything else projects; left in place it would make the exact
  // projections of later tests fail.
  drawing::detail::setStageHook(nullptr);
  EXPECT_TRUE(hint(*w).contains(QStringLiteral("Geometriefehler: Division durch null")))
      << hint(*w).toStdString();
  EXPECT_EQ(w->currentSheet().views.size(), 1u);
}

TEST(DrawingWindow, WhatCannotBeDrawnIsNamedAndStaysOnTheSheet) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  TempDir dir;
  w->currentSheet().views = {view(1, drawing::ViewFront)};
  // The box's length along its lower edge: a dimension that measures the view.
  const drawing::ViewProjection& g = w->geometry(w->currentSheet().views.front());
  const drawing::P2 lo = g.min;
  const drawing::P2 right{g.max.x, g.min.y};
  // The two end points are captured as copies, so the dimensions do not depend on the cached
  // projection staying where it is.
  const auto dimOn = [lo, right](int id, int viewId) {
    drawing::Dim dim;
    dim.id = id;
    dim.view = viewId;
    dim.a = lo;
    dim.b = right;
    return dim;
  };
  // A dimension whose view was deleted (a file from elsewhere, say) is not
  // drawn but kept, and the hint says so; a logo setting the title block
  // cannot use is named with its file.
  struct Case {
    std::vector<int> dimViews;
    QString logo;
    QString hint;  // empty: the tool prompt stays
  };
  // Two different failures: the first file exists but holds text instead of an image, the second
  // is only a path at which no file was written.
  const QString broken = dir.write(QStringLiteral("kaputt.png"), "kein Bild");
  const QString missing = dir.file(QStringLiteral("fehlt.png"));
  const QString select = QStringLiteral(
      "Ziehen verschiebt Ansichten und Maße · Doppelklick bearbeitet ein Maß · Rechtsklick: Menü · Entf "
      "löscht");
  // Only view 1 is on the sheet, so 42 and 43 belong to no view. The rows cover no complaint, one
  // and several lost dimensions, which are worded differently, an unusable logo, and finally both
  // kinds joined by a semicolon in one hint.
  const Case cases[] = {
      {{1}, QString(), select},
      {{1, 42}, QString(), QStringLiteral("Ein Maß gehört zu keiner Ansicht mehr und wird nicht gezeigt")},
      {{42, 1, 43},
       QString(),
       QStringLiteral("2 Maße gehören zu keiner Ansicht mehr und werden nicht gezeigt")},
      {{1},
       broken,
       QStringLiteral("Firmenlogo „kaputt.png“ lässt sich nicht lesen – das Schriftfeld bleibt ohne Logo")},
      {{42},
       missing,
       QStringLiteral(
           "Ein Maß gehört zu keiner Ansicht mehr und wird nicht gezeigt; Firmenlogo „fehlt.png“ nicht "
           "gefunden – das Schriftfeld bleibt ohne Logo")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hint.toStdString());
    QSettings().setValue(QStringLiteral("titleBlock/logo"), c.logo);
    std::vector<drawing::Dim> dims;
    // The size is read before the push, so the ids run 10, 11, 12 and are unique within a case and
    // different from the view ids.
    for (int viewId : c.dimViews) dims.push_back(dimOn(int(dims.size()) + 10, viewId));
    w->currentSheet().dims = dims;
    // Choosing the tool first writes its prompt into the hint line. It replaces the message of the
    // previous case, and it is what must still be there when nothing is wrong with the sheet.
    w->setTool(DrawingWindow::ToolSelect);
    w->showSheetValues();  // as opening the window, a sheet tab or undo does
    EXPECT_EQ(hint(*w), c.hint);
    EXPECT_EQ(w->currentSheet().dims.size(), dims.size()) << "nothing is dropped";
    w->canvas()->grab();  // painting skips what it cannot draw
  }
  // The settings outlive this test, so the logo path has to go; other windows would otherwise
  // report a missing logo in their hints.
  QSettings().remove(QStringLiteral("titleBlock/logo"));
}

}  // namespace
}  // namespace tvk::test
