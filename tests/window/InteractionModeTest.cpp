// One owner of the interaction mode: the tool opened last gets the keys, and
// Escape closes it; panels replace each other; an edit in the feature panel
// reaches the view through one recompute and one redraw.
#include "app/analysis/MeasurePanel.h"
#include "app/panel/CommandPanel.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/shell/WindowTools.h"
#include "app/sketcher/SketchEditor.h"
#include "app/view/Scene.h"
#include "model/Document.h"
#include "model/Origin.h"
#include "model/Recompute.h"
#include "tests/support/HangGuard.h"
#include "tests/window/WindowToolsFixtures.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace tvk::test {
namespace {

using app::MainWindow;

struct Mode {
  const char* name;
  // Opens the mode; a second call tells whether it is still open.
  std::function<void(MainWindow&)> open;
  std::function<bool(MainWindow&)> isOpen;
  // Where Escape is typed: the view for the sketch editor's own keys.
  bool intoView = false;
};

bool featurePanelOpen(MainWindow& window) {
  return window.context().commandPanel()->featureId != 0 && window.context().commandPanel()->isVisible();
}

TEST(InteractionMode, EscapeClosesTheToolOnTop) {
  const std::vector<Mode> modes = {
      {"sketch tool",
       [](MainWindow& window) {
         window.startSketch(model::datumRef(model::OriginXY));
         window.context().sketchEditor()->setTool(app::SketchEditor::Line);
       },
       [](MainWindow& window) { return window.context().sketchEditor()->tool() == app::SketchEditor::Line; },
       true},
      {"feature panel", [](MainWindow& window) { window.createFeature(QStringLiteral("box"), {}); },
       featurePanelOpen},
      {"pick-plane",
       [](MainWindow& window) { window.context().commands().action(QStringLiteral("sketch"))->trigger(); },
       [](MainWindow& window) { return app::pickingPlane(window); }},
      {"side panel", [](MainWindow& window) { openScratchSidePanel(window); },
       [](MainWindow& window) { return sidePanelOpen(window); }},
      {"measure", [](MainWindow& window) { window.showMeasurePanel(); },
       [](MainWindow& window) {
         return window.context().viewerArea()->findChild<app::MeasurePanel*>() != nullptr;
       }},
  };
  for (const Mode& mode : modes) {
    auto window = shownWindow();
    mode.open(*window);
    ASSERT_TRUE(mode.isOpen(*window)) << mode.name;
    QTest::keyClick(mode.intoView ? static_cast<QWidget*>(window->context().viewer()) : window.get(),
                    Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(mode.isOpen(*window)) << mode.name;
  }
}

TEST(InteractionMode, EscapeUnwindsStackedToolsOneAtATime) {
  auto window = shownWindow();
  addBox(*window, 0, 0, 20);
  window->createFeature(QStringLiteral("fillet"), {});
  window->showMeasurePanel();
  QPointer<app::MeasurePanel> measure = window->context().viewerArea()->findChild<app::MeasurePanel*>();
  ASSERT_NE(measure, nullptr);
  // Measuring opened last: it goes first, the panel stays.
  QTest::keyClick(window.get(), Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(measure.isNull());
  EXPECT_TRUE(featurePanelOpen(*window));
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_FALSE(featurePanelOpen(*window));
  EXPECT_EQ(window->context().document()->document().features.size(), 1u) << "the new fillet is dropped";
}

// "Statik" opens the simulation panel, which the next side panel replaces; a
// new sheet-metal base plate replaces an open side panel with the feature
// panel, and a side panel (the milling panel among them) replaces the
// feature panel and the side panel before it.
TEST(InteractionMode, OnePanelIsOpenAtATime) {
  auto window = shownWindow();
  addBox(*window, 0, 0, 20);
  const auto panels = [&] { return window->context().viewerArea()->findChildren<app::SidePanel*>().size(); };
  window->context().commands().action(QStringLiteral("sim_new_static"))->trigger();
  EXPECT_EQ(panels(), 1);
  QPointer<QWidget> simulation = window->context().viewerArea()->findChild<app::SidePanel*>();
  ASSERT_FALSE(simulation.isNull());
  QPointer<app::SidePanel> side = openScratchSidePanel(*window);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(simulation.isNull());
  EXPECT_EQ(window->context().simulationPanel(), nullptr);
  window->context().commands().action(QStringLiteral("f_sheet_base"))->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(featurePanelOpen(*window));
  EXPECT_TRUE(side.isNull());

  QPointer<QWidget> milling = window->openCamPanel();
  ASSERT_FALSE(milling.isNull());
  EXPECT_FALSE(featurePanelOpen(*window)) << "the milling panel replaces the feature panel";
  EXPECT_EQ(window->context().document()->document().features.size(), 1u);
  QPointer<app::SidePanel> first = openScratchSidePanel(*window, QStringLiteral("first"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(milling.isNull());
  EXPECT_EQ(window->context().camPanel(), nullptr);
  QPointer<app::SidePanel> second = openScratchSidePanel(*window, QStringLiteral("second"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  ASSERT_FALSE(second.isNull());
  // A new sketch ends the open panel's time as well as it waits for its plane.
  window->startSketch({});
  EXPECT_TRUE(app::pickingPlane(*window));
  window->createFeature(QStringLiteral("box"), {});
  EXPECT_FALSE(app::pickingPlane(*window)) << "the panel ends the prompt";
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(second.isNull());
  EXPECT_EQ(panels(), 0);
}

// Also while the panel waits for a pick: the feature is then built alone
// for its preview, without a recompute of its own.
TEST(InteractionMode, OneParameterEditIsOneRecomputeAndOneRedraw) {
  struct Case {
    const char* name;
    std::function<void(MainWindow&)> open;
    const char* value;
    bool pickPending;
  };
  const std::vector<Case> cases = {
      {"edited box",
       [](MainWindow& window) {
         window.editFeature(window.context().document()->document().features.front()->id);
       },
       "35 mm", false},
      {"new fillet waiting for its edges",
       [](MainWindow& window) { window.createFeature(QStringLiteral("fillet"), {}); }, "3 mm", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto window = shownWindow();
    addBox(*window, 0, 0, 20);
    c.open(*window);
    ASSERT_TRUE(featurePanelOpen(*window));
    EXPECT_EQ(!window->context().commandPanel()->pickKey.isEmpty(), c.pickPending);
    QLineEdit* value = window->context()
                           .commandPanel()
                           ->form->findChildren<QLineEdit*>(QStringLiteral("ValueEdit"))
                           .value(0);
    ASSERT_NE(value, nullptr);
    // What opening the panel set off is done: on a busy machine that takes
    // longer than any fixed wait, so wait for 300 ms without a change or redraw.
    {
      QSignalSpy opened(window->context().document(), &app::DocumentController::changed);
      QSignalSpy drawn(window->context().scene(), &app::Scene::rebuilt);
      QElapsedTimer settling;
      settling.start();
      int seen = -1;
      while (seen != int(opened.count() + drawn.count()) && settling.elapsed() < 10000) {
        seen = int(opened.count() + drawn.count());
        QTest::qWait(300);
      }
    }
    QSignalSpy changes(window->context().document(), &app::DocumentController::changed);
    QSignalSpy redraws(window->context().scene(), &app::Scene::rebuilt);
    const std::uint64_t before = model::recomputations();
    value->selectAll();
    QTest::keyClicks(value, QString::fromLatin1(c.value));
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes.count() > 0; }, tvk::test::kHangGuardMs));
    QTest::qWait(400);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(model::recomputations() - before, 1u);
    EXPECT_EQ(redraws.count(), 1);

    // A value the build would refuse is refused where it is typed.
    value->setText(QStringLiteral("1e999"));
    Q_EMIT value->textEdited(value->text());
    EXPECT_TRUE(value->property("invalid").toBool());
    QTest::qWait(400);
    EXPECT_EQ(changes.count(), 1);
  }
}

}  // namespace
}  // namespace tvk::test
