// The program started from a shell with a sketch to edit. A screenshot's text
// cannot be read back, so each run's picture is compared with the window that
// this test builds from the same file and options, where the strip's text, the
// tool, the grid and the camera can be read: equal pixels in the compared area
// mean that the program showed the same.
#include "app/shell/DocumentController.h"
#include "app/sketcher/SketchEditor.h"
#include "app/sketcher/SketchOverlay.h"
#include "app/startup/CommandLine.h"
#include "app/startup/CommandLineActions.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/SketchFixtures.h"
#include "tests/window/WindowFixtures.h"

#include <AIS_AnimationCamera.hxx>
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <V3d_Viewer.hxx>

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tvk::test {
namespace {

using app::MainWindow;
using app::SketchEditor;

// The size a screenshot run gives the window when --size is not given.
const QSize kScreenshotSize(1600, 980);
// The strip is 92 % opaque: whatever the view draws behind it shifts its
// pixels by a few levels, text and frame by far more.
constexpr int kLevelTolerance = 40;

// The pixels of area whose colours differ by more than the tolerance in a channel.
int differingPixels(const QImage& a, const QImage& b, const QRect& area) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  int count = 0;
  const QRect inside = area & x.rect() & y.rect();
  for (int row = inside.top(); row <= inside.bottom(); ++row)
    for (int col = inside.left(); col <= inside.right(); ++col) {
      const QRgb p = x.pixel(col, row);
      const QRgb q = y.pixel(col, row);
      const int diff = std::max(
          {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
      if (diff > kLevelTolerance) ++count;
    }
  return count;
}

QRect inWindow(const QWidget& widget, const MainWindow& window) {
  return {widget.mapTo(&window, QPoint(0, 0)), widget.size()};
}

// The window the program builds for these options (the screenshot left out),
// at the screenshot's size, once the view has turned onto a sketch's plane.
std::unique_ptr<MainWindow> windowFor(const QStringList& options) {
  auto window = shownWindow();
  window->resize(kScreenshotSize);
  QCommandLineParser parser;
  app::setupCommandLine(parser);
  EXPECT_TRUE(parser.parse(QStringList{QStringLiteral("tarvik")} + options));
  app::runCommandLineActions(parser, window.get());
  QTest::qWait(900);
  // On a busy machine the turn may still run after that wait: the picture to
  // compare with is the one where it has ended and been drawn.
  const Handle(AIS_AnimationCamera)& turn = window->context().viewer()->ViewAnimation();
  EXPECT_TRUE(QTest::qWaitFor([&] { return turn.IsNull() || turn->IsStopped(); }, 20000));
  window->context().viewer()->update();
  QTest::qWait(200);
  return window;
}

// The picture of a run, or a null image when the run failed.
QImage screenshotOfRun(const QTemporaryDir& home, const QStringList& options, const QString& png) {
  QFile::remove(png);
  const TarvikRun run =
      runWithWindow(home.path(), options + QStringList{QStringLiteral("--screenshot"), png});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  const QImage image(png);
  EXPECT_EQ(image.size(), kScreenshotSize);
  return image;
}

// A part with one sketch on the XY plane: a rectangle.
QString writeRectanglePart(const QTemporaryDir& home) {
  model::Document document;
  model::Feature* sketch = document.addSketch(model::datumRef(model::OriginXY), -1);
  addRectangle(*sketch->sketch, {-30, -20}, {30, 20});
  const QString file = home.filePath(QStringLiteral("rect.tvpart"));
  EXPECT_TRUE(document.saveDocument(file));
  return file;
}

// A part with one sketch on the XY plane: a fixed rectangle with two driving
// dimensions and a reference dimension on its construction diagonal. The
// labels sit inside the rectangle, which the opened sketch fills.
QString writeDimensionedPart(const QTemporaryDir& home) {
  model::Document document;
  model::Feature* feature = document.addSketch(model::datumRef(model::OriginXY), -1);
  sketch::Sketch& s = *feature->sketch;
  const auto lines = addAnchoredRectangle(s, {0, 0}, {60, 40});
  s.findConstraint(s.addConstraint(sketch::Distance, lines[0], -1, -1, 60))->labelOffset = {0, 6};
  s.findConstraint(s.addConstraint(sketch::Distance, lines[1], -1, -1, 40))->labelOffset = {-8, 0};
  const int diagonal = s.addLine(s.startPoint(lines[0]), s.startPoint(lines[2]), true);
  sketch::Constraint& reference =
      *s.findConstraint(s.addConstraint(sketch::Distance, diagonal, -1, -1, std::hypot(60.0, 40.0)));
  reference.driven = true;
  reference.labelOffset = {-6, 6};
  const QString file = home.filePath(QStringLiteral("dims.tvpart"));
  EXPECT_TRUE(document.saveDocument(file));
  return file;
}

// A 20 mm box with a sketch on its top face.
QString writePlate(const QTemporaryDir& home) {
  model::Document document;
  document.addFeature(QStringLiteral("box"), {}, -1);
  document.recompute();
  EXPECT_FALSE(document.finalState.bodies.empty());
  const int body = document.finalState.bodies.begin()->first;
  TopoDS_Face top;
  for (TopExp_Explorer faces(document.finalState.bodies.at(body).shape, TopAbs_FACE); faces.More();
       faces.Next()) {
    Bnd_Box box;
    BRepBndLib::Add(faces.Current(), box);
    if (box.CornerMin().Z() > 19.9) top = TopoDS::Face(faces.Current());
  }
  EXPECT_FALSE(top.IsNull());
  model::Feature* sketch = document.addFeature(
      QStringLiteral("sketch"), {{QStringLiteral("plane"), model::Document::faceRef(body, top)}}, -1);
  addRectangle(*sketch->sketch, {-10, -5}, {10, 5});
  const QString file = home.filePath(QStringLiteral("plate.tvpart"));
  EXPECT_TRUE(document.saveDocument(file));
  return file;
}

TEST(SketchCommandLineRun, ProgramEditsTheFirstSketchWithThePolygonTool) {
  QTemporaryDir home;
  const QString file = writeRectanglePart(home);
  const QStringList options = {file, QStringLiteral("--edit-sketch"), QStringLiteral("1"),
                               QStringLiteral("--sketch-tool"), QStringLiteral("9")};
  const QImage shot = screenshotOfRun(home, options, screenshotPath(QStringLiteral("sketch-core.png")));
  ASSERT_FALSE(shot.isNull());

  auto window = windowFor(options);
  ASSERT_NE(window->context().sketchEditor(), nullptr);
  EXPECT_EQ(window->context().sketchEditor()->tool(), SketchEditor::Polygon);
  EXPECT_TRUE(
      window->context().modeLabel()->text().contains(QStringLiteral("Mittelpunkt klicken (6 Ecken)")));
  const auto* finish = window->context().hud()->findChild<QToolButton*>(QStringLiteral("FinishSketch"));
  ASSERT_NE(finish, nullptr);
  EXPECT_TRUE(finish->isVisible());
  EXPECT_EQ(finish->text(), QStringLiteral("SKIZZE BEENDEN"));
  EXPECT_TRUE(window->context().viewer()->v3dViewer->IsGridActive());
  EXPECT_TRUE(window->context().viewer()->view->Camera()->Direction().IsParallel(gp::DZ(), 1e-6));
  const QImage same = grabWidgetImage(window.get());
  const QRect strip = inWindow(*window->context().hud(), *window);
  const QRect view = inWindow(*window->context().viewer(), *window);
  EXPECT_EQ(differingPixels(shot, same, strip), 0);
  EXPECT_LT(differingPixels(shot, same, view), view.width() * view.height() / 1000)
      << "the view on the plane, with its grid";

  // The comparison sees the hint and the grid: another tool's hint, or the
  // view without its grid, is told apart.
  window->context().sketchEditor()->setTool(SketchEditor::Select);
  EXPECT_GT(differingPixels(shot, grabWidgetImage(window.get()), strip), 100);
  window->context().viewer()->v3dViewer->DeactivateGrid();
  window->context().viewer()->view->Redraw();
  EXPECT_GT(differingPixels(shot, grabWidgetImage(window.get()), view), view.width() * view.height() / 1000);
}

// A sketch or a command the file does not have ends the run with the reason
// and status 2, before any picture; a tool without a sketch to edit is left
// alone and the window shows as opened.
TEST(SketchCommandLineRun, MissingSketchOrCommandEndsTheRunAToolAloneIsIgnored) {
  QTemporaryDir home;
  const QString file = writeRectanglePart(home);
  struct Refused {
    QStringList options;
    const char* error;
  };
  const Refused refusals[] = {
      {{file, QStringLiteral("--edit-sketch"), QStringLiteral("9"), QStringLiteral("--sketch-tool"),
        QStringLiteral("9")},
       "Fehler: --edit-sketch: Skizze Nr. 9 gibt es nicht (das Bauteil hat 1 Skizzen)"},
      {{file, QStringLiteral("--command"), QStringLiteral("nichtda")},
       "Fehler: --command: Unbekannter Feature-Typ „nichtda“"},
  };
  const QString png = home.filePath(QStringLiteral("s.png"));
  for (const Refused& refused : refusals) {
    SCOPED_TRACE(refused.error);
    const TarvikRun run =
        runWithWindow(home.path(), refused.options + QStringList{QStringLiteral("--screenshot"), png});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(refused.error))) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(png));
  }

  auto editing = windowFor({file, QStringLiteral("--edit-sketch"), QStringLiteral("1")});
  ASSERT_NE(editing->context().sketchEditor(), nullptr);
  const QRect strip = inWindow(*editing->context().hud(), *editing);
  const QImage edited = grabWidgetImage(editing.get());
  editing.reset();

  const QStringList options = {file, QStringLiteral("--sketch-tool"), QStringLiteral("9")};
  const QImage shot = screenshotOfRun(home, options, png);
  ASSERT_FALSE(shot.isNull());
  auto window = windowFor(options);
  EXPECT_EQ(window->context().sketchEditor(), nullptr);
  EXPECT_FALSE(window->context().hud()->isVisible());
  const QImage opened = grabWidgetImage(window.get());
  const QRect view = inWindow(*window->context().viewer(), *window);
  EXPECT_EQ(differingPixels(shot, opened, strip), 0);
  EXPECT_LT(differingPixels(shot, opened, view), view.width() * view.height() / 1000);
  EXPECT_GT(differingPixels(shot, edited, strip), 100) << "no sketch strip";
}

TEST(SketchCommandLineRun, ProgramPaintsTheSketchWithItsDimensions) {
  QTemporaryDir home;
  const QString file = writeDimensionedPart(home);
  const QStringList options = {file, QStringLiteral("--edit-sketch"), QStringLiteral("1")};
  const QImage shot = screenshotOfRun(home, options, screenshotPath(QStringLiteral("sketch-paint.png")));
  ASSERT_FALSE(shot.isNull());

  auto window = windowFor(options);
  SketchEditor* editor = window->context().sketchEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->statusText(), QStringLiteral("Vollständig bestimmt"));
  QStringList labels;
  for (const sketch::Constraint& c : editor->sketch()->constraints)
    if (c.type == sketch::Distance) labels << editor->dimensionText(c);
  EXPECT_EQ(labels, (QStringList{QStringLiteral("60"), QStringLiteral("40"), QStringLiteral("(72,111)")}));
  const QRect view = inWindow(*window->context().viewer(), *window);
  EXPECT_LT(differingPixels(shot, grabWidgetImage(window.get()), view), view.width() * view.height() / 1000)
      << "the painted sketch as this window paints it";

  // Without the sketch's painting the view is told apart: the run's picture holds it.
  editor->overlay()->hide();
  QTest::qWait(100);
  EXPECT_GT(differingPixels(shot, grabWidgetImage(window.get()), view), 2000);
}

TEST(SketchCommandLineRun, ProgramOpensTheSketchOnATopFaceWithTheProjectTool) {
  QTemporaryDir home;
  const QString file = writePlate(home);
  const QStringList options = {file, QStringLiteral("--edit-sketch"), QStringLiteral("1"),
                               QStringLiteral("--sketch-tool"), QStringLiteral("15")};
  const QImage shot = screenshotOfRun(home, options, screenshotPath(QStringLiteral("sketch-project.png")));
  ASSERT_FALSE(shot.isNull());

  auto window = windowFor(options);
  ASSERT_NE(window->context().sketchEditor(), nullptr);
  EXPECT_EQ(window->context().sketchEditor()->tool(), SketchEditor::Project);
  EXPECT_TRUE(window->context().modeLabel()->text().contains(
      QStringLiteral("Kanten oder Flächen des Modells wählen, um sie in die Skizze zu übernehmen")));
  const QRect strip = inWindow(*window->context().hud(), *window);
  EXPECT_EQ(differingPixels(shot, grabWidgetImage(window.get()), strip), 0);
  window->context().sketchEditor()->setTool(SketchEditor::Select);
  EXPECT_GT(differingPixels(shot, grabWidgetImage(window.get()), strip), 100);
}

}  // namespace
}  // namespace tvk::test
