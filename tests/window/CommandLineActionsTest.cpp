// What the command line asks of the shown window: --command opens a feature in
// the panel, once per start, or says why it cannot; the steps see only the
// options handed to them.
#include "app/panel/CommandPanel.h"
#include "app/shell/DocumentController.h"
#include "app/startup/CommandLine.h"
#include "app/startup/CommandLineActions.h"
#include "app/startup/InteractiveRun.h"
#include "model/Document.h"
#include "model/Origin.h"
#include "tests/support/HangGuard.h"
#include "tests/window/ParsedCommandLine.h"
#include "tests/window/WindowFixtures.h"

#include <QCommandLineParser>
#include <QLabel>

namespace tvk::app {
namespace {

using test::parsed;
using test::shownWindow;

QString panelTitle(const MainWindow& window) {
  const model::Feature* feature =
      window.context().document()->document().findFeature(window.context().commandPanel()->featureId);
  return feature ? feature->name : QString();
}

TEST(CommandLineActions, CommandOpensANewFeatureInThePanel) {
  auto window = shownWindow();
  const auto parser = parsed({QStringLiteral("--command"), QStringLiteral("box")});
  runCommandLineActions(*parser, window.get());
  EXPECT_EQ(panelTitle(*window), QStringLiteral("Quader1"));
  EXPECT_TRUE(window->context().commandPanel()->isVisible());
  EXPECT_EQ(window->context().document()->document().features.size(), 1u);
}

TEST(CommandLineActions, UnknownTypeOpensNothingAndSaysWhy) {
  auto window = shownWindow();
  const auto parser = parsed({QStringLiteral("--command"), QStringLiteral("f_extrude")});
  EXPECT_EQ(runCommandLineActions(*parser, window.get()),
            QStringLiteral("--command: Unbekannter Feature-Typ „f_extrude“"));
  EXPECT_TRUE(window->context().document()->document().features.empty());
  EXPECT_EQ(window->context().commandPanel()->featureId, 0);
  EXPECT_EQ(window->context().document()->entryCount(), 1);
}

TEST(CommandLineActions, UnknownExampleOpensNothingAndNamesTheExamples) {
  auto window = shownWindow();
  const auto parser = parsed({QStringLiteral("--demo"), QStringLiteral("nosuchname")});
  EXPECT_EQ(runCommandLineActions(*parser, window.get()),
            QStringLiteral("Beispielmodell „nosuchname“ gibt es nicht (bracket, flange, housing, sheet, "
                           "frame, cabinet, enclosure)"));
  EXPECT_TRUE(window->context().document()->document().features.empty());
  EXPECT_EQ(window->context().document()->entryCount(), 1);
}

TEST(CommandLineActions, EditCountsTheFeaturesThatAreNoSketches) {
  struct Case {
    const char* value;
    int opened;  // index into the features; -1: none
  };
  // One window for all cases: a cancelled edit leaves the document as it was.
  auto window = shownWindow();
  model::Document& document = window->context().document()->document();
  document.addSketch(model::datumRef(-1), -1);
  document.addFeature(QStringLiteral("box"), {}, -1);
  document.addSketch(model::datumRef(-2), -1);
  document.addFeature(QStringLiteral("cylinder"), {}, -1);
  window->context().document()->commit(QStringLiteral("Vorlage"));
  const int steps = window->context().document()->index();
  for (const Case& c : {Case{"edit:1", 1}, Case{"edit:2", 3}, Case{"edit:3", -1}, Case{"edit:0", -1},
                        Case{"edit:x", -1}, Case{"edit:99999999999", -1}}) {
    SCOPED_TRACE(c.value);
    const QString error = runCommandLineActions(
        *parsed({QStringLiteral("--command"), QString::fromLatin1(c.value)}), window.get());
    EXPECT_EQ(error.isEmpty(), c.opened >= 0) << error.toStdString();
    if (c.opened < 0) {
      EXPECT_TRUE(error.endsWith(QStringLiteral("(das Bauteil hat 2 Features außer Skizzen)")));
    }
    EXPECT_EQ(window->context().commandPanel()->featureId,
              c.opened < 0 ? 0 : document.features[std::size_t(c.opened)]->id);
    EXPECT_EQ(document.features.size(), 4u);
    if (window->context().commandPanel()->featureId != 0) window->context().commandPanel()->cancel();
    ASSERT_EQ(window->context().commandPanel()->featureId, 0);
    ASSERT_EQ(window->context().document()->index(), steps);
  }
}

TEST(CommandLineActions, EditOnAnEmptyDocumentOpensNothingAndSaysWhy) {
  auto window = shownWindow();
  EXPECT_EQ(
      runCommandLineActions(*parsed({QStringLiteral("--command"), QStringLiteral("edit:1")}), window.get()),
      QStringLiteral(
          "--command edit:1: Feature Nr. 1 gibt es nicht (das Bauteil hat 0 Features außer Skizzen)"));
  EXPECT_EQ(window->context().commandPanel()->featureId, 0);
  EXPECT_TRUE(window->context().document()->document().features.empty());
  EXPECT_EQ(window->context().document()->entryCount(), 1);
}

TEST(CommandLineActions, RunOnceFiftyMillisecondsAfterTheStart) {
  auto window = shownWindow();
  const auto parser = parsed({QStringLiteral("--command"), QStringLiteral("box")});
  scheduleCommandLineActions(*parser, *window);
  EXPECT_EQ(window->context().commandPanel()->featureId, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->context().commandPanel()->featureId != 0; },
                              tvk::test::kHangGuardMs));
  // Once cancelled, the box stays gone: nothing runs the actions a second time.
  window->context().commandPanel()->cancel();
  QTest::qWait(300);
  EXPECT_TRUE(window->context().document()->document().features.empty());
  EXPECT_EQ(window->context().commandPanel()->featureId, 0);
}

TEST(CommandLineActions, StepsSeeOnlyTheOptionsHandedToThem) {
  auto window = shownWindow();
  const auto parser =
      parsed({QStringLiteral("--size"), QStringLiteral("800x600"), QStringLiteral("--command"),
              QStringLiteral("box"), QStringLiteral("teil.tvpart")});
  const CommandLineActions cli(*parser, window.get());
  EXPECT_TRUE(cli.isSet(QStringLiteral("command")));
  EXPECT_EQ(cli.value(QStringLiteral("command")), QStringLiteral("box"));
  EXPECT_FALSE(cli.isSet(QStringLiteral("size")));
  EXPECT_TRUE(cli.value(QStringLiteral("size")).isEmpty());
  EXPECT_FALSE(cli.isSet(QStringLiteral("screenshot")));
  EXPECT_EQ(cli.positionalArguments(), QStringList{QStringLiteral("teil.tvpart")});
  EXPECT_EQ(commandLineActionOptions().size(), 17);
}

}  // namespace
}  // namespace tvk::app
