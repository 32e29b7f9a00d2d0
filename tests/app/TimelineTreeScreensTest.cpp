// Pictures of the timeline and the model tree of one small part, rendered on
// an X server (Xvfb under scripts/test) and kept in build/screens/ for a look by eye.
#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "app/tree/Browser.h"
#include "app/tree/Timeline.h"
#include "model/Origin.h"
#include "tests/support/ChildRun.h"
#include "tests/support/ModalAnswer.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::Theme;

// How many pixels differ from the top left one: a measure of what was drawn.
int drawnPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) != image.pixel(0, 0);
  return count;
}

TEST(Screens, TimelineAndTree) {
  if (!inChildRun()) {
    if (qEnvironmentVariable("DISPLAY").isEmpty()) GTEST_SKIP() << "no X display";
    rerunCurrentTest({QStringLiteral("QT_QPA_PLATFORM=xcb")});
    return;
  }
  Theme::instance().apply(*qApp);

  app::DocumentController controller;
  model::Document& document = controller.document();
  document.name = QStringLiteral("Lagerbock");
  document.addFeature(QStringLiteral("box"), {}, -1);
  document.addSketch(model::datumRef(model::OriginXY), -1);
  document.addFeature(QStringLiteral("cylinder"), {}, -1);
  model::Feature* plane = document.addFeature(QStringLiteral("plane"), {}, -1);
  document.addFeature(QStringLiteral("axis"), {}, -1);
  document.rollback = 4;
  controller.commit(QStringLiteral("Aufbau"));
  plane->error = QStringLiteral("Referenz fehlt");
  document.features[1]->warning = QStringLiteral("Skizze ist leer");
  const int firstBody = document.finalState.bodies.begin()->first;
  document.bodyNames[firstBody] = QStringLiteral("Grundkörper");
  document.hidden[std::prev(document.finalState.bodies.end())->first] = true;
  document.parameters.resize(3);

  app::Timeline timeline(app::DocumentSource::of(&controller));
  timeline.activeFeatureId = document.features[2]->id;
  timeline.resize(760, timeline.sizeHint().height());
  timeline.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&timeline));
  const QImage timelineImage = timeline.grab().toImage();
  EXPECT_GT(drawnPixels(timelineImage), 2000);
  EXPECT_TRUE(timelineImage.save(screenshotPath(QStringLiteral("timeline.png"))));

  // As in the main window's side panel, which gives the tree its background.
  QWidget panel;
  panel.setObjectName(QStringLiteral("SidePanel"));
  panel.setAttribute(Qt::WA_StyledBackground);
  auto* layout = new QVBoxLayout(&panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* title = new QLabel(QStringLiteral("BROWSER"));
  title->setObjectName(QStringLiteral("PanelTitle"));
  layout->addWidget(title);
  auto* tree = new app::Browser(app::DocumentSource::of(&controller));
  layout->addWidget(tree, 1);
  tree->setOriginVisible(false);
  panel.resize(260, 400);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  const QImage treeImage = panel.grab().toImage();
  EXPECT_GT(drawnPixels(treeImage), 2000);
  EXPECT_TRUE(treeImage.save(screenshotPath(QStringLiteral("tree.png"))));
}

}  // namespace
}  // namespace tvk::test
