// The example models in the main window: the menu rows, the history and the
// view they leave, and the program started with --demo.
#include "app/automation/ExampleModels.h"
#include "app/commands/TitleBarWiring.h"
#include "app/shell/DocumentController.h"
#include "app/shell/Examples.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/Scene.h"
#include "model/Document.h"
#include "tests/TestPaths.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/ModalAnswer.h"
#include "tests/window/WindowFixtures.h"

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <Graphic3d_Camera.hxx>
#include <V3d_View.hxx>

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>

#include <cmath>

namespace tvk::test {
namespace {

using app::MainWindow;

// The corners of the box around the bodies that are drawn.
std::vector<gp_Pnt> drawnCorners(const MainWindow& window) {
  // Bodies without a presentation are left out, so a hidden lid does not have to lie inside the
  // view.
  Bnd_Box box;
  for (const auto& [id, body] : window.context().document()->document().finalState.bodies)
    if (!window.context().scene()->bodyObject(id).IsNull()) BRepBndLib::Add(body.shape, box);
  // Bnd_Box::Get throws on a void box, so the case of nothing drawn has to leave before it. The
  // caller treats the empty list as a failure.
  if (box.IsVoid()) return {};
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  std::vector<gp_Pnt> out;
  // Two values on each of three axes give the eight corners. The box is parallel to the axes, so
  // its corners may lie outside the bodies, which makes the check on the view stricter.
  for (double x : {x0, x1})
    for (double y : {y0, y1})
      for (double z : {z0, z1}) out.emplace_back(x, y, z);
  return out;
}

// The camera looks from +X, −Y, +Z onto the model, every corner of it inside the view.
void expectIsometricAndWhole(const MainWindow& window) {
  const gp_Dir look = window.context().viewer()->view->Camera()->Direction();
  // Direction points from the eye into the scene, so an eye at +X, −Y, +Z looks along (-1, 1, -1).
  // IsParallel also accepts the opposite direction; the positive dot product rules that out.
  EXPECT_TRUE(look.IsParallel(gp_Dir(-1, 1, -1), 1e-6) && look.Dot(gp_Dir(-1, 1, -1)) > 0)
      << look.X() << ", " << look.Y() << ", " << look.Z();
  const std::vector<gp_Pnt> corners = drawnCorners(window);
  // With no corners the loop below would pass without checking a thing.
  ASSERT_FALSE(corners.empty());
  const QRect view = window.context().viewer()->rect();
  for (const gp_Pnt& c : corners)
    EXPECT_TRUE(view.contains(window.context().viewer()->projectToWidget(c)))
        << c.X() << ", " << c.Y() << ", " << c.Z() << " is outside the view";
}

// Gives null when the menu is missing or no row has exactly this text. The text is read as UTF-8
// because row names contain umlauts.
QAction* menuRow(const MainWindow& window, const char* text) {
  QMenu* examples = window.findChild<QMenu*>(QLatin1String(app::kExamplesMenuName));
  if (!examples) return nullptr;
  for (QAction* action : examples->actions())
    if (action->text() == QString::fromUtf8(text)) return action;
  return nullptr;
}

}  // namespace

TEST(ExamplesWindow, EachModelIsOneUndoStepShownWholeAndIsometric) {
  auto window = shownWindow();
  // A fixed size keeps the fit of the models and the size of the saved images from depending on
  // the default window size.
  window->resize(1600, 980);
  app::DocumentController& controller = *window->context().document();
  QDir().mkpath(QStringLiteral(TVK_SCREENS_DIR));
  for (const QString& key : app::exampleKeys()) {
    SCOPED_TRACE(key.toStdString());
    // Each example replaces the one before in the same window, so the counts below also show that
    // no history is carried over.
    app::buildExample(window->context(), key);
    // Two entries are the empty starting state and the example; the undo after the loop leads back
    // to the former.
    EXPECT_EQ(controller.entryCount(), 2);
    EXPECT_EQ(controller.undoLabel(), QStringLiteral("Beispiel"));
    EXPECT_FALSE(controller.document().features.empty());
    expectIsometricAndWhole(*window);
    const QImage shot = app::grabWidgetImage(window.get());
    EXPECT_TRUE(shot.save(QStringLiteral(TVK_SCREENS_DIR "/example-%1.png").arg(key)));
  }
  // The enclosure's lid is hidden: no presentation of it.
  for (const auto& [id, body] : controller.document().finalState.bodies)
    EXPECT_EQ(window->context().scene()->bodyObject(id).IsNull(),
              body.name == QStringLiteral("Gehäusedeckel"))
        << body.name.toStdString();

  // The example built last is still open. One undo must empty the document and leave nothing more
  // to undo, however many features the example has.
  controller.undo();
  EXPECT_TRUE(controller.document().features.empty());
  EXPECT_FALSE(controller.canUndo());
}

TEST(ExamplesWindow, AnUnknownKeyGivesAnEmptyDocument) {
  auto window = shownWindow();
  // A real example comes first, so an empty document afterwards shows that the old one was cleared
  // and not merely that nothing was loaded.
  app::buildExample(window->context(), QStringLiteral("housing"));
  // The first key differs from a known one, bracket, just in its capital letter: keys are matched
  // with case.
  for (const char* key : {"Bracket", "nichts"}) {
    SCOPED_TRACE(key);
    app::buildExample(window->context(), QString::fromLatin1(key));
    app::DocumentController& controller = *window->context().document();
    EXPECT_TRUE(controller.document().features.empty());
    // One entry is the starting state alone; no example step is recorded for an unknown key.
    EXPECT_EQ(controller.entryCount(), 1);
    EXPECT_EQ(controller.title(), QStringLiteral("Unbenannt"));
    EXPECT_TRUE(window->context().scene()->bodyObject(100).IsNull());
  }
}

TEST(ExamplesWindow, MenuRowsAskAboutUnsavedChangesFirst) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  controller.document().addFeature(QStringLiteral("box"), {}, -1);
  // The commit leaves the document with unsaved changes, which is what makes the menu rows ask.
  controller.commit(QStringLiteral("Quader erstellen"));
  // Kept for comparison: cancelling has to leave the view as well as the document untouched.
  const QJsonObject camera = window->context().viewer()->cameraToJson();
  QAction* bracket = menuRow(*window, "Lagerbock");
  ASSERT_NE(bracket, nullptr);
  {
    // The answer is set up before the row is triggered, and the block ends its life before the
    // next answer is set up.
    ModalAnswer answer(QStringLiteral("Abbrechen"));
    bracket->trigger();
    EXPECT_TRUE(answer.seen().shown);
    // An ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(controller.document().features.size(), 1u);
    EXPECT_EQ(controller.document().features.front()->type, QStringLiteral("box"));
    EXPECT_EQ(controller.entryCount(), 2);
    EXPECT_EQ(controller.undoLabel(), QStringLiteral("Quader erstellen"));
    EXPECT_TRUE(controller.modified());
    EXPECT_EQ(window->context().viewer()->cameraToJson(), camera);
  }
  {
    ModalAnswer answer(QStringLiteral("Nicht speichern"));
    menuRow(*window, "Elektronikgehäuse")->trigger();
    EXPECT_TRUE(answer.seen().shown);
    // With the changes discarded, the title is the name of the row. The count of two shows that
    // the box's step left the history with its document.
    EXPECT_EQ(controller.title(), QStringLiteral("Elektronikgehäuse"));
    EXPECT_EQ(controller.entryCount(), 2);
    EXPECT_EQ(controller.undoLabel(), QStringLiteral("Beispiel"));
  }
}

TEST(ExamplesWindow, DemoRunsBetweenTheHandedOverAndThePositionalFile) {
  QTemporaryDir home;
  const QString shots = QStringLiteral(TVK_SCREENS_DIR);
  QDir().mkpath(shots);
  // Starts the program with the given arguments plus a screenshot path and reads the image back. A
  // file that is missing or unreadable gives a null image, which is reported with its path.
  const auto run = [&](const QStringList& args, const QString& png) {
    const TarvikRun r = runWithWindow(home.path(), args + QStringList{QStringLiteral("--screenshot"), png});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    QImage image(png);
    EXPECT_FALSE(image.isNull()) << png.toStdString();
    return image;
  };
  const auto differing = [](const QImage& a, const QImage& b) {
    // Images of different size can't be compared pixel by pixel, so they count as different
    // throughout: 800 by 600 gives 480000.
    if (a.size() != b.size()) return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  };

  const QImage housing = run({"--demo", "housing"}, shots + "/example-housing.png");
  // A start without arguments gives the baseline picture against which the others show that
  // something was drawn.
  const QImage empty = run({}, home.filePath("empty.png"));
  EXPECT_GT(differing(housing, empty), 20000);  // the housing fills a good part of the view
  // An example there is not ends the run and names those there are, instead of an empty window.
  const QString nothing = home.filePath("nichts.png");
  const TarvikRun refused = runWithWindow(home.path(), {QStringLiteral("--demo"), QStringLiteral("nichts"),
                                                        QStringLiteral("--screenshot"), nothing});
  EXPECT_EQ(refused.code, 2);
  EXPECT_TRUE(
      refused.err.contains(QStringLiteral("Fehler: Beispielmodell „nichts“ gibt es nicht (bracket, flange, "
                                          "housing, sheet, frame, cabinet, enclosure)")))
      << refused.err.toStdString();
  // A refused run must stop before it takes the screenshot.
  EXPECT_FALSE(QFile::exists(nothing));

  // The part is built and saved without a window, so the file does not depend on the program run
  // that opens it.
  model::Document part;
  part.addFeature(QStringLiteral("box"), {}, -1);
  const QString file = home.filePath("teil.tvpart");
  ASSERT_TRUE(part.saveDocument(file));
  const QImage opened = run({file}, home.filePath("teil.png"));
  const QImage both = run({"--demo", "cabinet", file}, home.filePath("both.png"));
  // With a demo and a file both given, the picture must match that of the file alone: the file
  // replaces the demo. The limit leaves room for small differences in drawing.
  EXPECT_LT(differing(both, opened), 2000);
  // Guards the comparison above, which two empty views would pass as well.
  EXPECT_GT(differing(both, empty), 20000);
}

}  // namespace tvk::test
