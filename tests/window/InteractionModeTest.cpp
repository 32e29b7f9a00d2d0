// One owner of the interaction mode: the tool opened last gets the keys, and
// Escape closes it; panels replace each other; an edit in the feature panel
// reaches the view through one recompute and one redraw.
#include "app/panel/CommandPanel.h"
#include "app/panel/MeasurePanelPending.h"
#include "app/panel/SimulationPanelPending.h"
#include "app/shell/DocumentController.h"
#include "app/sketcher/SketchEditor.h"
#include "app/view/Scene.h"
#include "model/Document.h"
#include "model/Origin.h"
#include "tests/window/WindowToolsFixtures.h"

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
  return window.commandPanel->featureId != 0 && window.commandPanel->isVisible();
}

TEST(InteractionMode, EscapeClosesTheToolOnTop) {
  const std::vector<Mode> modes = {
      {"sketch tool",
       [](MainWindow& window) {
         window.startSketch(model::datumRef(model::OriginXY));
         window.sketchEditor->setTool(app::SketchEditor::Line);
       },
       [](MainWindow& window) { return window.sketchEditor->tool == app::SketchEditor::Line; }, true},
      {"feature panel", [](MainWindow& window) { window.createFeature(QStringLiteral("box"), {}); },
       featurePanelOpen},
      {"pick-plane", [](MainWindow& window) { window.actions.value(QStringLiteral("sketch"))->trigger(); },
       [](MainWindow& window) { return window.property("pickPlane").toBool(); }},
      {"side panel", [](MainWindow& window) { window.openSimulationPanel(); },
       [](MainWindow& window) { return window.simulationPanel != nullptr; }},
      {"measure", [](MainWindow& window) { window.showMeasurePanel(); },
       [](MainWindow& window) { return window.viewerContainer->findChild<app::MeasurePanelPending*>() != nullptr; }},
  };
  for (const Mode& mode : modes) {
    auto window = shownWindow();
    mode.open(*window);
    ASSERT_TRUE(mode.isOpen(*window)) << mode.name;
    QTest::keyClick(mode.intoView ? static_cast<QWidget*>(window->viewer) : window.get(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(mode.isOpen(*window)) << mode.name;
  }
}

TEST(InteractionMode, EscapeUnwindsStackedToolsOneAtATime) {
  auto window = shownWindow();
  addBox(*window, 0, 0, 20);
  window->createFeature(QStringLiteral("fillet"), {});
  window->showMeasurePanel();
  QPointer<app::MeasurePanelPending> measure = window->viewerContainer->findChild<app::MeasurePanelPending*>();
  ASSERT_NE(measure, nullptr);
  // Measuring opened last: it goes first, the panel stays.
  QTest::keyClick(window.get(), Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(measure.isNull());
  EXPECT_TRUE(featurePanelOpen(*window));
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_FALSE(featurePanelOpen(*window));
  EXPECT_EQ(window->documentController->document().features.size(), 1u) << "the new fillet is dropped";
}

// "Statik" opens the simulation panel; a new sheet-metal base plate replaces
// it with the feature panel, and a side panel replaces the feature panel.
TEST(InteractionMode, OnePanelIsOpenAtATime) {
  auto window = shownWindow();
  addBox(*window, 0, 0, 20);
  window->actions.value(QStringLiteral("sim_new_static"))->trigger();
  QPointer<app::SimulationPanelPending> simulation = window->simulationPanel;
  ASSERT_NE(simulation, nullptr);
  window->actions.value(QStringLiteral("f_sheet_base"))->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(featurePanelOpen(*window));
  EXPECT_EQ(window->simulationPanel, nullptr);
  EXPECT_TRUE(simulation.isNull());

  QWidget* cam = window->openCamPanel();
  ASSERT_NE(cam, nullptr);
  EXPECT_FALSE(featurePanelOpen(*window));
  EXPECT_EQ(window->documentController->document().features.size(), 1u);
  QWidget* analysis = window->openAnalysisPanel(1);
  ASSERT_NE(analysis, nullptr);
  EXPECT_EQ(window->camPanel, nullptr);
  // A new sketch ends the open panel's time as well as it waits for its plane.
  window->startSketch({});
  EXPECT_TRUE(window->property("pickPlane").toBool());
  window->createFeature(QStringLiteral("box"), {});
  EXPECT_FALSE(window->property("pickPlane").toBool()) << "the panel ends the prompt";
  EXPECT_EQ(window->analysisPanel, nullptr);
}

TEST(InteractionMode, OneParameterEditIsOneRecomputeAndOneRedraw) {
  auto window = shownWindow();
  addBox(*window, 0, 0, 20);
  const int box = window->documentController->document().features.front()->id;
  window->editFeature(box);
  ASSERT_TRUE(featurePanelOpen(*window));
  QLineEdit* length = window->commandPanel->form->findChildren<QLineEdit*>(QStringLiteral("ValueEdit")).value(0);
  ASSERT_NE(length, nullptr);
  QTest::qWait(300);  // what opening the panel set off is done
  QSignalSpy recomputes(window->documentController, &app::DocumentController::changed);
  QSignalSpy redraws(window->scene, &app::Scene::rebuilt);
  length->selectAll();
  QTest::keyClicks(length, QStringLiteral("35 mm"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return recomputes.count() > 0; }, 3000));
  QTest::qWait(400);
  EXPECT_EQ(recomputes.count(), 1);
  EXPECT_EQ(redraws.count(), 1);

  // A value the build would refuse is refused where it is typed.
  length->setText(QStringLiteral("1e999"));
  Q_EMIT length->textEdited(length->text());
  EXPECT_TRUE(length->property("invalid").toBool());
  QTest::qWait(400);
  EXPECT_EQ(recomputes.count(), 1);
}

}  // namespace
}  // namespace tvk::test
