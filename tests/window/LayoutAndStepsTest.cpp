// What a new user meets on a small screen and in small steps, one row per
// step in the window: panels and toasts keep the model and each other in
// sight, a panel's fields and a component's name show whole, and a command or
// a closed dialog never leaves the user without an answer, a face to click or
// keys.
#include "app/analysis/AnalysisPanelWidget.h"
#include "app/assembly/ExplodeDialog.h"
#include "app/assembly/MoveComponentDialog.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/macros/MacroDialog.h"
#include "app/manufacturing/CamPanelWidget.h"
#include "app/panel/AreaPanels.h"
#include "app/panel/CommandPanel.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/CommandSearch.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Ribbon.h"
#include "app/shell/WindowContext.h"
#include "app/shell/WindowTools.h"
#include "app/sketcher/SketchEditor.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/Scene.h"
#include "app/view/SimLegend.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "model/Origin.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/view/ViewerFixtures.h"
#include "tests/window/CamFixtures.h"
#include "tests/window/ComponentFixtures.h"
#include "tests/window/SimulationFixtures.h"
#include "tests/window/WindowFixtures.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextDocumentFragment>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace tvk::test {
namespace {

// The Lagerbock's two components side by side, the view fitted to them.
void lagerbockPair(app::MainWindow& window) {
  // The %1 in the pattern takes the component's number. The row about the move dialog relies on it
  // when it looks for "lagerbock:2".
  twoBlocks(window, QStringLiteral("lagerbock:%1"), 80, 60, 40);
  // Fitted to the whole view, the pair reaches under a panel or dialog laid over it, which gives
  // the rows something to move out of the way.
  window.context().viewer()->fitAll(false);
}

// Which window takes the keys after the dialog of the command was left with Escape.
QString keysAfterEscapeOf(app::MainWindow& window, const QString& command) {
  // The keys go back to the window that had them: a window just shown has
  // them only once the X server made it active, late on a busy machine.
  window.activateWindow();
  // Has an answer of its own, so a window that never became active is not mistaken for a dialog
  // that kept the keys.
  if (!QTest::qWaitForWindowActive(&window)) return QStringLiteral("Fenster vorher nicht aktiv");
  // Set up before the trigger: a modal dialog holds trigger() until it is closed, so nothing after
  // that call could send the Escape.
  answerNextDialog([](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
  window.context().commands().action(command)->trigger();
  // The X server hands the activation back a while later on a busy machine.
  return QTest::qWaitFor([&window] { return QApplication::activeWindow() == &window; }, 5000)
             ? QStringLiteral("Hauptfenster aktiv")
             : QStringLiteral("kein Fenster aktiv");
}

// The part of the 3D view right of a panel over it.
QRect besidePanel(app::Viewer& viewer, const QWidget& panel) {
  // Takes the panel's right edge into the window's coordinates and from there into the view's. A
  // panel 360 px wide that starts at x = 14 of the view gives 374.
  const int left =
      viewer.mapFrom(viewer.window(), panel.mapTo(viewer.window(), QPoint(panel.width(), 0))).x();
  // A QRect made from two points includes both of them, hence the −1 on width and height.
  return QRect(QPoint(left, 0), QPoint(viewer.width() - 1, viewer.height() - 1));
}

// Says in words whether the model lies whole inside the area. It first waits for a running camera
// move to end, since a view measured halfway would give a chance result; a camera that does not
// come to rest has its own answer.
QString framing(app::Viewer& viewer, const QRect& area) {
  if (!cameraAnimationEnded(viewer)) return QStringLiteral("Kamera steht nicht still");
  return viewer.showsWhole(area) ? QStringLiteral("ganz im freien Teil") : QStringLiteral("verdeckt");
}

// The piece of the text between two places where it may break that holds
// `word`, as a reader sees it.
QString unbrokenPieceWith(const QString& text, const QString& word) {
  // Goes from one possible line break to the next and returns the stretch in which the word is
  // found. If a break were possible right after a name's colon, the piece would end there, and the
  // caller's comparison would show the name torn apart.
  QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
  qsizetype start = 0;
  for (qsizetype end = lines.toNextBoundary(); end != -1; end = lines.toNextBoundary()) {
    // The piece is turned into what a reader sees before the search, so the word is compared with
    // the shown text and not with its raw form.
    const QString piece = readText(text.mid(start, end - start));
    if (piece.contains(word)) return piece.trimmed();
    start = end;
  }
  // Empty when the word is nowhere in the text, and also when a possible break falls inside the
  // word itself.
  return {};
}

// A new document with a 40 mm box held at one face in the simulation panel,
// whose runs the fake runner answers; null without the panel.
app::SimulationPanelWidget* heldBoxStudy(app::MainWindow& window) {
  // Starts from an empty document, so the box added next is the one body in the study.
  window.context().document()->newDocument();
  const int body = addBox(window, 0, 0, 40);
  // The module keeps the runner after the row.
  static FakeRuns runs;
  app::SimulationPanelWidget* panel = simulationPanel(window, &runs);
  if (!panel) return nullptr;
  // The condition accepts any face and the first one is taken: the rows need some held face, not a
  // particular one.
  const TopoDS_Face face =
      facesWhere(bodyShape(window, body), [](const BRepAdaptor_Surface&) { return true; }).front();
  // Adds the load as JSON instead of through picks in the view, so the study can run without
  // depending on selection or camera.
  panel->addLoadJson(QJsonObject{{"kind", 0}, {"faces", QJsonArray{model::Document::faceRef(body, face)}}});
  return panel;
}

// Presses and releases the left button at the widget point, with the keys
// held, as the mouse does over the view.
void clickAt(app::Viewer& viewer, const QPoint& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // Tells the interactive context what lies under the point before the events arrive; otherwise
  // the press could act on what was detected at an earlier place. The last argument leaves the
  // redraw to the flush below.
  viewer.context->MoveTo(at.x(), at.y(), viewer.view, false);
  // A press without a move before it would reach the view with the pointer still at its former
  // place, so the three events come in the order a real mouse sends them.
  for (const QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // Qt reports the buttons as they are after the event: the left one is held at the press and no
    // longer at the release. A move names no button as its cause.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, QPointF(at), QPointF(viewer.mapToGlobal(at)), button, held, modifiers);
    QCoreApplication::sendEvent(&viewer, &event);
    flush(viewer);
  }
}

// The part of the view, in its own pixels, that a window over it leaves free.
QRect besideWindow(app::Viewer& viewer, const QWidget& window) {
  // The view and the other window share no parent, so both are taken in screen coordinates, and
  // the result is moved back by the view's origin. The window's frame counts too, because its
  // title bar hides the model as well.
  const QPoint origin = viewer.mapToGlobal(QPoint(0, 0));
  return app::freeBeside(QRect(origin, viewer.size()), window.frameGeometry()).translated(-origin);
}

// A new document with a 40 mm box, and the CAM panel over it; null without the panel.
app::CamPanelWidget* camPanelOnBox(app::MainWindow& window) {
  window.context().document()->newDocument();
  addBox(window, 0, 0, 40);
  // The cast gives null when no panel came or it is of another class; the rows check for that
  // before they go on.
  return qobject_cast<app::CamPanelWidget*>(window.openCamPanel());
}

// The push button of the panel or dialog with that text; null without one.
QPushButton* buttonNamed(const QWidget& parent, const QString& text) {
  // The first button with the text wins, so this suits texts that occur once in the panel.
  for (QPushButton* button : parent.findChildren<QPushButton*>())
    if (button->text() == text) return button;
  return nullptr;
}

// Where the sketch bar's ways out stand in the window.
QString waysOutSpots(app::MainWindow& window) {
  // Builds a text such as "1010,90 1130,90", so two moments can be compared as plain strings. A
  // button that is missing is left out, which changes the text as well and so counts as a move.
  QStringList spots;
  for (const char* name : {"FinishSketch", "CancelSketch"})
    if (const auto* button = window.context().hud()->findChild<QToolButton*>(QString::fromLatin1(name)))
      spots << QStringLiteral("%1,%2")
                   .arg(button->mapTo(&window, QPoint(0, 0)).x())
                   .arg(button->mapTo(&window, QPoint(0, 0)).y());
  return spots.join(QLatin1Char(' '));
}

// One test case as data. The step returns words instead of asserting, so a failure shows what the
// user would have seen, and an early return can name what was missing on the way.
struct Row {
  const char* label;
  // Does the step in the window and returns what the user is shown.
  std::function<QString(app::MainWindow&)> step;
  // Compared with the step's answer character by character, including separators and order.
  QString expected;
};

// The Lagerbock's plate seen as the example shows it, "Skizze" chosen.
void pickingPlaneOnBracket(app::MainWindow& window) {
  // Leaves the window waiting for a plane, with no sketch open yet. View and fit are set before
  // the command starts, and both flushes come last, so that a click right after this finds the
  // planes drawn where the eye now sees them.
  window.buildExample(QStringLiteral("bracket"));
  app::Viewer& viewer = *window.context().viewer();
  viewer.setStandardView(V3d_XposYnegZpos, false);
  viewer.fitAll(false);
  window.context().commands().action(QStringLiteral("sketch"))->trigger();
  window.context().scene()->flush();
  flush(viewer);
}

// Whether the document is as before a sketch was started: same steps, same features.
QString documentAsBefore(app::MainWindow& window, int entries, std::size_t features) {
  // Both counts are needed: a step left in the history shows in the entries even when the number
  // of features is the same again.
  const app::DocumentController& controller = *window.context().document();
  return controller.entryCount() == entries && controller.document().features.size() == features
             ? QStringLiteral("wie vorher")
             : QStringLiteral("verändert");
}

// The ribbon buttons and group captions of the current page that the page's
// end or its arrows cut: each shows whole or not at all.
QStringList cutRibbonItems(const app::MainWindow& window) {
  // Collects the texts of items of which a part shows and a part does not. Items wholly visible or
  // wholly hidden are in order and are not named, so an empty list is the good result.
  QStringList cut;
  for (const QScrollArea* area : window.context().ribbon()->findChildren<QScrollArea*>()) {
    // The other pages' scroll areas are hidden, and their items have no place worth measuring.
    if (!area->isVisible()) continue;
    // Starts with the whole viewport and takes away the spots under visible arrows; what remains
    // is where an item can really be seen.
    QRegion open(area->viewport()->rect());
    for (const QToolButton* arrow :
         area->findChildren<QToolButton*>(QStringLiteral("RibbonScroll"), Qt::FindDirectChildrenOnly))
      if (arrow->isVisible()) open -= QRect(area->viewport()->mapFrom(area, arrow->pos()), arrow->size());
    // Compares the visible part of an item with its full place. A button 60 px wide whose last 20
    // px lie under an arrow shows 40 px, neither nothing nor all, and is reported.
    const auto check = [&](const QWidget& item, const QString& text) {
      if (!item.isVisible()) return;
      const QRect place(item.mapTo(area->viewport(), QPoint(0, 0)), item.size());
      const QRegion shown = open.intersected(place);
      if (!shown.isEmpty() && shown != QRegion(place)) cut << text;
    };
    for (const QToolButton* button :
         area->widget()->findChildren<QToolButton*>(QStringLiteral("RibbonButton")))
      check(*button, button->text());
    for (const QLabel* caption : area->widget()->findChildren<QLabel*>(QStringLiteral("GroupLabel")))
      check(*caption, caption->text());
  }
  return cut;
}

// The ribbon's arrow that scrolls on to the right, while it shows.
QToolButton* forwardArrow(const app::MainWindow& window) {
  // The arrow is known by its "›", since both arrows share one object name. Null means that the
  // ribbon cannot scroll further, which ends the loops that use this.
  for (QToolButton* arrow :
       window.context().ribbon()->findChildren<QToolButton*>(QStringLiteral("RibbonScroll")))
    if (arrow->isVisible() && arrow->text() == QStringLiteral("›")) return arrow;
  return nullptr;
}

// Eye, centre, up and scale alike, as far as the numbers of one fit go.
bool sameView(const QJsonObject& a, const QJsonObject& b) {
  // The tolerance grows with the scale, because eye and centre lie further out for a large model:
  // at scale 200 it is 0.0002, at scale 1 or less 0.000001.
  const double scale = a.value(QLatin1String("scale")).toDouble();
  if (std::abs(scale - b.value(QLatin1String("scale")).toDouble()) > 1e-6 * std::max(1.0, scale))
    return false;
  // All nine numbers have to agree. A view that was merely shifted keeps scale and up but differs
  // in eye and centre.
  for (const char* key : {"eye", "center", "up"})
    for (int i = 0; i < 3; ++i)
      if (std::abs(a.value(QLatin1String(key)).toArray().at(i).toDouble() -
                   b.value(QLatin1String(key)).toArray().at(i).toDouble()) > 1e-6 * std::max(1.0, scale))
        return false;
  return true;
}

// The names of the document's studies in their order.
QString studyNames(const app::MainWindow& window) {
  // Joins the names in document order, so a row sees from one text how many studies there are, of
  // which type and how numbered.
  QStringList names;
  for (const QJsonValue& study : window.context().document()->document().simulations)
    names << study.toObject().value(QLatin1String("name")).toString();
  return names.join(QStringLiteral(" + "));
}

// Each row starts in a window of its own, so that what one row leaves (a
// toast, the activation, a panel) cannot decide another, and the rows run
// side by side.
const std::vector<Row>& layoutRows() {
  // Built once, on the first call, which comes when the tests are registered and no test has
  // opened its window. The steps therefore get the window as an argument and capture nothing from
  // outside.
  static const std::vector<Row> rows = {
      // ---- Starting and leaving a sketch, the ribbon after it, the command search's groups ----
      {"\"Skizze\" then a click on the plate's top face sketches on the face; the plane stays pickable off "
       "the model",
       [](app::MainWindow& window) {
         // The view is turned so that the eye looks at the plate from the front right and above;
         // the points clicked below are chosen for that direction.
         pickingPlaneOnBracket(window);
         grabWidgetImage(&window).save(screenshotPath(QStringLiteral("sketch-plane-pick-1280x720.png")));
         const model::Document& document = window.context().document()->document();
         QStringList kinds;
         // On the top face, off the plane YZ and behind the plane XZ as the
         // eye looks; then on the plane XZ below the plate, where no body is.
         for (const gp_Pnt& at : {gp_Pnt(10, 12, 12), gp_Pnt(20, 0, -40)}) {
           // False in the first round, where the command is already waiting for a plane.
           // Cancelling the first sketch ended that, so the second round has to set up the same
           // state again.
           if (!app::pickingPlane(window)) {
             // The cancelled sketch left the view turned onto its plane.
             window.context().viewer()->setStandardView(V3d_XposYnegZpos, false);
             window.context().viewer()->fitAll(false);
             window.context().commands().action(QStringLiteral("sketch"))->trigger();
             window.context().scene()->flush();
             flush(*window.context().viewer());
           }
           clickPoint(*window.context().viewer(), at);
           // An open editor shows that the click was taken as a plane. The new sketch is then the
           // last feature, and the kind in its plane tells a body's face from an origin plane.
           kinds << (window.context().sketchEditor()
                         ? document.features.back()->params.value("plane").toObject().value("kind").toString()
                         : QStringLiteral("keine Skizze"));
           // Passing false cancels the sketch, so its feature does not stay behind for the next
           // click.
           window.finishSketch(false);
         }
         return kinds.join(QStringLiteral(", "));
       },
       QStringLiteral("face, origin")},
      {"Escape, and Ctrl+Z, leave an empty new sketch and leave the document as it was",
       [](app::MainWindow& window) {
         window.buildExample(QStringLiteral("bracket"));
         // Both counts are taken after the example is built and before the first sketch, as the
         // state each way out has to return to.
         const int entries = window.context().document()->entryCount();
         const std::size_t features = window.context().document()->document().features.size();
         // Escape as the view gets it; Strg+Z is the undo command's shortcut.
         const std::pair<QString, std::function<void()>> ways[] = {
             {QStringLiteral("Esc"),
              [&window] { QTest::keyClick(window.context().viewer(), Qt::Key_Escape); }},
             {QStringLiteral("Strg+Z"),
              [&window] { window.context().commands().action(QStringLiteral("undo"))->trigger(); }},
         };
         QStringList shown;
         // Each way gets a sketch of its own, so a failure of the first cannot carry over into the
         // second.
         for (const auto& [name, leave] : ways) {
           // Starts the sketch directly on an origin plane; picking the plane is not what this row
           // is about.
           window.startSketch(model::datumRef(model::OriginXZ));
           if (!window.context().sketchEditor()) return QStringLiteral("keine Skizze");
           leave();
           // The document is looked at only when the editor is gone. An open sketch still has its
           // feature in the document, and comparing it would say nothing.
           shown << name + QStringLiteral(": ") +
                        (window.context().sketchEditor() ? QStringLiteral("Skizze offen")
                                                         : QStringLiteral("Skizze verlassen, Dokument ") +
                                                               documentAsBefore(window, entries, features));
           // Cleans up after a way that did not work, so that the next one does not start inside
           // an open sketch.
           window.finishSketch(false);
         }
         return shown.join(QStringLiteral("; "));
       },
       QStringLiteral(
           "Esc: Skizze verlassen, Dokument wie vorher; Strg+Z: Skizze verlassen, Dokument wie vorher")},
      {"a sketch's ways out show whole at 1280 px",
       [](app::MainWindow& window) {
         window.buildExample(QStringLiteral("bracket"));
         window.startSketch(model::datumRef(model::OriginXY));
         // Gives the sketch bar time to be laid out before its buttons are measured.
         QTest::qWait(50);
         QStringList shown;
         for (const char* name : {"FinishSketch", "CancelSketch"}) {
           const auto* button = window.context().hud()->findChild<QToolButton*>(QString::fromLatin1(name));
           if (!button) continue;
           const QRect place(button->mapTo(&window, QPoint(0, 0)), button->size());
           // Visible alone is not enough: Qt also calls a widget visible that reaches past the
           // window's edge. Its whole rectangle has to lie inside the window.
           if (button->isVisible() && window.rect().contains(place)) shown << button->text();
         }
         grabWidgetImage(&window).save(screenshotPath(QStringLiteral("sketch-ways-out-1280x720.png")));
         window.finishSketch(false);
         return shown.join(QStringLiteral(", "));
       },
       QStringLiteral("SKIZZE BEENDEN, ABBRECHEN")},
      {"after a cancelled sketch the ribbon's arrow covers a cut-off button, never lies over one, lit or not",
       [](app::MainWindow& window) -> QString {
         // As a user goes: the sketch on the plate, the sketch page scrolled
         // to its "Abbrechen", which is clicked.
         pickingPlaneOnBracket(window);
         // The point on the plate's top face that the first row clicks too, clear of the origin
         // planes.
         clickPoint(*window.context().viewer(), gp_Pnt(10, 12, 12));
         if (!window.context().sketchEditor()) return QStringLiteral("keine Skizze");
         QTest::qWait(50);
         // Finds the button through its action rather than its text, since more than one button of
         // the window may read "Abbrechen".
         QAction* cancel = window.context().commands().action(QStringLiteral("sk_cancel"));
         QToolButton* button = nullptr;
         for (QToolButton* shown :
              window.context().ribbon()->findChildren<QToolButton*>(QStringLiteral("RibbonButton")))
           if (shown->defaultAction() == cancel) button = shown;
         if (!button) return QStringLiteral("kein Abbrechen");
         // Scrolls as long as the button is partly covered, and stops after 20 tries in case an
         // arrow gets it no further.
         for (int step = 0; step < 20 && cutRibbonItems(window).contains(button->text()); ++step)
           if (QToolButton* arrow = forwardArrow(window)) {
             QTest::mouseClick(arrow, Qt::LeftButton);
             QTest::qWait(20);
           }
         // The click goes straight to the button; what matters is that the sketch page gives way
         // to another page while the ribbon is still scrolled.
         QTest::mouseClick(button, Qt::LeftButton);
         QTest::qWait(50);
         if (window.context().sketchEditor()) return QStringLiteral("Skizze offen");
         // Measured before the arrow is touched below, so it describes the ribbon just as the
         // cancelled sketch left it.
         const QStringList cut = cutRibbonItems(window);
         // The pointer stays where "Abbrechen" was: over the arrow now, which
         // lit must still hide the button it covers.
         QToolButton* arrow = forwardArrow(window);
         if (!arrow) return QStringLiteral("kein Pfeil");
         // The events sent by the test do not move the real pointer, so the attribute from which
         // Qt's styles draw the lit state is set by hand.
         arrow->setAttribute(Qt::WA_UnderMouse, true);
         arrow->update();
         // The arrow lit as it stands, then with the buttons under it taken
         // out of the picture (their room kept): the same where it hides them.
         const QRect place(arrow->mapTo(&window, QPoint(0, 0)), arrow->size());
         // Cuts out the arrow's own rectangle. Both pictures cover the same spot, so a difference
         // can come only from what shines through.
         const QImage over = grabWidgetImage(&window).copy(place);
         grabWidgetImage(&window).save(screenshotPath(QStringLiteral("ribbon-after-sketch-1280x720.png")));
         QList<QToolButton*> beneath;
         for (QToolButton* under :
              window.context().ribbon()->findChildren<QToolButton*>(QStringLiteral("RibbonButton")))
           if (under->isVisible() &&
               place.intersects(QRect(under->mapTo(&window, QPoint(0, 0)), under->size()))) {
             QSizePolicy keep = under->sizePolicy();
             // Without this the layout would close the gap, and other buttons would slide under
             // the arrow before the second picture.
             keep.setRetainSizeWhenHidden(true);
             under->setSizePolicy(keep);
             under->hide();
             beneath << under;
           }
         const QImage bare = grabWidgetImage(&window).copy(place);
         // Puts the ribbon back as it was; the pictures are already taken.
         for (QToolButton* under : beneath) under->show();
         arrow->setAttribute(Qt::WA_UnderMouse, false);
         arrow->update();
         // With nothing under the arrow both pictures would agree by themselves and prove nothing,
         // so this case gets a different answer.
         if (beneath.isEmpty()) return QStringLiteral("nichts unter dem Pfeil");
         return (cut.isEmpty() ? QStringLiteral("keine angeschnitten") : cut.join(QStringLiteral(", "))) +
                (over == bare ? QStringLiteral(", Pfeil deckend") : QStringLiteral(", Pfeil durchscheinend"));
       },
       QStringLiteral("keine angeschnitten, Pfeil deckend")},
      {"in sketch mode at 1280 px each step along the ribbon shows its buttons and group captions whole",
       [](app::MainWindow& window) {
         window.buildExample(QStringLiteral("bracket"));
         window.startSketch(model::datumRef(model::OriginXY));
         QTest::qWait(50);
         grabWidgetImage(&window).save(screenshotPath(QStringLiteral("ribbon-sketch-1280x720.png")));
         // The unscrolled ribbon is the first position to check; the loop then adds one reading
         // per step to the right.
         QStringList cut = cutRibbonItems(window);
         for (int step = 0; step < 20; ++step) {
           QToolButton* arrow = forwardArrow(window);
           // No forward arrow left means the end of the ribbon. The limit of 20 steps guards
           // against an arrow that stays for good.
           if (!arrow) break;
           QTest::mouseClick(arrow, Qt::LeftButton);
           QTest::qWait(20);
           cut << cutRibbonItems(window);
         }
         window.finishSketch(false);
         // An item can be cut at several positions, and naming it once is enough.
         cut.removeDuplicates();
         return cut.isEmpty() ? QStringLiteral("alles ganz") : cut.join(QStringLiteral(", "));
       },
       QStringLiteral("alles ganz")},
      {"\"Muster\" in the command search names each hit with its ribbon group",
       [](app::MainWindow& window) {
         // Opens the search through its command, as its shortcut would; the popup is then found as
         // a child of the window.
         window.context().commands().action(QStringLiteral("cmd_search"))->trigger();
         auto* search = window.findChild<app::CommandSearch*>();
         if (!search) return QStringLiteral("keine Suche");
         QTest::keyClicks(search->searchField, QStringLiteral("Muster"));
         QStringList shown;
         // Takes the hits in list order, so the expected text fixes the ranking as well as the
         // group behind each name.
         for (int i = 0; i < search->resultList->count(); ++i) shown << search->resultList->item(i)->text();
         // Closes the search without running the hit that is currently chosen.
         QTest::keyClick(search->searchField, Qt::Key_Escape);
         return shown.join(QStringLiteral(", "));
       },
       QStringLiteral("Muster — Ändern, Muster entlang Pfad — Muster, Kreis — Muster, Rechteck — Muster")},
      {"with a drawing tool, a click on the view cube turns the view and starts nothing",
       [](app::MainWindow& window) -> QString {
         window.buildExample(QStringLiteral("bracket"));
         window.startSketch(model::datumRef(model::OriginXY));
         app::SketchEditor* editor = window.context().sketchEditor();
         if (!editor) return QStringLiteral("keine Skizze");
         // With the circle tool active, a click in the view would set the circle's centre, which
         // makes it a fair test of who gets the click.
         window.context().commands().action(QStringLiteral("sk_circle"))->trigger();
         app::Viewer& viewer = *window.context().viewer();
         // A sketch on XY turns the view onto its plane, so it would already look from above.
         // Turned away first, the view can be "von oben" only through the click on the cube.
         viewer.setStandardView(V3d_XposYnegZpos, false);
         flush(viewer);
         // The cube's top face, above its centre.
         clickAt(viewer, QPoint(viewer.width() - 90, 66));
         // Looking down −Z means seen from above. Separately, a circle that had been begun would
         // have left its centre among the editor's click points.
         const QString shown =
             QString(cameraAnimationEnded(viewer) && viewDirection(viewer).IsEqual(-gp::DZ(), 1e-6)
                         ? QStringLiteral("von oben")
                         : QStringLiteral("nicht gedreht")) +
             (editor->clickPoints().empty() ? QStringLiteral(", kein Kreis")
                                            : QStringLiteral(", Kreis begonnen"));
         window.finishSketch(false);
         return shown;
       },
       QStringLiteral("von oben, kein Kreis")},
      {"the sketch bar's ways out stay where they were whatever the hint says",
       [](app::MainWindow& window) -> QString {
         window.buildExample(QStringLiteral("bracket"));
         window.startSketch(model::datumRef(model::OriginXY));
         if (!window.context().sketchEditor()) return QStringLiteral("keine Skizze");
         QTest::qWait(20);
         // Hints of every length: the selection's long one, a circle's short
         // one, the projection's long one.
         const QString first = waysOutSpots(window);
         QStringList moved;
         // The list ends with the selection tool again, so the way back to the long hint is
         // checked as well as the way from it.
         for (const char* tool : {"sk_circle", "sk_line", "sk_project", "sk_dimension", "sk_select"}) {
           window.context().commands().action(QString::fromLatin1(tool))->trigger();
           QTest::qWait(20);
           // Names the tool together with the new places, so a failure tells which hint pushed the
           // buttons and where to.
           if (waysOutSpots(window) != first)
             moved << QString::fromLatin1(tool) + QStringLiteral(": ") + waysOutSpots(window);
         }
         grabWidgetImage(&window).save(screenshotPath(QStringLiteral("sketch-bar-ways-out-1280x720.png")));
         window.finishSketch(false);
         return moved.isEmpty() ? QStringLiteral("bleiben stehen") : moved.join(QStringLiteral("; "));
       },
       QStringLiteral("bleiben stehen")},
      // ---- end of the sketch rows ----
      {"the mate panel opened over the model moves the view beside it",
       [](app::MainWindow& window) {
         // The pair fills the view at this point, so a panel over the view has to cover part of it
         // unless the view gives way.
         lagerbockPair(window);
         window.startMate(QStringLiteral("planar"));
         QWidget* panel = window.matePanel();
         if (!panel || !panel->isVisible()) return QStringLiteral("kein Panel");
         const QString shown =
             framing(*window.context().viewer(), besidePanel(*window.context().viewer(), *panel));
         // The view was measured above, while the panel was still open; closing it may move the
         // model back.
         QTest::keyClick(panel, Qt::Key_Escape);
         return shown;
       },
       QStringLiteral("ganz im freien Teil")},
      {"\"Alles zeigen\" with the mate panel open frames beside it",
       [](app::MainWindow& window) {
         lagerbockPair(window);
         window.startMate(QStringLiteral("planar"));
         QWidget* panel = window.matePanel();
         if (!panel || !panel->isVisible()) return QStringLiteral("kein Panel");
         app::Viewer& viewer = *window.context().viewer();
         // Waits for the move that opening the panel caused. Were it still running, the later pan
         // and fit would mix with it.
         cameraAnimationEnded(viewer);
         // On a busy machine the panel is laid out a while after it shows:
         // the fit is asked for beside the panel as it finally stands.
         QRect laidOut = panel->geometry();
         // Compares the panel's place every 50 ms until it stays the same, for 2 seconds at the
         // longest.
         for (int i = 0; i < 40; ++i) {
           QTest::qWait(50);
           if (panel->geometry() == laidOut) break;
           laidOut = panel->geometry();
         }
         // "F" is the window's shortcut: it reaches the command only in the
         // active window, which a busy X server may make active late.
         window.activateWindow();
         if (!QTest::qWaitForWindowActive(&window)) return QStringLiteral("Fenster nicht aktiv");
         // Pushes the model to the left, under the panel. Otherwise it would already stand beside
         // the panel, and "F" could do nothing and still pass.
         viewer.panBy(-300, 0);
         QTest::keyClick(&viewer, Qt::Key_F);
         const QString shown = framing(viewer, besidePanel(viewer, *panel));
         grabWidgetImage(&window).save(screenshotPath(QStringLiteral("mate-panel-fit-1280x720.png")));
         QTest::keyClick(panel, Qt::Key_Escape);
         return shown;
       },
       QStringLiteral("ganz im freien Teil")},
      // Side panels, results and dialogs beside the model.
      {"every side panel opened over the model moves it, with the feature's preview, beside itself",
       [](app::MainWindow& window) -> QString {
         window.buildExample(QStringLiteral("bracket"));
         app::Viewer& viewer = *window.context().viewer();
         const model::Document& document = window.context().document()->document();
         // Gives the first feature of a type, or null. The two uses below count on the bracket
         // having at least one extrusion and one hole.
         const auto firstOf = [&document](const char* type) {
           for (const auto& feature : document.features)
             if (feature->type == QLatin1String(type)) return feature.get();
           return static_cast<model::Feature*>(nullptr);
         };
         const QJsonValue profile = firstOf("extrude")->params.value(QStringLiteral("profile"));
         const int hole = firstOf("hole")->id;
         // Keeps how a panel is opened next to the name used in the answer, so that one loop can
         // put all five through the same steps.
         const struct {
           const char* name;
           std::function<QWidget*()> open;
         } panels[] = {
             // Four times the bracket's height: the preview reaches out of the view.
             {"Extrusion",
              [&]() -> QWidget* {
                // Passes the profile of the existing extrusion, so the preview appears at once
                // without a pick in the view.
                window.createFeature(QStringLiteral("extrude"),
                                     {{"profile", profile}, {"distance", "250 mm"}, {"op", "join"}});
                return window.context().commandPanel();
              }},
             {"Bohrung",
              [&]() -> QWidget* {
                // Opens the command panel on an existing feature, where the extrusion above starts
                // a new one; both ways have to move the model.
                window.editFeature(hole);
                return window.context().commandPanel();
              }},
             {"CAM", [&] { return window.openCamPanel(); }},
             {"Simulation", [&] { return static_cast<QWidget*>(window.openSimulationPanel()); }},
             {"Analyse", [&] { return window.openAnalysisPanel(0); }},
         };
         QStringList shown;
         for (const auto& open : panels) {
           // Undoes what the panel before did to the camera, so each panel meets the same view.
           viewer.fitAll(false);
           // The model under the panel's spot, as a user panning left leaves it.
           viewer.panBy(-320, 0);
           // Checks the starting point of the round: a panel 360 px wide with a margin of 14 px
           // ends at x = 374, so a model that begins further right would not be covered and the
           // round would prove nothing.
           if (viewer.mapFromGlobal(app::modelOnScreen(viewer).topLeft()).x() > 14 + 360)
             return QStringLiteral("Modell nicht unter dem Panel");
           QWidget* panel = open.open();
           if (!panel || !panel->isVisible()) return QStringLiteral("kein Panel: ") + open.name;
           // Measured against the panel that is open now, since the panels may differ in width.
           shown << QString::fromUtf8(open.name) + QStringLiteral(": ") +
                        framing(viewer, besidePanel(viewer, *panel));
           grabWidgetImage(&window).save(screenshotPath(
               QStringLiteral("side-panel-%1-1280x720.png").arg(QString::fromUtf8(open.name)).toLower()));
           QTest::keyClick(&window, Qt::Key_Escape);
           QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
           if (panel->isVisible()) return QStringLiteral("bleibt offen: ") + open.name;
         }
         return shown.join(QStringLiteral(", "));
       },
       QStringLiteral("Extrusion: ganz im freien Teil, Bohrung: ganz im freien Teil, CAM: ganz im freien "
                      "Teil, Simulation: ganz im freien Teil, Analyse: ganz im freien Teil")},
      {"a side panel that moved the model beside it gives the room back as it closes, unless the view was "
       "zoomed meanwhile",
       [](app::MainWindow& window) -> QString {
         window.buildExample(QStringLiteral("bracket"));
         app::Viewer& viewer = *window.context().viewer();
         QJsonValue profile;
         for (const auto& feature : window.context().document()->document().features)
           if (feature->type == QLatin1String("extrude") && profile.isUndefined())
             profile = feature->params.value(QStringLiteral("profile"));
         const struct {
           const char* name;
           std::function<QWidget*()> open;
           bool zoom;
         } cases[] = {
             {"Simulation", [&] { return static_cast<QWidget*>(window.openSimulationPanel()); }, false},
             // Its preview reaches out of the view, which zooms out for it.
             {"Extrusion",
              [&]() -> QWidget* {
                window.createFeature(QStringLiteral("extrude"),
                                     {{"profile", profile}, {"distance", "250 mm"}, {"op", "join"}});
                return window.context().commandPanel();
              },
              false},
             {"CAM nach Zoomen", [&] { return window.openCamPanel(); }, true},
         };
         QStringList shown;
         for (const auto& c : cases) {
           viewer.fitAll(false);
           // Shifts the model to the left, where the panels open, so that opening one has to move
           // the view.
           viewer.panBy(-320, 0);
           // Taken after the pan: this shifted view, not the fitted one, is what closing the panel
           // has to bring back.
           const QJsonObject before = viewer.cameraToJson();
           QWidget* panel = c.open();
           if (!panel || !panel->isVisible()) return QStringLiteral("kein Panel: ") + c.name;
           if (!cameraAnimationEnded(viewer)) return QStringLiteral("Kamera steht nicht still");
           // If the view had not moved on opening, "wie vorher" at the end would be true without
           // anything having been given back.
           if (sameView(viewer.cameraToJson(), before)) return QStringLiteral("nicht verschoben: ") + c.name;
           // Stands for the user who zooms while the panel is open. From then on the view is the
           // user's own, and closing the panel must not overwrite it.
           if (c.zoom) viewer.zoomBy(1.25);
           // Taken after the zoom, so "bleibt" means the zoomed view and not the one the panel had
           // chosen.
           const QJsonObject moved = viewer.cameraToJson();
           QTest::keyClick(&window, Qt::Key_Escape);
           QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
           if (!cameraAnimationEnded(viewer)) return QStringLiteral("Kamera steht nicht still");
           const QJsonObject after = viewer.cameraToJson();
           // Asks for the old view first, then for the one that stood before closing. Any third
           // view counts as "anders", for example a fresh fit.
           shown << QString::fromUtf8(c.name) + QStringLiteral(": ") +
                        (sameView(after, before)  ? QStringLiteral("wie vorher")
                         : sameView(after, moved) ? QStringLiteral("bleibt")
                                                  : QStringLiteral("anders"));
         }
         window.context().toast()->hide();
         return shown.join(QStringLiteral(", "));
       },
       QStringLiteral("Simulation: wie vorher, Extrusion: wie vorher, CAM nach Zoomen: bleibt")},
      {"\"Bahnen berechnen\" without an operation says why, in sight where the results appear",
       [](app::MainWindow& window) -> QString {
         app::CamPanelWidget* panel = camPanelOnBox(window);
         if (!panel) return QStringLiteral("kein CAM-Panel");
         QPushButton* compute = buttonNamed(*panel, QStringLiteral("Bahnen berechnen"));
         if (!compute) return QStringLiteral("kein Knopf");
         // Lets the panel finish its layout; a click in the middle of a button needs the button in
         // its final place.
         QTest::qWait(50);
         QTest::mouseClick(compute, Qt::LeftButton);
         QTest::qWait(50);
         const QLabel& message = *panel->messageLabel;
         // Places the message in the coordinates of the scroll area's viewport. Qt calls a label
         // visible even when it is scrolled out of sight, so its whole rectangle is checked too.
         const QRect place(message.mapTo(panel->scroll->viewport(), QPoint(0, 0)), message.size());
         const bool inSight = message.isVisible() && panel->scroll->viewport()->rect().contains(place);
         grabWidgetImage(&window).save(screenshotPath(QStringLiteral("cam-no-operation-1280x720.png")));
         Q_EMIT panel->closed();
         // The message is rich text; the conversion leaves the words a reader sees.
         return (inSight ? QStringLiteral("zu sehen: ") : QStringLiteral("verborgen: ")) +
                QTextDocumentFragment::fromHtml(message.text()).toPlainText();
       },
       QStringLiteral("zu sehen: Noch keine Operationen")},
      {"\"G-Code …\" says what it saved, and what it could not",
       [](app::MainWindow& window) -> QString {
         app::CamPanelWidget* panel = camPanelOnBox(window);
         if (!panel) return QStringLiteral("kein CAM-Panel");
         // With an operation in the list there is something to export, unlike in the row before.
         panel->addOperation(0, true);
         QPushButton* save = buttonNamed(*panel, QStringLiteral("G-Code …"));
         if (!save) return QStringLiteral("kein Knopf");
         const TempDir dir;
         QStringList shown;
         // The second name lies in a folder that was not created, so writing there has to fail and
         // the failure has to be told.
         for (const QString& name : {QStringLiteral("teil.ngc"), QStringLiteral("fehlt/teil.ngc")}) {
           // Answers the file dialog with the path instead of opening one. The lambda refers to
           // variables of this loop, so the override is taken back right after the click.
           app::platform::setFileDialogOverride(
               [&](const app::platform::FileDialogRequest&) { return QStringList{dir.file(name)}; });
           // Removes the toast of the round before, whose words could otherwise be read as this
           // round's answer.
           window.context().toast()->hide();
           QTest::mouseClick(save, Qt::LeftButton);
           app::platform::setFileDialogOverride({});
           // Keeps the part before the first ": ". What follows may name the path, which differs
           // from run to run.
           const QString said = window.context().toast()->isVisible()
                                    ? toastText(window).section(QStringLiteral(": "), 0, 0)
                                    : QStringLiteral("kein Wort");
           // A toast goes away by itself, so the panel has to hold the same words for a user who
           // looked elsewhere.
           const QString kept = QTextDocumentFragment::fromHtml(panel->messageLabel->text()).toPlainText();
           shown << said + (kept.contains(said) ? QStringLiteral(", auch im Panel") : QString());
         }
         grabWidgetImage(&window).save(screenshotPath(QStringLiteral("cam-gcode-saved-1280x720.png")));
         window.context().toast()->hide();
         Q_EMIT panel->closed();
         return shown.join(QStringLiteral("; "));
       },
       QStringLiteral("G-Code gespeichert, auch im Panel; G-Code nicht gespeichert, auch im Panel")},
      {"a panel's buttons stay where they were clicked when its results appear",
       [](app::MainWindow& window) -> QString {
         window.context().document()->newDocument();
         addBox(window, 0, 0, 40);
         // Where each button of the panel stands in the window, once the
         // panel's layout has settled: on a busy machine a freshly shown panel
         // is laid out a while after it opens, and that is no move.
         const auto spots = [&window](const QWidget& panel) {
           // Notes the visible buttons under their texts. A button that is hidden has no place a
           // user could have clicked.
           const auto now = [&] {
             std::map<QString, QPoint> at;
             for (const QPushButton* button : panel.findChildren<QPushButton*>())
               if (button->isVisible()) at[button->text()] = button->mapTo(&window, QPoint(0, 0));
             return at;
           };
           // Reads the places again every 50 ms until two readings agree, for 2 seconds at the
           // longest, and returns the last one. Used before and after the run, so both sides are
           // compared at rest.
           std::map<QString, QPoint> at = now();
           for (int i = 0; i < 40; ++i) {
             QTest::qWait(50);
             std::map<QString, QPoint> again = now();
             if (again == at) break;
             at = std::move(again);
           }
           return at;
         };
         const auto moved = [](const std::map<QString, QPoint>& before,
                               const std::map<QString, QPoint>& after) {
           QStringList names;
           // Compares the buttons present both times. One that appears or goes with the results is
           // not a move of those a user had under the pointer.
           for (const auto& [text, spot] : before)
             if (after.contains(text) && after.at(text) != spot) names << text;
           return names;
         };
         QStringList shown;
         {
           auto* panel = qobject_cast<app::CamPanelWidget*>(window.openCamPanel());
           if (!panel) return QStringLiteral("kein CAM-Panel");
           panel->addOperation(0, true);
           // Taken after the operation was added, because that changes the panel too and is not
           // the result this row is about.
           const auto before = spots(*panel);
           panel->computePaths();
           QTest::qWait(20);
           grabWidgetImage(&window).save(screenshotPath(QStringLiteral("cam-result-1280x720.png")));
           // An empty list after the colon is the good case, which is why the expected text has
           // nothing behind its three names.
           shown << QStringLiteral("CAM: ") + moved(before, spots(*panel)).join(QStringLiteral(", "));
           Q_EMIT panel->closed();
         }
         {
           app::SimulationPanelWidget* panel = heldBoxStudy(window);
           if (!panel) return QStringLiteral("kein Simulationspanel");
           // The load was added before this reading, so that the results are what changes the
           // panel from here on.
           const auto before = spots(*panel);
           panel->runStudy();
           // Without a result the panel would show nothing new, and buttons that stayed in place
           // would prove nothing.
           if (!runEnds(*panel) || !panel->lastResult()) return QStringLiteral("kein Ergebnis");
           QTest::qWait(20);
           shown << QStringLiteral("Simulation: ") + moved(before, spots(*panel)).join(QStringLiteral(", "));
           Q_EMIT panel->closed();
         }
         {
           auto* panel = qobject_cast<app::AnalysisPanelWidget*>(window.openAnalysisPanel(4));
           if (!panel) return QStringLiteral("kein Analysepanel");
           const auto before = spots(*panel);
           panel->evaluate();
           // The evaluation may finish after evaluate() has returned, so the row waits for the
           // label's text, for up to 4 seconds.
           if (!QTest::qWaitFor([panel] { return !panel->resultLabel->text().isEmpty(); }, 4000))
             return QStringLiteral("kein Ergebnis");
           QTest::qWait(20);
           shown << QStringLiteral("Analyse: ") + moved(before, spots(*panel)).join(QStringLiteral(", "));
           Q_EMIT panel->closed();
         }
         window.context().toast()->hide();
         return shown.join(QStringLiteral("; "));
       },
       QStringLiteral("CAM: ; Simulation: ; Analyse: ")},
      {"a wrong value in the Quader panel greys out OK and shows its red line in line with the field",
       [](app::MainWindow& window) -> QString {
         window.context().document()->newDocument();
         window.createFeature(QStringLiteral("box"), {});
         QWidget* panel = window.context().commandPanel();
         if (!panel) return QStringLiteral("kein Panel");
         QTest::qWait(20);
         // Takes the first visible value field. The panel may keep hidden ones, and keys typed
         // there would not show what a user sees.
         QLineEdit* edit = nullptr;
         for (QLineEdit* field : panel->findChildren<QLineEdit*>(QStringLiteral("ValueEdit")))
           if (!edit && field->isVisible()) edit = field;
         if (!edit) return QStringLiteral("kein Feld");
         // Selects the old value, so that "abc" replaces it and does not end up behind a number.
         edit->selectAll();
         QTest::keyClicks(edit, QStringLiteral("abc"));
         QTest::qWait(50);
         QStringList shown;
         // The state of OK comes first in the answer, before the red lines, as the expected text
         // has it.
         for (QPushButton* button : panel->findChildren<QPushButton*>())
           if (button->text() == QStringLiteral("OK"))
             shown << (button->isEnabled() ? QStringLiteral("OK klickbar") : QStringLiteral("OK gesperrt"));
         // Where the red lines' text begins, against the form's left edge,
         // where the fields' labels begin.
         int form = -1;
         // If the label "Länge" is not found, the value stays −1 and the lines below are all
         // reported as "am Rand", so the row fails instead of passing on a missing measure.
         for (QLabel* label : panel->findChildren<QLabel*>())
           if (label->isVisible() && label->text() == QStringLiteral("Länge"))
             form = label->mapTo(panel, QPoint(0, 0)).x();
         // Measures where the line's content begins, inside its margins: a label that starts at
         // the panel's edge but is indented within still counts as in line.
         const auto inLine = [panel, form](const QLabel& line) {
           const int left = line.mapTo(panel, line.contentsRect().topLeft()).x();
           return form >= 0 && left >= form ? QStringLiteral("eingerückt") : QStringLiteral("am Rand");
         };
         // Looks for two kinds of message, the line at the field and the general hint. Both have
         // to be shown, since the expected text names each of them.
         for (QLabel* line : panel->findChildren<QLabel*>()) {
           if (!line->isVisible()) continue;
           if (line->objectName() == QStringLiteral("FieldMessage"))
             shown << QStringLiteral("Feldzeile: ") + inLine(*line);
           else if (line->text().startsWith(QStringLiteral("Ungültige Eingabe")))
             shown << QStringLiteral("Hinweis: ") + inLine(*line);
         }
         grabWidgetImage(&window).save(screenshotPath(QStringLiteral("box-panel-error-1280x720.png")));
         QTest::keyClick(&window, Qt::Key_Escape);
         return shown.join(QStringLiteral(", "));
       },
       QStringLiteral("OK gesperrt, Feldzeile: eingerückt, Hinweis: eingerückt")},
      {"one click on a study command makes one study of its type, also where the document has none",
       [](app::MainWindow& window) -> QString {
         QStringList shown;
         for (const char* command : {"sim_new_static", "sim_new_modal"}) {
           // A document without any study is the case that could go wrong: opening the panel may
           // add a first study, and the command must not add a second one to it.
           window.context().document()->newDocument();
           addBox(window, 0, 0, 40);
           window.context().commands().action(QString::fromLatin1(command))->trigger();
           shown << studyNames(window);
         }
         // With the panel open, the next click adds the next study.
         window.context().commands().action(QStringLiteral("sim_new_static"))->trigger();
         // Goes on with the document of the last round, which holds one modal study. The new one
         // is called "Statik 2" because the number counts the studies, not those of one type.
         shown << studyNames(window);
         // Asking for the panel again is used here to get hold of the open one and close it.
         if (app::SimulationPanel* panel = window.openSimulationPanel()) Q_EMIT panel->closed();
         window.context().toast()->hide();
         return shown.join(QStringLiteral("; "));
       },
       QStringLiteral("Statik 1; Eigenfrequenzen 1; Eigenfrequenzen 1 + Statik 2")},
      {"the hint to pick faces first keeps clear of the view cube, beside the simulation panel and without "
       "it",
       [](app::MainWindow& window) -> QString {
         app::SimulationPanelWidget* panel = heldBoxStudy(window);
         if (!panel) return QStringLiteral("kein Panel");
         app::Viewer& viewer = *window.context().viewer();
         // The cube's area is given in the view's coordinates; toast and cube are both brought
         // into the window's, so that they can be compared.
         const QRect cube(viewer.mapTo(&window, viewer.viewCubeArea().topLeft()),
                          viewer.viewCubeArea().size());
         // Reads the toast's place when it is called, so the same check serves for both
         // situations.
         const auto where = [&window, &cube]() -> QString {
           const QWidget* toast = window.context().toast();
           if (!toast->isVisible()) return QStringLiteral("kein Hinweis");
           return QRect(toast->mapTo(&window, QPoint(0, 0)), toast->size()).intersects(cube)
                      ? QStringLiteral("über dem Würfel")
                      : QStringLiteral("frei");
         };
         QStringList shown;
         // With no face chosen, the command cannot add a support and has to show its hint.
         window.context().scene()->clearSelection();
         window.context().commands().action(QStringLiteral("sim_fixed"))->trigger();
         QTest::qWait(20);
         // Keeps the words, so the second part can show a toast of the same length without the
         // command, which might open the panel again.
         const QString hint = toastText(window);
         shown << QStringLiteral("mit Panel: ") + where();
         grabWidgetImage(&window).save(screenshotPath(QStringLiteral("pick-faces-hint-1280x720.png")));
         Q_EMIT panel->closed();
         // Carries out the pending deletion, so that the second toast is placed in a window that
         // no longer has the panel.
         QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         window.showToast(hint, true);
         QTest::qWait(20);
         shown << QStringLiteral("ohne: ") + where();
         window.context().toast()->hide();
         return shown.join(QStringLiteral(", "));
       },
       QStringLiteral("mit Panel: frei, ohne: frei")},
      {"the origin planes' names lie under the model, as the planes do",
       [](app::MainWindow& window) -> QString {
         window.context().document()->newDocument();
         // A plate over the corner of the plane XY, where its name stands.
         addPrimitive(
             window, QStringLiteral("box"),
             {{"x", mm(30)}, {"y", mm(30)}, {"length", mm(460)}, {"width", mm(460)}, {"height", mm(20)}});
         app::Scene& scene = *window.context().scene();
         app::Viewer& viewer = *window.context().viewer();
         // Seen straight from above, the plate covers the name completely if the name lies under
         // it.
         viewer.setStandardView(V3d_Zpos, false);
         viewer.fitAll(false);
         // The name's anchor at 0.98 and 0.92 of the origin squares' half
         // side; the text runs left of it.
         const double half =
             std::max(30.0, 0.35 * window.context().document()->document().finalState.modelSize());
         // The half side is at least 30 mm; the factor 0.35 takes over once the model measures
         // more than about 86 mm. The anchor is projected after the fit, since its pixel depends
         // on the camera.
         const QPoint anchor = viewer.projectToWidget(gp_Pnt(0.98 * half, 0.92 * half, 0));
         // Reaches 50 px to the left of the anchor and 14 px above it, about 6 px to the right and
         // 14 px below: room for the text, but little else.
         const QRect around(anchor - QPoint(50, 14), QSize(56, 28));
         const bool shownBefore = scene.originVisible;
         // Both pictures are taken from the same camera, with the origin's visibility as the one
         // difference. Scene and view are flushed first, so the change is really drawn when the
         // picture is taken.
         const auto picture = [&](bool origin) {
           scene.setOriginVisible(origin);
           scene.flush();
           flush(viewer);
           return viewer.grabImage().copy(around);
         };
         const QImage without = picture(false);
         const QImage with = picture(true);
         grabWidgetImage(&window).save(
             screenshotPath(QStringLiteral("origin-names-under-model-1280x720.png")));
         // Gives the scene back the setting it had before the two pictures.
         scene.setOriginVisible(shownBefore);
         scene.flush();
         // Two empty pictures would be equal and read as a success.
         if (with.isNull()) return QStringLiteral("kein Bild");
         return with == without ? QStringLiteral("unter dem Modell") : QStringLiteral("über dem Modell");
       },
       QStringLiteral("unter dem Modell")},
      {"the stress legend keeps clear of the view cube, also in a larger window",
       [](app::MainWindow& window) -> QString {
         app::SimulationPanelWidget* panel = heldBoxStudy(window);
         if (!panel) return QStringLiteral("kein Panel");
         panel->runStudy();
         // The legend belongs to a result, so the row cannot measure anything until the run has
         // ended with one.
         if (!runEnds(*panel) || !panel->lastResult()) return QStringLiteral("kein Ergebnis");
         app::Viewer& viewer = *window.context().viewer();
         QStringList shown;
         // The second size catches a legend that was placed once for the small window and does not
         // follow when the view grows.
         for (const QSize size : {QSize(1280, 720), QSize(1600, 1000)}) {
           window.resize(size);
           QTest::qWait(50);
           // Looked up again after each resize, so the row also holds if the legend was built
           // anew.
           const QWidget* legend = window.findChild<app::SimLegend*>();
           if (!legend || !legend->isVisible()) return QStringLiteral("keine Legende");
           const QRect cube(viewer.mapTo(&window, viewer.viewCubeArea().topLeft()),
                            viewer.viewCubeArea().size());
           const QRect place(legend->mapTo(&window, QPoint(0, 0)), legend->size());
           const QRect view(viewer.mapTo(&window, QPoint(0, 0)), viewer.size());
           // Lying over the cube is reported first. Only a legend clear of it is asked whether it
           // still lies whole inside the view, so moving it out of sight is no way to pass.
           shown << QStringLiteral("%1: %2")
                        .arg(size.height())
                        .arg(place.intersects(cube)  ? QStringLiteral("über dem Würfel")
                             : !view.contains(place) ? QStringLiteral("aus der Ansicht")
                                                     : QStringLiteral("frei"));
           grabWidgetImage(&window).save(screenshotPath(
               QStringLiteral("stress-legend-%1x%2.png").arg(size.width()).arg(size.height())));
         }
         // Back to the size the test started with, before the panel is closed.
         window.resize(1280, 720);
         QTest::qWait(50);
         window.context().toast()->hide();
         Q_EMIT panel->closed();
         return shown.join(QStringLiteral(", "));
       },
       QStringLiteral("720: frei, 1000: frei")},
      {"a new, opened or example document closes the side panels of the one before",
       [](app::MainWindow& window) -> QString {
         // Saved, so that replacing it asks nothing.
         const TempDir dir;
         const QString path = dir.file(QStringLiteral("lagerbock.tvk"));
         QStringList left;
         // Pairs each panel with one way of replacing the document, so the three panels and the
         // three ways are covered in three rounds.
         const struct {
           const char* name;
           std::function<QWidget*()> open;
           std::function<void()> replace;
         } cases[] = {
             {"Simulation nach Neu", [&] { return static_cast<QWidget*>(window.openSimulationPanel()); },
              [&] { window.context().document()->newDocument(); }},
             {"CAM nach Beispiel", [&] { return window.openCamPanel(); },
              [&] { window.buildExample(QStringLiteral("flange")); }},
             {"Analyse nach Öffnen", [&] { return window.openAnalysisPanel(0); },
              [&] { window.context().document()->openFile(path); }},
         };
         for (const auto& c : cases) {
           window.buildExample(QStringLiteral("bracket"));
           // A QPointer turns null when its widget is deleted, so it can be asked after the panel
           // is gone.
           QPointer<QWidget> panel = c.open();
           if (!panel) return QStringLiteral("kein Panel: ") + c.name;

           // After the panel, which may add its first study.
           window.context().document()->saveFile(path);
           c.replace();
           QTest::qWait(20);
           // Closing may only schedule the deletion. Without this line the pointer could still be
           // set although the panel was closed.
           QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
           // A pointer still set means that the panel outlived its document; its name goes into
           // the answer.
           if (panel) left << QString::fromUtf8(c.name);
         }
         window.context().toast()->hide();
         return left.isEmpty() ? QStringLiteral("alle geschlossen")
                               : QStringLiteral("offen: ") + left.join(QStringLiteral(", "));
       },
       QStringLiteral("alle geschlossen")},
      {"the macro, release and parameter dialogs and the save prompt leave the model in sight where the "
       "screen has no room beside the window",
       [](app::MainWindow& window) -> QString {
         lagerbockPair(window);
         // Too little room at either side for either dialog.
         const QRect screen = window.screen()->availableGeometry();
         // Remembered so that the window can be put back at the end.
         const QPoint home = window.pos();
         // Centred, the window leaves half of the remaining width on either side: 320 px with a
         // screen 1920 px wide and a window of 1280.
         window.move(screen.center().x() - window.width() / 2, screen.top());
         QTest::qWait(50);
         app::Viewer& viewer = *window.context().viewer();
         // Both rectangles are in screen coordinates. The camera has to rest first, because the
         // view makes room for the dialog by moving the model.
         const auto onModel = [&viewer](const QWidget& dialog) -> QString {
           if (!cameraAnimationEnded(viewer)) return QStringLiteral("Kamera steht nicht still");
           return dialog.frameGeometry().intersects(app::modelOnScreen(viewer))
                      ? QStringLiteral("über dem Modell")
                      : QStringLiteral("Modell frei");
         };
         QStringList shown;
         window.context().commands().action(QStringLiteral("macro"))->trigger();
         // The macro editor does not hold the program while it is open, so trigger() returns and
         // the dialog can be looked up afterwards. The other dialogs of this row are modal and are
         // measured from inside their answer.
         auto* editor = window.findChild<app::MacroDialog*>();
         if (!editor) return QStringLiteral("kein Makro-Editor");
         shown << QStringLiteral("Makros: ") + onModel(*editor);
         editor->close();
         QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         // Brings the model back to the middle of the view, so the next dialog has to make room
         // itself and gains nothing from the one before.
         viewer.fitAll(false);
         answerNextDialog([&](QDialog* dialog) {
           shown << QStringLiteral("Freigabe: ") + onModel(*dialog);
           QTest::keyClick(dialog, Qt::Key_Escape);
         });
         window.context().commands().action(QStringLiteral("approval"))->trigger();
         // The parameters change the model, and the save prompt asks about it.
         if (!window.context().document()->modified()) return QStringLiteral("nichts zu speichern");
         // Closed, they give the room back.
         for (const auto& [name, command] : {std::pair{"Parameter", "parameters"}, {"Speichern?", "new"}}) {
           viewer.fitAll(false);
           // The view before the dialog opens. The macro and release dialogs are checked only
           // while open, these two also for what they leave behind.
           const QJsonObject before = viewer.cameraToJson();
           answerNextDialog([&shown, &onModel, name](QDialog* dialog) {
             shown << QString::fromUtf8(name) + QStringLiteral(": ") + onModel(*dialog);
             QTest::keyClick(dialog, Qt::Key_Escape);
           });
           // Returns after the dialog was left with Escape, so the lines below see the view
           // without it. For "new" the Escape also refuses the change, and the document stays.
           window.context().commands().action(QString::fromLatin1(command))->trigger();
           if (!cameraAnimationEnded(viewer)) return QStringLiteral("Kamera steht nicht still");
           shown << (sameView(viewer.cameraToJson(), before) ? QStringLiteral("danach wie vorher")
                                                             : QStringLiteral("danach verschoben"));
         }
         window.move(home);
         QTest::qWait(50);
         return shown.join(QStringLiteral(", "));
       },
       QStringLiteral("Makros: Modell frei, Freigabe: Modell frei, Parameter: Modell frei, danach wie "
                      "vorher, Speichern?: Modell frei, danach wie vorher")},
      {"a model the macro makes while its dialog lies over the view shows beside it, and \"F\" fits it there",
       [](app::MainWindow& window) -> QString {
         window.context().document()->newDocument();
         // Too little room at either side of the window for the dialog.
         const QRect screen = window.screen()->availableGeometry();
         const QPoint home = window.pos();
         window.move(screen.center().x() - window.width() / 2, screen.top());
         QTest::qWait(50);
         window.context().commands().action(QStringLiteral("macro"))->trigger();
         auto* dialog = window.findChild<app::MacroDialog*>();
         if (!dialog) return QStringLiteral("kein Makro-Editor");
         app::Viewer& viewer = *window.context().viewer();
         // Worked out before the macro runs, from the dialog's place over the view; both checks
         // below use the same free part.
         const QRect free = besideWindow(viewer, *dialog);
         QPlainTextEdit* text = nullptr;
         // The dialog may hold more than one text area. The script goes into the one that can be
         // edited, a read-only one would be for output.
         for (QPlainTextEdit* edit : dialog->findChildren<QPlainTextEdit*>())
           if (!edit->isReadOnly()) text = edit;
         QPushButton* run = buttonNamed(*dialog, QStringLiteral("Ausführen"));
         if (!text || !run) return QStringLiteral("kein Editor oder Knopf");
         // Sets the cube's edge to 120 mm through a parameter. The document was empty, so the
         // camera has no earlier model it could have been fitted to.
         text->setPlainText(QStringLiteral("parameter B = 120 mm\nfeature Quader Länge=B Breite=B Höhe=B\n"));
         QTest::mouseClick(run, Qt::LeftButton);
         // Brings the new body into the view before its framing is judged.
         window.context().scene()->flush();
         QStringList shown;
         // If the dialog did not cover the view at all, the free part would be the whole view and
         // any fit would pass. The extra words make the row fail in that case.
         if (free == viewer.rect()) shown << QStringLiteral("Dialog neben der Ansicht");
         shown << QStringLiteral("Lauf: ") + framing(viewer, free);
         // "F" is the window's shortcut: it works in the active window.
         window.activateWindow();
         if (!QTest::qWaitForWindowActive(&window)) return QStringLiteral("Fenster nicht aktiv");
         // Moves the cube away from where the run had framed it, so that the fit by "F" has to
         // bring it back.
         viewer.panBy(300, 0);
         QTest::keyClick(&viewer, Qt::Key_F);
         shown << QStringLiteral("F: ") + framing(viewer, free);
         grabWidgetImage(&window).save(screenshotPath(QStringLiteral("macro-model-beside-1280x720.png")));
         dialog->close();
         window.move(home);
         QTest::qWait(50);
         return shown.join(QStringLiteral(", "));
       },
       QStringLiteral("Lauf: ganz im freien Teil, F: ganz im freien Teil")},
      {"four hole walls picked with Strg in the CAM panel are drilled as four, and a pick that drills "
       "nothing "
       "is named",
       [](app::MainWindow& window) -> QString {
         window.context().document()->newDocument();
         // A plate of 60 × 40 × 12 mm with four holes of 9 mm, given by their centres. The holes
         // come with an imported body, so there are no hole features to read them from.
         const int plate = addImportedBody(
             window, drilledPlate(60, 40, 12, {{12, 12, 9}, {48, 12, 9}, {12, 28, 9}, {48, 28, 9}}),
             QStringLiteral("Platte"));
         app::CamPanelWidget* panel = camPanel(window);
         if (!panel || !plate) return QStringLiteral("kein CAM-Panel");
         app::Viewer& viewer = *window.context().viewer();
         viewer.setStandardView(V3d_XposYnegZpos, false);
         viewer.fitAll(false);
         window.context().scene()->flush();
         flush(viewer);
         // Each hole's wall where the eye looks into it, 3 mm under the top;
         // then the top face beside the holes.
         const gp_Dir look = viewDirection(viewer);
         // The horizontal part of the line of sight, as long as the hole's radius, leads from the
         // axis to the wall facing the eye. Looking along (−1, 1, −1) it is about (−3.18, 3.18),
         // so the hole at (12, 12) is clicked at (8.82, 15.18). Over the 9 mm of the opening the
         // sight falls by about 6.4 mm, so the wall 3 mm under the top is in view.
         const gp_Vec into = gp_Vec(look.X(), look.Y(), 0).Normalized() * 4.5;
         std::vector<gp_Pnt> spots;
         for (const auto& [x, y] : {std::pair{12.0, 12.0}, {48.0, 12.0}, {12.0, 28.0}, {48.0, 28.0}})
           spots.push_back(gp_Pnt(x, y, 9).Translated(into));
         // The fifth pick is no hole. It gives the command something it cannot drill and has to
         // name.
         spots.push_back(gp_Pnt(30, 20, 12));
         // The first click starts a new selection; the others hold Strg, without which each would
         // replace the pick before.
         for (std::size_t i = 0; i < spots.size(); ++i)
           clickAt(viewer, viewer.projectToWidget(spots[i]), i == 0 ? Qt::NoModifier : Qt::ControlModifier);
         QStringList shown;
         shown << QString::number(window.context().scene()->selection().size()) + QStringLiteral(" gewählt");
         QAction* drill = nullptr;
         // Goes through the menu of the "Hinzufügen" button, the way a user reaches the entry, and
         // triggers it without opening the menu.
         for (QToolButton* button : panel->findChildren<QToolButton*>())
           if (button->text() == QStringLiteral("Hinzufügen") && button->menu())
             for (QAction* entry : button->menu()->actions())
               if (entry->text() == QStringLiteral("Bohren (Bohrungen wählen)")) drill = entry;
         if (!drill) return QStringLiteral("kein Eintrag Bohren");
         // A toast left from earlier would be read as the answer to the drilling command.
         window.context().toast()->hide();
         drill->trigger();
         const QListWidget& list = *panel->operationList;
         // The new operation stands last in the list. Its line counts the five picked elements,
         // while the toast tells that four of them are drilled.
         shown << (list.count() > 0 ? list.item(list.count() - 1)->text()
                                    : QStringLiteral("keine Operation"));
         shown << (window.context().toast()->isVisible() ? toastText(window)
                                                         : QStringLiteral("kein Hinweis"));
         grabWidgetImage(&window).save(screenshotPath(QStringLiteral("cam-drill-picks-1280x720.png")));
         window.context().toast()->hide();
         Q_EMIT panel->closed();
         return shown.join(QStringLiteral(" | "));
       },
       QStringLiteral(
           "5 gewählt | Bohren · T1 Bohrer ⌀9 · 5 Fläche(n) | Bohren: 4 Bohrung(en) aus 5 gewählten "
           "Elementen – gebohrt werden nur senkrechte Zylinderflächen (Bohrungswände), keine Kanten "
           "oder anderen Flächen")},
      // End of the side panels' rows.
      {"the simulation panel's toast keeps off its heading and close button",
       [](app::MainWindow& window) {
         // Without a body the panel opens with a warning toast.
         window.context().document()->newDocument();
         app::SimulationPanel* panel = window.openSimulationPanel();
         if (!panel) return QStringLiteral("kein Panel");
         QTest::qWait(20);
         const QWidget* toast = window.context().toast();
         // geometry() is relative to the parent, so this comparison counts on toast and panel
         // having the same one.
         const QString shown = !toast->isVisible() ? QStringLiteral("kein Hinweis")
                               : toast->geometry().intersects(panel->geometry())
                                   ? QStringLiteral("über dem Panel")
                                   : QStringLiteral("neben dem Panel");
         grabWidgetImage(&window).save(screenshotPath(QStringLiteral("simulation-toast-1280x720.png")));
         window.context().toast()->hide();
         Q_EMIT panel->closed();
         return shown;
       },
       QStringLiteral("neben dem Panel")},
      {"the explosion keeps the pulled-apart components in the view",
       [](app::MainWindow& window) {
         lagerbockPair(window);
         app::Viewer& viewer = *window.context().viewer();
         // The dialog is built but not opened: its slider moves the components without it being
         // shown.
         app::ExplodeDialog dialog(window.context().scene(), &window);
         // Pulls the components apart by changing the slider's value, which has the same effect as
         // dragging it.
         dialog.findChild<QSlider*>()->setValue(200);
         window.context().scene()->flush();
         // The empty rectangle says that no panel takes room, so the whole view counts.
         const QString shown = framing(viewer, QRect());
         // Puts the components together again before the dialog goes.
         dialog.findChild<QSlider*>()->setValue(0);
         window.context().scene()->flush();
         return shown;
       },
       QStringLiteral("ganz im freien Teil")},
      {"the move dialog keeps the component's name on one line",
       [](app::MainWindow& window) {
         lagerbockPair(window);
         // Built for the second component and not opened; the text of its hint is there from the
         // start.
         app::MoveComponentDialog dialog(window.context().document(), 2, &window);
         const auto* hint = dialog.findChild<QLabel*>(QStringLiteral("Hint"));
         // The expected piece includes the quotation marks and the full stop, so a possible break
         // next to them would show as well as one inside the name.
         return hint ? unbrokenPieceWith(hint->text(), QStringLiteral("lagerbock")) : QString();
       },
       QStringLiteral("„lagerbock:2“.")},
      {"\"Muster\" from the command search outside a sketch says where it works",
       [](app::MainWindow& window) {
         window.context().document()->newDocument();
         // The toast read at the end has to come from the command chosen in the search, so an
         // older one is removed first.
         window.context().toast()->hide();
         window.context().commands().action(QStringLiteral("cmd_search"))->trigger();
         auto* search = window.findChild<app::CommandSearch*>();
         if (!search) return QStringLiteral("keine Suche");
         QTest::keyClicks(search->searchField, QStringLiteral("Muster"));
         // The commands named "Muster…" come first, the feature patterns found
         // by their tool tips ("Kreis") below them.
         for (int i = 0; i < search->resultList->count() && search->resultList->currentItem() &&
                         !search->resultList->currentItem()->text().startsWith(QStringLiteral("Muster "));
              ++i)
           QTest::keyClick(search->searchField, Qt::Key_Down);
         // Takes the first word of the chosen entry, leaving out its group. It goes into the
         // answer, so a wrong choice shows up before the message is compared.
         const QString current =
             search->resultList->currentItem()
                 ? search->resultList->currentItem()->text().section(QLatin1Char(' '), 0, 0)
                 : QStringLiteral("keiner");
         // Return runs the chosen entry from the keyboard, which closes the search and leaves the
         // command to explain itself.
         QTest::keyClick(search->searchField, Qt::Key_Return);
         QTest::qWait(20);
         return QString(
             current + QStringLiteral(": ") +
             (window.context().toast()->isVisible() ? toastText(window) : QStringLiteral("nichts")));
       },
       QStringLiteral("Muster: „Muster“ wirkt nur in einer Skizze – erst eine Skizze beginnen (S) oder im "
                      "Browser bearbeiten")},
      {"a closed dialog gives the keys back to the window",
       [](app::MainWindow& window) {
         lagerbockPair(window);
         // Stands for a dialog of the program; the row after this does the same with a file
         // dialog.
         return keysAfterEscapeOf(window, QStringLiteral("asm_explode"));
       },
       QStringLiteral("Hauptfenster aktiv")},
      {"a closed file dialog gives the keys back to the window",
       [](app::MainWindow& window) {
         window.context().document()->newDocument();
         return keysAfterEscapeOf(window, QStringLiteral("open"));
       },
       QStringLiteral("Hauptfenster aktiv")},
      {"the macro editor opens off the model, so that the recorder's features stay in sight",
       [](app::MainWindow& window) {
         lagerbockPair(window);
         // The dialog is placed by where the model is on the screen, so the window has to be
         // settled before that is measured.
         QTest::qWait(50);
         // Noted before the editor opens, as opening it may move the view. Just the model's centre
         // is checked here; a stricter row above asks that the two do not overlap at all.
         const QPoint model = app::modelOnScreen(*window.context().viewer()).center();
         window.context().commands().action(QStringLiteral("macro"))->trigger();
         auto* editor = window.findChild<app::MacroDialog*>();
         if (!editor) return QStringLiteral("kein Makro-Editor");
         const QString where = editor->frameGeometry().contains(model) ? QStringLiteral("über dem Modell")
                                                                       : QStringLiteral("neben dem Modell");
         editor->close();
         return where;
       },
       QStringLiteral("neben dem Modell")},
      {"\"Verrundung\" in the command search runs the fillet, not an undo of one",
       [](app::MainWindow& window) {
         // The last step names a fillet, so the undo command's tool tip does too.
         window.context().document()->newDocument();
         // Adds a box under the label of a fillet. The label is all the undo command shows, so no
         // real fillet is needed.
         window.context().document()->apply(
             {app::Edit::Features, QStringLiteral("Verrundung1"),
              [](model::Document& document) { document.addFeature(QStringLiteral("box"), {}, -1); }});
         window.context().commands().action(QStringLiteral("cmd_search"))->trigger();
         auto* search = window.findChild<app::CommandSearch*>();
         if (!search) return QStringLiteral("keine Suche");
         QTest::keyClicks(search->searchField, QStringLiteral("Verrundung"));
         // The entry chosen after typing is the one Return would run, so the row reads that entry
         // and not just whether the fillet is in the list.
         const QString current = search->resultList->currentItem() ? search->resultList->currentItem()->text()
                                                                   : QStringLiteral("keiner");
         QTest::keyClick(search->searchField, Qt::Key_Escape);
         return current.section(QLatin1Char(' '), 0, 0);
       },
       QStringLiteral("Verrundung")},
      {"a long print-check result leaves the analysis panel's fields whole",
       [](app::MainWindow& window) {
         window.context().document()->newDocument();
         addBox(window, 0, 0, 30);
         // The same kind of analysis as in the row about the buttons; here its long text is what
         // presses on the fields above it.
         auto* panel = qobject_cast<app::AnalysisPanelWidget*>(window.openAnalysisPanel(4));
         if (!panel) return QStringLiteral("kein Panel");
         panel->evaluate();
         if (!QTest::qWaitFor([panel] { return !panel->resultLabel->text().isEmpty(); }, 4000))
           return QStringLiteral("kein Ergebnis");
         // A field counts as squeezed when it is lower than the height it asks for, the point from
         // which its text is cut. The names returned are the fields' current choices.
         const auto squeezedFields = [panel] {
           QStringList names;
           for (const QComboBox* box : panel->findChildren<QComboBox*>())
             if (box->isVisible() && box->height() < box->sizeHint().height()) names << box->currentText();
           return names;
         };
         // Under load the panel's layout may settle a little after the text;
         // what it shows after the wait is measured below either way.
         (void)QTest::qWaitFor([&squeezedFields] { return squeezedFields().isEmpty(); }, 1000);
         // Read once more and kept, so that the picture, the answer and the panel's closing do not
         // depend on a later layout.
         const QStringList squeezed = squeezedFields();
         grabWidgetImage(&window).save(screenshotPath(QStringLiteral("analysis-print-1280x720.png")));
         Q_EMIT panel->closed();
         return squeezed.isEmpty() ? QStringLiteral("alle Felder ganz")
                                   : QStringLiteral("gequetscht: ") + squeezed.join(QStringLiteral(", "));
       },
       QStringLiteral("alle Felder ganz")},
      {"a support asked for over a shown result brings the model back to click",
       [](app::MainWindow& window) {
         app::SimulationPanelWidget* panel = heldBoxStudy(window);
         if (!panel) return QStringLiteral("kein Panel");
         panel->runStudy();
         // Without a shown result there would be nothing in front of the model, and the row would
         // pass for the wrong reason.
         if (!runEnds(*panel) || !panel->lastResult()) return QStringLiteral("kein Ergebnis");
         // Nothing chosen means that the command has to ask for faces, which a user can click only
         // on the model itself.
         window.context().scene()->clearSelection();
         window.context().toast()->hide();
         window.context().commands().action(QStringLiteral("sim_fixed"))->trigger();
         // The result has to be gone right after the command. The toast is added, since giving
         // back the model without saying what to click would be half an answer.
         const QString shown = (panel->lastResult() ? QStringLiteral("Ergebnis verdeckt das Modell: ")
                                                    : QStringLiteral("Modell zum Anklicken: ")) +
                               toastText(window);
         window.context().toast()->hide();
         Q_EMIT panel->closed();
         return shown;
       },
       QStringLiteral(
           "Modell zum Anklicken: Zuerst Flächen des gewählten Körpers im Modell anklicken (Strg für "
           "mehrere)")},
      {"the comments and 3D annotation dialogs, which ask for picks, leave the model in sight",
       [](app::MainWindow& window) {
         lagerbockPair(window);
         QStringList shown;
         for (const char* command : {"comments", "pmi"}) {
           window.context().commands().action(QString::fromLatin1(command))->trigger();
           QDialog* dialog = nullptr;
           // Finds the dialog by its being visible. That works because the one before was closed
           // and deleted at the end of its round.
           for (QDialog* open : window.findChildren<QDialog*>())
             if (open->isVisible()) dialog = open;
           if (!dialog) return QStringLiteral("kein Dialog");
           // Measured after the dialog opened, so a model that the view moved aside counts as
           // free.
           const QRect model = app::modelOnScreen(*window.context().viewer());
           shown << dialog->windowTitle() + (dialog->frameGeometry().intersects(model)
                                                 ? QStringLiteral(": über dem Modell")
                                                 : QStringLiteral(": Modell frei"));
           if (std::string_view(command) == "pmi") {
             // The window and the dialog where they stand on the screen.
             const QRect both = window.frameGeometry().united(dialog->frameGeometry());
             QImage screen(both.size(), QImage::Format_RGB32);
             // The image starts with undefined content, and the area outside both windows is not
             // painted over.
             screen.fill(Qt::black);
             QPainter painter(&screen);
             painter.drawImage(window.mapToGlobal(QPoint(0, 0)) - both.topLeft(), grabWidgetImage(&window));
             painter.drawPixmap(dialog->mapToGlobal(QPoint(0, 0)) - both.topLeft(), dialog->grab());
             // Ends the painting before the image is saved, so that all of it has arrived there.
             painter.end();
             screen.save(screenshotPath(QStringLiteral("pmi-dialog-1280x720.png")));
           }
           dialog->close();
           QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         }
         return shown.join(QStringLiteral(", "));
       },
       QStringLiteral("Anmerkungen: Modell frei, 3D-Beschriftung (PMI): Modell frei")},
  };
  // Returned by reference: the list lives until the program ends, and the test keeps a reference
  // to one of its rows.
  return rows;
}

// The parameter is the row's index, not the row, so the cases stay cheap to copy and a row with
// its function does not have to be printable.
class LayoutAndSteps : public ::testing::TestWithParam<std::size_t> {};

// Runs one row in a fresh window of 1280 × 720 and compares the words it returns. The label goes
// into the trace, because the name of the case carries nothing but a number.
TEST_P(LayoutAndSteps, EachStepShowsWholeAndAnswers) {
  const Row& row = layoutRows()[GetParam()];
  SCOPED_TRACE(row.label);
  auto window = shownWindow();
  window->resize(1280, 720);
  // Lets the new size reach ribbon, view and panels before the step measures anything in them.
  QTest::qWait(50);
  const QString shown = row.step(*window);
  // A panel closed in the row is gone before the window goes.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Compared as standard strings, so that a failure prints both texts readably.
  EXPECT_EQ(shown.toStdString(), row.expected.toStdString());
}

// Takes the number of rows from the list, so a new row becomes a test by being added there. The
// cases are named by index, and a row put in the middle shifts the names of those after it.
INSTANTIATE_TEST_SUITE_P(Rows, LayoutAndSteps, ::testing::Range<std::size_t>(0, layoutRows().size()));

}  // namespace
}  // namespace tvk::test
