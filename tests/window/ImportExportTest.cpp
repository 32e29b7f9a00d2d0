// Importing foreign files as one feature with one undo step, exporting the
// document's bodies with the remembered filter and mesh quality, and the file
// named on the command line.
#include "app/shell/CommandRegistry.h"
#include "app/startup/CommandLine.h"
#include "app/startup/CommandLineFiles.h"
#include "io/Import.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/window/FileFixtures.h"
#include "tests/window/WindowFixtures.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

namespace tvk::test {
namespace {

using app::DocumentController;
using app::platform::FileDialogRequest;

// The import feature as the part file stores it.
QJsonObject storedImport(const model::Document& document) {
  // Goes through toJson instead of the features in memory, so the checks see what a saved part
  // would hold. The first import feature counts, and without one the result is an empty object,
  // whose missing values fail the comparisons instead of crashing.
  const QJsonArray features = document.toJson().value(QStringLiteral("features")).toArray();
  for (const QJsonValue& feature : features)
    if (feature.toObject().value(QStringLiteral("type")).toString() == QLatin1String("import"))
      return feature.toObject().value(QStringLiteral("params")).toObject();
  return {};
}

// Reads the file back through the program's own importer, so a count of 1 shows that an export can
// be read again and not merely that a file exists.
int bodiesIn(const QString& path) {
  return int(io::importShapes(path).bodies.size());
}

// Triangles of a binary STL file: a header of 84 bytes, then 50 per triangle.
qint64 stlTriangles(const QString& path) {
  // A box of 12 triangles takes 684 bytes: (684 - 84) / 50 = 12. A missing file has size 0 and
  // gives -84 / 50 = -1, so callers have to check for a positive count.
  return (QFileInfo(path).size() - 84) / 50;
}

TEST(ImportBodies, StepWithThreeColouredBodiesBecomesOneFeatureAndOneUndoStep) {
  TempDir dir;
  const QString step = dir.file(QStringLiteral("drei.step"));
  ASSERT_TRUE(writeBoxes(step, {QStringLiteral("Rot"), QStringLiteral("Grün"), QStringLiteral("Blau")}));
  auto window = shownWindow();
  DocumentController& controller = *window->context().document();
  // Counted before the import because a new document already has an entry; the test is about the
  // difference.
  const int entries = controller.entryCount();
  window->importFile(step);

  model::Document& document = controller.document();
  ASSERT_EQ(document.features.size(), 1u);
  // The feature takes the file's name without its suffix, while the stored "file" parameter
  // checked below keeps the suffix but no folder.
  EXPECT_EQ(document.features[0]->name, QStringLiteral("drei"));
  EXPECT_EQ(controller.entryCount(), entries + 1);
  EXPECT_EQ(controller.undoLabel(), QStringLiteral("Importieren"));
  EXPECT_EQ(toastText(*window), QStringLiteral("STEP: 3 Körper importiert"));
  // Has to stop the test on a mismatch, since the loop below indexes three names and three colours
  // by its own counter.
  ASSERT_EQ(document.finalState.bodies.size(), 3u);
  const QStringList names{QStringLiteral("Rot"), QStringLiteral("Grün"), QStringLiteral("Blau")};
  const double colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  int i = 0;
  // The counter runs along with the container's order, so this also requires the bodies to keep
  // the order in which writeBoxes wrote them.
  for (const auto& [id, body] : std::as_const(document.finalState.bodies)) {
    EXPECT_EQ(document.bodyName(id), names[i]);
    const model::Appearance look = document.appearance(id);
    // The colours have been through a STEP file and back, hence a tolerance instead of equality.
    EXPECT_NEAR(look.r, colours[i][0], 0.01);
    EXPECT_NEAR(look.g, colours[i][1], 0.01);
    EXPECT_NEAR(look.b, colours[i][2], 0.01);
    ++i;
  }

  const QJsonObject params = storedImport(document);
  EXPECT_EQ(params.value(QStringLiteral("file")).toString(), QStringLiteral("drei.step"));
  // Checked for presence alone; what the shape is worth shows in the three bodies counted above.
  EXPECT_FALSE(params.value(QStringLiteral("brep")).toString().isEmpty());
  EXPECT_EQ(params.value(QStringLiteral("names")).toArray(),
            (QJsonArray{QStringLiteral("Rot"), QStringLiteral("Grün"), QStringLiteral("Blau")}));
  // Names and colours are parallel lists with one entry per body, so entry b of one belongs to
  // entry b of the other.
  const QJsonArray stored = params.value(QStringLiteral("colors")).toArray();
  ASSERT_EQ(stored.size(), 3);
  for (int b = 0; b < 3; ++b) {
    const QJsonArray rgb = stored[b].toArray();
    ASSERT_EQ(rgb.size(), 3);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(rgb[k].toDouble(), colours[b][k], 0.01);
  }
  // Comparing with a QJsonValue checks the type too: a missing value or the text "true" would
  // fail.
  EXPECT_EQ(params.value(QStringLiteral("split")), QJsonValue(true));

  // One undo takes all three bodies away.
  controller.undo();
  EXPECT_TRUE(document.features.empty());
  EXPECT_TRUE(document.finalState.bodies.empty());
}

TEST(ImportBodies, MeshBodyHasNoColourAndTheToastSaysSo) {
  TempDir dir;
  const QString stl = dir.file(QStringLiteral("netz.stl"));
  // writeBoxes asks for red for its first box, so the stored colours checked at the end show that
  // an STL import brings back no colour numbers.
  ASSERT_TRUE(writeBoxes(stl, {QStringLiteral("Netz")}));
  auto window = shownWindow();
  window->importFile(stl);
  // Start and end are checked apart, which leaves the wording between them free.
  EXPECT_TRUE(toastText(*window).startsWith(QStringLiteral("STL: 1 Körper importiert")));
  EXPECT_TRUE(toastText(*window).endsWith(QStringLiteral(" (Netzkörper)")))
      << toastText(*window).toStdString();
  const QJsonObject params = storedImport(window->context().document()->document());
  EXPECT_EQ(params.value(QStringLiteral("colors")).toArray(), QJsonArray{QJsonArray{}});
}

TEST(ImportBodies, ImportCommandAsksForTheFileAndACancelChangesNothing) {
  TempDir dir;
  const QString step = dir.file(QStringLiteral("klotz.step"));
  ASSERT_TRUE(writeBoxes(step, {QStringLiteral("Klotz")}));
  auto window = shownWindow();
  {
    // The block ends this override before the second one is installed: both objects set the same
    // global override, and the destructor clears it.
    FileDialogAnswers files(QString{});
    window->context().commands().action(QStringLiteral("import"))->trigger();
    ASSERT_EQ(files.requests.size(), 1);
    EXPECT_EQ(files.requests[0].caption, QStringLiteral("Importieren"));
    EXPECT_TRUE(window->context().document()->document().features.empty());
    // The one entry is that of the new document, so a cancelled import has added no undo step.
    EXPECT_EQ(window->context().document()->entryCount(), 1);
    // A cancelled dialog must not change the remembered folder. The check needs settings that
    // start without lastDir.
    EXPECT_FALSE(QSettings().contains(QStringLiteral("lastDir")));
  }
  FileDialogAnswers files(step);
  window->context().commands().action(QStringLiteral("import"))->trigger();
  EXPECT_EQ(window->context().document()->document().features.size(), 1u);
  EXPECT_EQ(QSettings().value(QStringLiteral("lastDir")).toString(), dir.path());
}

TEST(ExportBodies, WithoutBodiesOnlyAWarningToast) {
  auto window = shownWindow();
  // No dialog is expected, but the override records one if it comes, and answers it as cancelled
  // so that the test does not wait for a user.
  FileDialogAnswers files(QString{});
  window->context().commands().action(QStringLiteral("export"))->trigger();
  EXPECT_TRUE(files.requests.isEmpty());
  EXPECT_EQ(toastText(*window), QStringLiteral("Es gibt noch keine Körper zum Exportieren"));
}

TEST(ExportBodies, ChosenFilterGivesTheSuffixAndIsPreselectedNextTime) {
  TempDir dir;
  auto window = shownWindow();
  commitBox(*window->context().document());
  // Fixes the folder that the dialog proposes, so that the whole proposed path can be compared
  // below.
  QSettings().setValue(QStringLiteral("lastDir"), dir.path());
  const QString stlFilter = QStringLiteral("STL binär (*.stl)");
  FileDialogAnswers files([&](const FileDialogRequest& request) {
    // Plays the user picking another file type: the choice goes back through the request's
    // pointer. FileDialogAnswers notes the preselected filter before it calls this function, so
    // selectedFilters[0] still holds the STEP filter.
    if (request.selectedFilter) *request.selectedFilter = stlFilter;
    return dir.file(QStringLiteral("teil"));
  });
  window->context().commands().action(QStringLiteral("export"))->trigger();
  ASSERT_EQ(files.requests.size(), 1);
  EXPECT_EQ(files.requests[0].caption, QStringLiteral("Exportieren"));
  EXPECT_EQ(files.requests[0].dir, dir.file(QStringLiteral("Unbenannt.step")));
  EXPECT_EQ(files.requests[0].filter, io::exportFilter());
  EXPECT_EQ(files.selectedFilters[0], QStringLiteral("STEP AP242 (*.step *.stp)"));
  EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("teil.stl"))));
  EXPECT_EQ(toastText(*window), QStringLiteral("1 Körper nach teil.stl exportiert"));
  EXPECT_EQ(QSettings().value(QStringLiteral("exportFilter")).toString(), stlFilter);

  // The second export shows what was remembered: the STL filter is preselected, yet the proposed
  // name still ends in .step.
  window->exportBodies();
  ASSERT_EQ(files.requests.size(), 2);
  EXPECT_EQ(files.selectedFilters[1], stlFilter);
  EXPECT_TRUE(files.requests[1].dir.endsWith(QStringLiteral("Unbenannt.step")));
}

TEST(ExportBodies, SuffixFollowsTheFilterUnlessTheNameHasOne) {
  struct Case {
    const char* filter;
    const char* answer;
    const char* written;
  };
  // The first three answers have no suffix and get the first one of their filter, as "a" becomes
  // "a.step". The last has its own, which wins over the STL filter: "d.step" stays as it is.
  const Case cases[] = {{"STEP AP242 (*.step *.stp)", "a", "a.step"},
                        {"glTF binär (*.glb)", "b", "b.glb"},
                        {"OpenCASCADE BREP (*.brep)", "c", "c.brep"},
                        {"STL binär (*.stl)", "d.step", "d.step"}};
  TempDir dir;
  auto window = shownWindow();
  commitBox(*window->context().document());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    // Made anew in each pass, so the captured case outlives it. Every pass sets its filter itself
    // and does not depend on the one remembered from the pass before.
    FileDialogAnswers files([&](const FileDialogRequest& request) {
      *request.selectedFilter = QString::fromUtf8(c.filter);
      return dir.file(QString::fromUtf8(c.answer));
    });
    window->exportBodies();
    EXPECT_EQ(bodiesIn(dir.file(QString::fromUtf8(c.written))), 1);
  }
}

TEST(ExportBodies, HiddenBodiesStayOutUnlessExportedAlone) {
  TempDir dir;
  auto window = shownWindow();
  DocumentController& controller = *window->context().document();
  commitBox(controller);
  commitBox(controller, QStringLiteral("30"));
  model::Document& document = controller.document();
  ASSERT_EQ(document.finalState.bodies.size(), 2u);
  // The first body in the container is hidden; the second, reached by ++begin(), stays visible
  // until the last part of the test.
  const int hidden = document.finalState.bodies.begin()->first;
  window->toggleHidden(hidden);
  const QString path = dir.file(QStringLiteral("k.step"));
  FileDialogAnswers files(path);

  window->exportBodies();
  EXPECT_EQ(toastText(*window), QStringLiteral("1 Körper nach k.step exportiert"));
  // Read before the next export, which writes to the same path and replaces this file.
  io::ImportResult visible = io::importShapes(path);
  ASSERT_EQ(visible.bodies.size(), 1);
  EXPECT_EQ(visible.bodies[0].name, document.bodyName((++document.finalState.bodies.begin())->first));

  // Naming a body by its id exports it although it is hidden, and leaves out the visible one.
  window->exportBodies(hidden);
  io::ImportResult alone = io::importShapes(path);
  ASSERT_EQ(alone.bodies.size(), 1);
  EXPECT_EQ(alone.bodies[0].name, document.bodyName(hidden));

  // Now both bodies are hidden. Unlike a document without bodies, which gets a toast, this case
  // reports in a message box.
  window->toggleHidden((++document.finalState.bodies.begin())->first);
  // Has to exist before the export, because the modal box holds up exportBodies until it is
  // answered.
  ModalAnswer box(QStringLiteral("OK"));
  window->exportBodies();
  EXPECT_EQ(box.seen().title, QStringLiteral("Tarvik"));
  EXPECT_TRUE(box.seen().text.contains(QStringLiteral("Keine Körper zum Exportieren")));
}

TEST(ExportBodies, FinerMeshQualityGivesMoreTriangles) {
  TempDir dir;
  auto window = shownWindow();
  // A cylinder: its curved face is where the mesh quality shows.
  window->context().document()->document().addFeature(QStringLiteral("cylinder"), {}, -1);
  window->context().document()->commit(QStringLiteral("Zylinder"));
  ASSERT_EQ(window->context().document()->document().finalState.bodies.size(), 1u);
  qint64 triangles[2] = {};
  // The smaller value is the finer mesh, so triangles[0] has to be the larger count.
  const double qualities[2] = {0.005, 0.1};
  for (int i = 0; i < 2; ++i) {
    // The same window exports twice, so the setting has to be read at each export and not once at
    // the start.
    QSettings().setValue(QStringLiteral("meshQuality"), qualities[i]);
    const QString path = dir.file(QStringLiteral("z%1.stl").arg(i));
    FileDialogAnswers files(path);
    window->exportBodies();
    triangles[i] = stlTriangles(path);
  }
  // Without this a coarse export that wrote no file would count as -1 and let the comparison below
  // pass.
  EXPECT_GT(triangles[1], 0);
  EXPECT_GT(triangles[0], triangles[1]);
}

TEST(CommandLineFiles, FirstPositionalFileOpensAsAbsolutePath) {
  TempDir dir;
  ASSERT_TRUE(writeBoxes(dir.file(QStringLiteral("box.step")), {QStringLiteral("Box")}));
  // Holds two bodies, so the title and the single body expected below tell whether the first file
  // was opened, and that one alone.
  ASSERT_TRUE(writeBoxes(dir.file(QStringLiteral("zwei.step")), {QStringLiteral("A"), QStringLiteral("B")}));
  auto window = shownWindow();
  QCommandLineParser parser;
  app::setupCommandLine(parser);
  const QString cwd = QDir::currentPath();
  // The arguments are bare names, which resolve against the working directory.
  QDir::setCurrent(dir.path());
  // The first entry stands for the program's name and is not a positional argument. parse reports
  // errors by its result, where process would end the test program.
  ASSERT_TRUE(
      parser.parse({QStringLiteral("tarvik"), QStringLiteral("box.step"), QStringLiteral("zwei.step")}));
  app::openCommandLineFiles(parser, window.get());
  // The working directory belongs to the whole process, so later tests would otherwise run in the
  // temporary folder.
  QDir::setCurrent(cwd);
  EXPECT_EQ(window->context().document()->title(), QStringLiteral("box"));
  ASSERT_EQ(window->context().document()->document().features.size(), 1u);
  EXPECT_EQ(window->context().document()->document().features[0]->type, QStringLiteral("import"));
  EXPECT_EQ(window->context().document()->document().finalState.bodies.size(), 1u);
}

TEST(CommandLineFiles, ProgramOpensTheStepFileAndTakesTheScreenshot) {
  QTemporaryDir home;
  const QString step = QDir(home.path()).filePath(QStringLiteral("box.step"));
  ASSERT_TRUE(writeBoxes(step, {QStringLiteral("Box")}));
  const QString png = screenshotPath(QStringLiteral("open-step.png"));
  // A picture left by an earlier run would otherwise pass the size check at the end.
  QFile::remove(png);
  TarvikCall call;
  call.args = {QStringLiteral("box.step"), QStringLiteral("--screenshot"), png};
  // The file is given as a bare name, so the program has to find it from its own working
  // directory.
  call.workDir = home.path();
  // Settings in the temporary folder keep the user's own settings and those of other tests out of
  // the run.
  call.configHome = QDir(home.path()).filePath(QStringLiteral("config"));
  call.env = {QStringLiteral("DISPLAY=") + qEnvironmentVariable("DISPLAY"),
              QStringLiteral("LIBGL_ALWAYS_SOFTWARE=1")};
  const TarvikRun run = runTarvik(call);
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  // The size of the window when no --size is given. A missing or unreadable picture loads as a
  // null image and fails here too.
  EXPECT_EQ(QImage(png).size(), QSize(1600, 980));
}

}  // namespace
}  // namespace tvk::test
