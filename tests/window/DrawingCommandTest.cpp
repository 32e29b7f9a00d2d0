// The drawing command of the main window on the X server: refused without
// bodies, otherwise the document's one drawing window, after a sketch being
// edited is finished; the window follows its document and ends with it; with
// pictures of the ribbon's view menu, of the wait for an exact projection and
// of the window after another model was opened.
#include "app/drawings/DrawingWindow.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/shell/Examples.h"
#include "app/shell/WindowContext.h"
#include "app/sketcher/SketchEditor.h"
#include "drawing/ProjectionDetail.h"
#include "drawing/ProjectionJob.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"
#include "tests/support/HangGuard.h"
#include "tests/support/HeldProjections.h"
#include "tests/support/ModalAnswer.h"
#include "tests/window/WindowFixtures.h"
#include "tests/window/WindowToolsFixtures.h"

#include <QAction>
#include <QMenu>
#include <QProgressDialog>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>

#include <atomic>

namespace tvk::test {
namespace {

QList<app::DrawingWindow*> drawingWindows(app::MainWindow& window) {
  return window.findChildren<app::DrawingWindow*>(QString(), Qt::FindDirectChildrenOnly);
}

// Window shortcuts need the active window; other test programs on the same
// X server may take the focus away, so it is won back first.
bool pressCtrlD(app::MainWindow& window, const std::function<bool()>& done) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window, 1000)) continue;
    QTest::keyClick(&window, Qt::Key_D, Qt::ControlModifier);
    if (QTest::qWaitFor(done, 2000)) return true;
  }
  return false;
}

bool savedScreen(QWidget& shown, const QString& fileName) {
  const QRect area = shown.frameGeometry().united(QRect(shown.mapToGlobal(QPoint(0, 0)), shown.size()));
  const QPixmap screen = shown.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  return !screen.isNull() && screen.save(screenshotPath(fileName));
}

TEST(WindowDrawing, RefusedWithoutBodiesThenOneWindowRaisedAgainWithPictures) {
  auto window = shownWindow();
  EXPECT_EQ(window->context().commands().action(QStringLiteral("drawing"))->shortcut(),
            QKeySequence(QStringLiteral("Ctrl+D")));
  ASSERT_TRUE(pressCtrlD(*window, [&] { return toastText(*window).contains(QStringLiteral("Zeichnung")); }));
  EXPECT_EQ(toastText(*window), QStringLiteral("Es gibt noch keine Körper für eine Zeichnung"));
  EXPECT_TRUE(toastWarns(*window));
  EXPECT_TRUE(drawingWindows(*window).isEmpty());

  addBox(*window, 0, 0, 20);
  window->startSketch(model::datumRef(model::OriginXY));
  ASSERT_NE(window->context().sketchEditor(), nullptr);
  sketch::Sketch& sketch = *window->context().sketchEditor()->sketch();
  sketch.addLine(sketch.addPoint({0, 0}), sketch.addPoint({10, 0}));
  const int features = int(window->context().document()->document().features.size());
  ASSERT_TRUE(pressCtrlD(*window, [&] { return drawingWindows(*window).size() == 1; }));
  EXPECT_EQ(window->context().sketchEditor(), nullptr) << "the sketch was finished";
  EXPECT_EQ(int(window->context().document()->document().features.size()), features) << "and kept";
  app::DrawingWindow* first = drawingWindows(*window).front();
  EXPECT_TRUE(first->isWindow());
  EXPECT_TRUE(first->isVisible());
  EXPECT_FALSE(first->isModal());
  EXPECT_EQ(first->controller(), window->context().document());
  EXPECT_EQ(first->sheetIndex(), 0);
  // It fits the screen it opens on, and a narrow one too: the ribbon scrolls.
  EXPECT_LE(first->width(), first->screen()->availableGeometry().width());
  EXPECT_LE(first->minimumSizeHint().width(), 1024) << "the ribbon does not set the window's width";
  // Strg+D again raises the window open on the document; no second one
  // shows the same sheets with edits of its own.
  first->lower();
  ASSERT_TRUE(pressCtrlD(*window, [&] { return QApplication::activeWindow() == first; }));
  EXPECT_EQ(drawingWindows(*window).size(), 1);
  EXPECT_EQ(window->openDrawing(), first);
  EXPECT_EQ(drawingWindows(*window).size(), 1);

  // Pictures: the view menu open, and the wait for an exact projection.
  app::DrawingWindow* drawing = first;
  drawing->raise();
  drawing->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(drawing));
  QToolButton* viewButton = nullptr;
  for (QToolButton* b : drawing->findChildren<QToolButton*>(QStringLiteral("RibbonButton")))
    if (b->text() == QStringLiteral("Ansicht")) viewButton = b;
  ASSERT_NE(viewButton, nullptr);
  bool menuSaved = false;
  // The picture once the menu shows, however long a busy machine takes to open it.
  QTimer menuShown;
  QObject::connect(&menuShown, &QTimer::timeout, [&] {
    if (!viewButton->menu()->isVisible()) return;
    menuShown.stop();
    QTest::qWait(100);
    menuSaved = savedScreen(*drawing, QStringLiteral("drawing-ribbon.png"));
    viewButton->menu()->close();
  });
  menuShown.start(50);
  viewButton->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return menuSaved; }, tvk::test::kHangGuardMs));

  holdFinals = true;
  drawing::detail::setStageHook(holdExactProjections);
  bool waitSaved = false;
  QTimer::singleShot(900, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QProgressDialog*>(top); dialog && dialog->isVisible())
        waitSaved = savedScreen(*dialog, QStringLiteral("drawing-wait.png"));
    holdFinals = false;
  });
  // A view the sheet does not show: the canvas has not painted it yet.
  drawing::View back;
  back.id = 1;
  back.type = drawing::ViewBack;
  EXPECT_FALSE(drawing->geometry(back).lines.empty());
  EXPECT_TRUE(waitSaved);
  holdFinals = false;
  EXPECT_TRUE(
      QTest::qWaitFor([] { return drawing::ProjectionJob::runningThreads() == 0; }, tvk::test::kHangGuardMs));
  drawing::detail::setStageHook(nullptr);

  for (app::DrawingWindow* open : drawingWindows(*window)) open->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return drawingWindows(*window).isEmpty(); }, tvk::test::kHangGuardMs));
}

// The hint line and the title-block weight of the window's sheet.
QString hintOf(app::DrawingWindow& drawing) {
  return drawing.hintLabel()->text();
}
QString weightOf(app::DrawingWindow& drawing) {
  return drawing.currentSheet().title[QStringLiteral("Gewicht")];
}

// The window shows what happens to its document elsewhere at once, and ends
// when another document takes its place: it never names one and edits another.
TEST(WindowDrawing, TheWindowFollowsItsDocumentAndEndsWithIt) {
  auto window = shownWindow();
  app::WindowContext& context = window->context();
  app::DocumentController& controller = *context.document();
  app::buildExample(context, QStringLiteral("bracket"));
  QTemporaryDir dir;
  ASSERT_TRUE(controller.saveFile(dir.filePath(QStringLiteral("lagerbock.tvpart"))));
  QPointer<app::DrawingWindow> drawing = qobject_cast<app::DrawingWindow*>(window->openDrawing());
  ASSERT_NE(drawing, nullptr);
  drawing->setQuietWaits(true);
  EXPECT_EQ(drawing->windowTitle(), QStringLiteral("Zeichnung – lagerbock – Tarvik"));
  const QString weight = weightOf(*drawing);
  ASSERT_TRUE(weight.endsWith(QStringLiteral(" g"))) << weight.toStdString();
  const auto frontWidth = [&] {
    return drawing->geometry(drawing->currentSheet().views.front()).max.x -
           drawing->geometry(drawing->currentSheet().views.front()).min.x;
  };
  ASSERT_NEAR(frontWidth(), 120, 1e-6);
  drawing->autoDimension();
  drawing->recordChange(QStringLiteral("Automatisch bemaßen"));
  const auto widen = [](double mm) {
    return app::Edit{app::Edit::Parameters, QStringLiteral("Parameter ändern"), [mm](model::Document& d) {
                       d.parameters.front().expr = QStringLiteral("%1 mm").arg(mm);
                     }};
  };

  struct Row {
    const char* step;
    std::function<void()> run;
    std::function<void()> check;
  };
  const Row rows[] = {
      {"a model change in the main window: weight at once, views and hint without a click",
       [&] { controller.apply(widen(140)); },
       [&] {
         EXPECT_NE(weightOf(*drawing), weight);
         EXPECT_NEAR(frontWidth(), 140, 1e-6);
         EXPECT_TRUE(QTest::qWaitFor(
             [&] { return hintOf(*drawing).contains(QStringLiteral("passen nicht mehr zum Modell")); }, 4000))
             << hintOf(*drawing).toStdString();
       }},
      {"undo in the main window: the weight and the views of before",
       [&] { window->context().commands().action(QStringLiteral("undo"))->trigger(); },
       [&] {
         EXPECT_EQ(weightOf(*drawing), weight);
         EXPECT_NEAR(frontWidth(), 120, 1e-6);
       }},
      {"a new sheet undone in the main window: the tabs follow",
       [&] {
         drawing->newSheet();
         ASSERT_EQ(drawing->sheetTabs()->count(), 2);
         controller.undo();
       },
       [&] {
         EXPECT_EQ(drawing->sheetTabs()->count(), 1);
         EXPECT_EQ(drawing->sheetIndex(), 0);
       }},
      {"saved under another name: the title follows",
       [&] { ASSERT_TRUE(controller.saveFileAs(dir.filePath(QStringLiteral("lagerbock-2.tvpart")))); },
       [&] { EXPECT_EQ(drawing->windowTitle(), QStringLiteral("Zeichnung – lagerbock-2 – Tarvik")); }},
      {"another model opened: the window ends, the new document untouched",
       [&] { app::buildExample(context, QStringLiteral("flange")); },
       [&] {
         EXPECT_TRUE(QTest::qWaitFor([&] { return drawing.isNull(); }, tvk::test::kHangGuardMs));
         EXPECT_TRUE(drawingWindows(*window).isEmpty());
         EXPECT_TRUE(controller.document().drawings.empty());
         // The example's own step and nothing of the closed window.
         EXPECT_EQ(controller.entryCount(), 2);
         EXPECT_EQ(controller.undoLabel(), QStringLiteral("Beispiel"));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.step);
    row.run();
    row.check();
  }

  // Strg+D on the new model: its own window under its own name.
  app::DrawingWindow* flange = nullptr;
  ASSERT_TRUE(pressCtrlD(*window, [&] { return drawingWindows(*window).size() == 1; }));
  flange = drawingWindows(*window).front();
  EXPECT_EQ(flange->windowTitle(), QStringLiteral("Zeichnung – %1 – Tarvik").arg(controller.title()));
  EXPECT_FALSE(flange->windowTitle().contains(QStringLiteral("lagerbock")));
  flange->raise();
  flange->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(flange));
  QTest::qWait(200);
  EXPECT_TRUE(savedScreen(*flange, QStringLiteral("drawing-after-other-model.png")));
  flange->close();
}

}  // namespace
}  // namespace tvk::test
