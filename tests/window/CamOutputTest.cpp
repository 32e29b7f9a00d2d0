// What the milling panel makes: the toolpaths drawn over the model with
// their summary, the G-code file, the example set-up, and the command-line
// run as a user starts it, its program read back and cut in the simulator.
#include "app/automation/ExampleModels.h"
#include "app/platform/FileDialogs.h"
#include "app/theme/Theme.h"
#include "app/view/OcctColor.h"
#include "cam/PostProcess.h"
#include "drawing/NumberFormat.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/GcodeReader.h"
#include "tests/support/MillChecks.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/window/CamFixtures.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepBndLib.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepTools.hxx>
#include <Bnd_Box.hxx>
#include <Prs3d_LineAspect.hxx>
#include <TColStd_ListOfInteger.hxx>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::CamPanelWidget;

// A 120 × 80 × 20 plate with a 40 × 30 pocket 5 mm deep and three ⌀6 holes.
TopoDS_Shape pocketPlate() {
  // The holes are cut from z -1 to z 21, beyond both sides of the plate. The pocket box spans x 40
  // to 80, y 25 to 55 and z 15 to 25, so it sticks out 5 mm above the top at z 20 and leaves a
  // floor at z 15.
  TopoDS_Shape plate = drilledPlate(120, 80, 20, {{15, 15, 6}, {105, 15, 6}, {105, 65, 6}});
  return BRepAlgoAPI_Cut(plate, BRepPrimAPI_MakeBox(gp_Pnt(40, 25, 15), 40, 30, 10).Shape()).Shape();
}

// Face milling, the pocket and the three holes, added as a user picks them.
CamPanelWidget* threeOperations(app::MainWindow& window, int plate) {
  // The order matters: each operation takes the faces selected at the moment it is added, so a
  // selection comes before its addOperation. Face milling is added first, before any face has been
  // picked. The list rows are then 0 face milling, 1 pocket and 2 drilling, which the tests rely
  // on when they pick a row.
  CamPanelWidget* panel = camPanel(window);
  if (!panel) return nullptr;
  panel->addOperation(0, true);
  // Picks the pocket floor by its height: the plate's top lies at z 20 and its bottom at z 0, so
  // neither passes the test for z 15. The adaptor reports the axis of the underlying plane, not
  // the orientation of the face.
  selectFaces(window, plate, facesWhere(bodyShape(window, plate), [](const BRepAdaptor_Surface& s) {
                return s.GetType() == GeomAbs_Plane && s.Plane().Axis().Direction().Z() > 0.999 &&
                       std::abs(s.Plane().Location().Z() - 15) < 1e-6;
              }));
  panel->addOperation(2, true);
  // selectFaces clears the earlier selection unless told to add, so the pocket floor does not end
  // up among the faces to drill.
  selectFaces(window, plate, holeFaces(bodyShape(window, plate), 6));
  panel->addOperation(3, true);
  window.context().viewer()->context->ClearSelected(false);
  return panel;
}

// Counts the separate polylines of a preview shape; the test below expects one wire for each run
// that feedAndRapidRuns finds.
int wires(const TopoDS_Shape& shape) {
  int n = 0;
  for (TopExp_Explorer ex(shape, TopAbs_WIRE); ex.More(); ex.Next()) ++n;
  return n;
}

// Runs of moves of one mode that go somewhere, each counted from where the
// run before it ended.
std::pair<int, int> feedAndRapidRuns(const std::vector<cam::Toolpath>& paths) {
  // For rapids to (0,0,5) and (10,0,5), feeds to (10,0,-1) and (20,0,-1), then a rapid to
  // (20,0,5), the first rapid run moves 10 mm, the feed run plunges and cuts, and the last rapid
  // lifts 6 mm. The result is one feed run and two rapid runs.
  int feeds = 0, rapids = 0;
  for (const cam::Toolpath& path : paths) {
    bool moved = false;
    for (std::size_t i = 0; i < path.moves.size(); ++i) {
      const cam::Move& m = path.moves[i];
      // The first move of a path has no point before it, so it adds no distance. Paths are counted
      // separately and the gap between two of them is not a run.
      if (i > 0) {
        const cam::Move& p = path.moves[i - 1];
        if (gp_Pnt(m.x, m.y, m.z).Distance(gp_Pnt(p.x, p.y, p.z)) >= 1e-7) moved = true;
      }
      // A run ends at the last move or where the next move has another mode. The next run's first
      // move is still measured from this run's end point, so a single plunge counts as a run of
      // its own.
      const bool ends = i + 1 == path.moves.size() || path.moves[i + 1].mode != m.mode;
      if (ends) {
        // A run that stays on one point is dropped, since it gives no line to draw. The flag is
        // cleared either way, so that movement in one run does not count for the next.
        if (moved) ++(m.mode == cam::Move::Feed ? feeds : rapids);
        moved = false;
      }
    }
  }
  return {feeds, rapids};
}

void setField(QDoubleSpinBox* field, double value) {
  // setValue alone does not emit editingFinished, which Qt sends when the user presses Enter or
  // leaves the field. Emitting it by hand makes the change arrive as a finished edit.
  field->setValue(value);
  Q_EMIT field->editingFinished();
}

TEST(CamOutput, PathsAreDrawnOverTheModelAndSummed) {
  auto window = shownWindow();
  const int plate = addImportedBody(*window, pocketPlate(), "Platte");
  CamPanelWidget* panel = threeOperations(*window, plate);
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(panel->operationList->count(), 3);
  EXPECT_TRUE(panel->computePaths());
  const Handle(AIS_InteractiveContext)& context = window->context().viewer()->context;
  // There are two objects however many operations there are: the first gathers the cutting moves
  // of the three paths, the second their rapid moves.
  ASSERT_EQ(panel->previewObjects().size(), 2u);
  const Handle(AIS_Shape) cuts = Handle(AIS_Shape)::DownCast(panel->previewObjects()[0]);
  const Handle(AIS_Shape) rapids = Handle(AIS_Shape)::DownCast(panel->previewObjects()[1]);
  for (const Handle(AIS_Shape) & object : {cuts, rapids}) {
    ASSERT_FALSE(object.IsNull());
    EXPECT_TRUE(context->IsDisplayed(object));
    // An object without active selection modes cannot be picked, so a click on a line goes through
    // to the part behind it.
    TColStd_ListOfInteger modes;
    context->ActivatedModes(object, modes);
    EXPECT_TRUE(modes.IsEmpty()) << "the lines cannot be picked";
  }
  Quantity_Color shown;
  cuts->Color(shown);
  // Compared with a small tolerance because the colour passes through floating-point conversion on
  // its way from the theme to the viewer.
  EXPECT_LT(shown.Distance(app::toOcctColor(app::Theme::instance().accent3, Quantity_TOC_sRGB)), 1e-5);
  EXPECT_EQ(cuts->Attributes()->WireAspect()->Aspect()->Type(), Aspect_TOL_SOLID);
  EXPECT_EQ(rapids->Attributes()->WireAspect()->Aspect()->Type(), Aspect_TOL_DASH);
  const auto [feeds, rapidRuns] = feedAndRapidRuns(panel->toolpaths());
  EXPECT_EQ(wires(cuts->Shape()), feeds);
  EXPECT_EQ(wires(rapids->Shape()), rapidRuns);

  double minutes = 0, cut = 0, rapid = 0;
  for (const cam::Toolpath& p : panel->toolpaths()) {
    minutes += p.minutes;
    cut += p.cutLength;
    rapid += p.rapidLength;
  }
  // Toolpaths follow the order of the operations, so index 2 is the drilling. Its three holes are
  // also what the fixed "3 Bohrungen" in the expected summary rests on.
  EXPECT_EQ(panel->toolpaths()[2].holes.size(), 3u);
  // The lengths are summed in millimetres and shown in metres, hence the division by 1000: a cut
  // length of 2500 appears as 2.5 m with two decimals.
  EXPECT_EQ(panel->messageLabel->text(),
            QStringLiteral("<b>Laufzeit ca. %1 min</b><br>Fräsweg %2 m · Eilgang %3 m · 3 Bohrungen")
                .arg(drawing::formatNumber(minutes, 1), drawing::formatNumber(cut / 1000, 2),
                     drawing::formatNumber(rapid / 1000, 2)));

  // A pocket too small for its cutter is listed under the summary; the
  // others are still drawn.
  panel->operationList->setCurrentRow(1);
  // The value fields belong to the selected row, so the pocket is selected first. A 60 mm cutter
  // is wider than both sides of the 40 × 30 pocket and cannot fit.
  setField(panel->valueFields[CamPanelWidget::Diameter], 60);
  EXPECT_TRUE(panel->previewObjects().empty()) << "an edit drops the old lines";
  EXPECT_FALSE(panel->computePaths());
  EXPECT_TRUE(panel->messageLabel->text().endsWith(QStringLiteral(
      "<br><span style='color:#ffb44c'>2. Tasche: Tasche: Werkzeug zu groß für die Tasche</span>")))
      << panel->messageLabel->text().toStdString();
  // One failed operation makes computePaths return false, yet the lines of the face milling and
  // the holes are drawn. A false result therefore does not mean that nothing was computed.
  ASSERT_EQ(panel->previewObjects().size(), 2u);
  EXPECT_GT(wires(Handle(AIS_Shape)::DownCast(panel->previewObjects()[0])->Shape()), 0);

  // The close button takes the lines out of the view.
  const std::vector<Handle(AIS_InteractiveObject)> shownLines = panel->previewObjects();
  // The handles were copied before the click, so the objects stay alive and can still be asked
  // about once the panel has let go of them.
  panel->findChild<QToolButton*>(QStringLiteral("TitleButton"))->click();
  for (const Handle(AIS_InteractiveObject) & object : shownLines) EXPECT_FALSE(context->IsDisplayed(object));

  // Without operations the reason is shown in red, and nothing is drawn.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The CAM data is emptied directly in the document, so the panel opened next finds no
  // operations. This is a different case from a failed one: the message is the reason alone,
  // without a summary.
  window->context().document()->document().cam = {};
  panel = camPanel(*window);
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->computePaths());
  EXPECT_EQ(panel->messageLabel->text(),
            QStringLiteral("<span style='color:#ff6b6b'>Noch keine Operationen</span>"));
  EXPECT_TRUE(panel->previewObjects().empty());
}

TEST(CamOutput, SavingProposesTheTitleAndWritesAtomically) {
  auto window = shownWindow();
  const int plate = addImportedBody(*window, pocketPlate(), "Platte");
  CamPanelWidget* panel = threeOperations(*window, plate);
  ASSERT_NE(panel, nullptr);
  const TempDir dir;
  // Sets the folder that the first proposal has to start in. Later proposals are expected to
  // follow the folder of the last save instead.
  QSettings().setValue(QStringLiteral("lastDir"), dir.path());
  QDir(dir.path()).mkdir(QStringLiteral("out"));
  std::vector<app::platform::FileDialogRequest> asked;
  QString answer;
  // Stands in for the file dialog: it records each request and returns whatever the answer
  // variable holds at that moment, so a new path can be set before each save. It refers to local
  // variables and has to be removed before they go out of scope.
  app::platform::setFileDialogOverride([&](const app::platform::FileDialogRequest& request) {
    asked.push_back(request);
    return QStringList{answer};
  });
  struct Case {
    int dialect;
    const char* suffix;
  };
  const QString title = window->context().document()->title();
  // Dialect 0 comes last on purpose of the steps below: it stays chosen while teil.ngc is used for
  // the failing saves. The three suffixes also give three separate files in the folder.
  for (const Case& c : {Case{2, "nc"}, Case{1, "gcode"}, Case{0, "ngc"}}) {
    SCOPED_TRACE(c.suffix);
    panel->dialectChoice->setCurrentIndex(c.dialect);
    answer = QDir(dir.path()).filePath(QStringLiteral("out/teil.") + QString::fromLatin1(c.suffix));
    // Hidden before each save so that a message left from the previous round is not mistaken for
    // this one's.
    window->context().toast()->hide();
    panel->saveGcode();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().caption, QStringLiteral("G-Code speichern"));
    EXPECT_EQ(asked.back().filter, QStringLiteral("G-Code (*.ngc *.nc *.gcode *.tap)"));
    // Only the first request starts in the folder from the settings. After teil.nc has been saved
    // to "out", the second and third proposals start there. The file name is the document's title
    // with the dialect's suffix.
    EXPECT_EQ(asked.back().dir, QDir(asked.size() == 1 ? dir.path() : dir.file(QStringLiteral("out")))
                                    .filePath(title + QLatin1Char('.') + QString::fromLatin1(c.suffix)));
    EXPECT_EQ(toastText(*window),
              QStringLiteral("G-Code gespeichert: teil.") + QString::fromLatin1(c.suffix));
    EXPECT_FALSE(toastWarns(*window));
    // The panel keeps saying it after the toast has gone.
    EXPECT_TRUE(panel->messageLabel->text().endsWith(QStringLiteral("G-Code gespeichert: teil.") +
                                                     QString::fromLatin1(c.suffix)));
    const GcodeProgram program = readGcode(readAll(answer).toStdString());
    EXPECT_EQ(program.error, "");
    EXPECT_GT(program.moves.size(), 100u);
  }
  EXPECT_EQ(app::platform::lastDir(), dir.file(QStringLiteral("out")));

  // A folder that does not exist: no file, and a warning that names it.
  window->context().toast()->hide();
  // The folder "fehlt" is not created anywhere in this test, so the write has to fail and the save
  // may not create the folder quietly.
  answer = dir.file(QStringLiteral("fehlt/teil.ngc"));
  panel->saveGcode();
  EXPECT_FALSE(QFileInfo::exists(answer));
  EXPECT_TRUE(window->context().toast()->isVisible());
  EXPECT_TRUE(toastWarns(*window));
  EXPECT_TRUE(toastText(*window).startsWith(QStringLiteral("G-Code nicht gespeichert: „") + answer))
      << toastText(*window).toStdString();
  app::platform::setFileDialogOverride({});

  // A disk that fills up leaves the earlier file as it was.
  const QString earlier = dir.file(QStringLiteral("out/teil.ngc"));
  const QByteArray before = readAll(earlier);
  // The write fails under a full disk, and the content read beforehand must still be there: the
  // existing program may not be truncated before the new one is complete.
  EXPECT_FALSE(withFullDisk([&] { return panel->writeGcodeFile(earlier); }));
  EXPECT_EQ(readAll(earlier), before);
  // Still the three programs from the loop, teil.nc, teil.gcode and teil.ngc; the failed write has
  // left no additional visible file beside them.
  EXPECT_EQ(QDir(dir.file(QStringLiteral("out"))).entryList(QDir::Files).size(), 3);

  // A name typed without suffix gets the dialect's, as the proposal had it.
  app::platform::setFileDialogOverride([&](const app::platform::FileDialogRequest&) {
    return QStringList{dir.file(QStringLiteral("out/programm"))};
  });
  // Index 1 is the dialect with the suffix "gcode", so the typed name "programm" must become
  // programm.gcode, and no file may appear under the bare name.
  panel->dialectChoice->setCurrentIndex(1);
  panel->saveGcode();
  app::platform::setFileDialogOverride({});
  EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("out/programm.gcode"))));
  EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("out/programm"))));
  EXPECT_EQ(toastText(*window), QStringLiteral("G-Code gespeichert: programm.gcode"));
}

// The lines of each operation's block, by the operation's number in its comment.
std::map<int, QStringList> blocks(const QString& program) {
  // Lines before the first numbered comment are dropped because the number is still 0. A comment
  // such as "(2: Tasche" switches to 2 before it is stored, so it opens its own block. Whatever
  // follows the last operation, such as the program's end, lands in the last block.
  std::map<int, QStringList> out;
  int current = 0;
  static const QRegularExpression comment(QStringLiteral("^\\((\\d+): "));
  for (const QString& line : program.split(QLatin1Char('\n'))) {
    const QRegularExpressionMatch m = comment.match(line);
    if (m.hasMatch()) current = m.captured(1).toInt();
    if (current > 0) out[current] << line;
  }
  return out;
}

// Each step computes the paths, changes an operation and then writes without computing again. The
// written file must match the document as it is at that moment, not the paths held from before the
// edit.
TEST(CamOutput, EditsAfterComputingNeverReachTheProgramWithOldPaths) {
  auto window = shownWindow();
  const int plate = addImportedBody(*window, pocketPlate(), "Platte");
  CamPanelWidget* panel = threeOperations(*window, plate);
  ASSERT_NE(panel, nullptr);
  const TempDir dir;
  const QString path = dir.file(QStringLiteral("teil.ngc"));

  ASSERT_TRUE(panel->computePaths());
  panel->operationList->setCurrentRow(1);
  setField(panel->valueFields[CamPanelWidget::Feed], 650);
  ASSERT_TRUE(panel->writeGcodeFile(path));
  // Block 2 is the pocket, row 1 in the list, because the numbers in the program start at 1.
  // Looking at this block alone keeps the feeds of the other operations out of the check.
  const QStringList pocket = blocks(QString::fromUtf8(readAll(path)))[2];
  ASSERT_FALSE(pocket.isEmpty());
  EXPECT_TRUE(pocket.filter(QStringLiteral(" F650")).size() > 0) << pocket.join('\n').toStdString();
  EXPECT_TRUE(pocket.filter(QStringLiteral(" F800")).isEmpty());

  ASSERT_TRUE(panel->computePaths());
  // With the face milling deleted, the others move up: the pocket becomes number 1 and the
  // drilling number 2.
  panel->operationList->setCurrentRow(0);
  panel->deleteOperation();
  ASSERT_TRUE(panel->writeGcodeFile(path));
  const QString program = QString::fromUtf8(readAll(path));
  EXPECT_FALSE(program.contains(QStringLiteral("Planfräsen")));
  const std::map<int, QStringList> written = blocks(program);
  const QJsonArray ops = window->context().document()->document().cam.value("ops").toArray();
  ASSERT_EQ(written.size(), 2u);
  for (const auto& [n, lines] : written) {
    SCOPED_TRACE(n);
    // The block number starts at 1 and the array index at 0. The tool number is read from the
    // operation itself, since after a deletion it need not equal the operation's position.
    // Comparing whole lists demands exactly one tool change in each block.
    const int no = CamPanelWidget::readTool(ops.at(n - 1).toObject().value("tool").toObject()).no;
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^T\\d+ M6$"))),
              QStringList{QStringLiteral("T%1 M6").arg(no)});
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("(%1: %2").arg(n).arg(n == 1 ? "Tasche" : "Bohren")));
  }
  // The pocket fails with a 60 mm cutter: the file is written without it,
  // and the toast says so.
  panel->operationList->setCurrentRow(0);
  // Row 0 is the pocket now that the face milling is gone.
  setField(panel->valueFields[CamPanelWidget::Diameter], 60);
  EXPECT_FALSE(panel->computePaths());
  app::platform::setFileDialogOverride([&](const app::platform::FileDialogRequest&) {
    return QStringList{dir.file(QStringLiteral("rest.ngc"))};
  });
  panel->saveGcode();
  app::platform::setFileDialogOverride({});
  EXPECT_EQ(toastText(*window),
            QStringLiteral("G-Code gespeichert: rest.ngc – 1 Operation(en) ohne Bahn ausgelassen"));
  EXPECT_TRUE(toastWarns(*window));
  const QString rest = QString::fromUtf8(readAll(dir.file(QStringLiteral("rest.ngc"))));
  EXPECT_FALSE(rest.contains(QStringLiteral("Tasche")));
  // The drilling keeps its number 2 although block 1 is left out, so the numbers in the file still
  // agree with the list in the panel.
  EXPECT_TRUE(rest.contains(QStringLiteral("(2: Bohren")));
}

TEST(CamOutput, TheExampleMillsTheTopTheOutlineAndTheSmallestVerticalHoles) {
  auto window = shownWindow();
  app::DocumentController* controller = window->context().document();
  // Holes ⌀5 and two ⌀6,6; a ⌀4 boss on top and a tilted ⌀5 hole, which
  // must not be drilled.
  TopoDS_Shape part = drilledPlate(120, 80, 20, {{20, 20, 5}, {50, 20, 6.6}, {80, 20, 6.6}});
  // The boss has the smallest vertical cylinder face of the part, ⌀4 against ⌀5. Choosing by
  // diameter and direction alone would drill it, so the example has to tell an outer cylinder from
  // a hole.
  part = BRepAlgoAPI_Fuse(part, BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(90, 60, 20), gp::DZ()), 2, 10).Shape())
             .Shape();
  // The cylinder leans 0.4 mm in x for each mm of height: its axis crosses z 0 at x 24 and z 20 at
  // x 32, so it passes right through the plate. It has the same ⌀5 as the vertical hole, and its
  // direction is what rules it out.
  part = BRepAlgoAPI_Cut(
             part, BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(20, 50, -10), gp_Dir(0.4, 0, 1)), 2.5, 45).Shape())
             .Shape();
  const int plate = addImportedBody(*window, part, "Platte");
  CamPanelWidget* panel = camPanel(*window);
  ASSERT_NE(panel, nullptr);
  const int count = controller->entryCount();
  panel->createExample();
  // The whole example is one history entry, so a single undo takes back its three operations
  // together.
  EXPECT_EQ(controller->entryCount(), count + 1);
  EXPECT_EQ(controller->undoLabel(), QStringLiteral("CAM-Beispiel"));
  const QJsonObject cam = controller->document().cam;
  EXPECT_EQ(cam.value("body").toInt(), plate);
  const QJsonArray ops = cam.value("ops").toArray();
  ASSERT_EQ(ops.size(), 3);
  // Takes the operation as a copy, so the original keeps its keys. What remains is compared as a
  // whole object, which also catches an unexpected extra key; the tool is compared on its own and
  // the faces are checked by their geometry further down.
  const auto without = [](QJsonObject op, const char* key) {
    op.remove(QLatin1String(key));
    return op;
  };
  EXPECT_EQ(without(ops[0].toObject(), "tool"),
            (QJsonObject{{"kind", 0}, {"faces", QJsonArray()}, {"depth", 1}}));
  EXPECT_EQ(ops[0].toObject().value("tool").toObject(),
            CamPanelWidget::writeTool({1, 0, 40, 1500, 250, 9000, 1, 0.7}));
  EXPECT_EQ(without(without(ops[1].toObject(), "tool"), "faces"),
            (QJsonObject{{"kind", 1}, {"outside", true}}));
  EXPECT_EQ(ops[1].toObject().value("tool").toObject(),
            CamPanelWidget::writeTool({2, 0, 8, 800, 250, 9000, 4, 0.45}));
  EXPECT_EQ(without(without(ops[2].toObject(), "tool"), "faces"), (QJsonObject{{"kind", 3}, {"peck", 4}}));
  // The drill's diameter is 5, that of the smallest vertical hole; the two ⌀6.6 holes are left
  // undrilled.
  EXPECT_EQ(ops[2].toObject().value("tool").toObject(),
            CamPanelWidget::writeTool({3, 1, 5, 150, 150, 2000, 2, 0.45}));
  EXPECT_EQ(panel->operationList->count(), 3);

  // The faces found again: the bottom at z 0 and the one vertical ⌀5 hole.
  cam::Setup setup;
  std::vector<cam::Operation> read;
  TopoDS_Shape body;
  QString error;
  // Resolves the stored face references against the current body and hands back real faces, so the
  // checks below look at geometry rather than at the stored JSON.
  ASSERT_TRUE(panel->refresh(setup, read, body, error)) << error.toStdString();
  ASSERT_EQ(read[1].faces.size(), 1u);
  Bnd_Box bottom;
  BRepBndLib::Add(read[1].faces.front(), bottom);
  // If the highest point of the face's box is at z 0, the whole face lies there, which makes it
  // the underside. The box is widened by the face's own tolerance, so an exact 0 cannot be
  // expected.
  EXPECT_NEAR(bottom.CornerMax().Z(), 0, 1e-6);
  ASSERT_EQ(read[2].faces.size(), 1u);
  // The location is some point on the hole's axis, so its height says nothing. X and Y are enough
  // to identify the vertical hole at (20, 20).
  const gp_Pnt axis = BRepAdaptor_Surface(read[2].faces.front()).Cylinder().Location();
  EXPECT_NEAR(axis.X(), 20, 1e-6);
  EXPECT_NEAR(axis.Y(), 20, 1e-6);

  // A body that is gone: nothing is committed.
  controller->document().features.clear();
  controller->commit(QStringLiteral("Alles löschen"));
  const int entries = controller->entryCount();
  panel->createExample();
  EXPECT_EQ(controller->entryCount(), entries);
}

// The bracket's program, read back: its comments name the tools in order
// (T1, T2, T3 of the example).
std::vector<SimCutter> cuttersOf(const GcodeProgram& program) {
  std::vector<SimCutter> cutters;
  static const QRegularExpression tool(QStringLiteral("^\\d+: .* – (Schaftfräser|Bohrer) ⌀([0-9,]+)$"));
  for (const std::string& c : program.comments) {
    const QRegularExpressionMatch m = tool.match(QString::fromStdString(c));
    if (m.hasMatch())
      cutters.push_back({m.captured(2).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(),
                         m.captured(1) == QLatin1String("Bohrer")});
  }
  return cutters;
}

TEST(CamOutput, CommandLineRunWritesAProgramThatCutsCleanly) {
  const TempDir home;
  const QString ngc = home.file(QStringLiteral("out.ngc"));
  const TarvikRun run = runWithWindow(
      home.path(), {QStringLiteral("--demo"), QStringLiteral("bracket"), QStringLiteral("--cam"), ngc});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(
      QRegularExpression(QStringLiteral("(^|\\n)CAM: ok – Laufzeit ca. [0-9,]+ min · Fräsweg "))))
      << run.err.toStdString();
  const GcodeProgram program = readGcode(readAll(ngc).toStdString());
  ASSERT_EQ(program.error, "");
  const std::vector<SimCutter> cutters = cuttersOf(program);
  // Must be exactly three before the loop below, which uses the tool number minus 1 as an index
  // into this list.
  ASSERT_EQ(cutters.size(), 3u);

  // The same bracket here, for its stock; the program's zero is the stock's
  // top front-left corner.
  model::Document doc;
  // The command ran in a process of its own, so the model is rebuilt here to get the body and
  // stock that the program is measured against.
  ASSERT_TRUE(app::fillExample(doc, QStringLiteral("bracket"), [&doc] { doc.recompute(); }));
  const TopoDS_Shape body = doc.finalState.bodies.begin()->second.shape;
  const cam::StockBox stock = cam::stockBox(body, cam::Setup());
  std::vector<cam::Operation> ops(3);
  std::vector<cam::Toolpath> paths(3);
  for (const GcodeMove& m : program.moves) {
    // Leaves out moves before the first tool change and those with a coordinate not yet set, which
    // the reader marks as NaN. The range check also keeps the index within the three operations.
    if (m.tool < 1 || m.tool > 3 || std::isnan(m.x) || std::isnan(m.y) || std::isnan(m.z)) continue;
    const std::size_t k = std::size_t(m.tool - 1);
    ops[k].tool.d = cutters[k].d;
    ops[k].tool.type = cutters[k].drill ? 1 : 0;
    // Moves the point from program zero back into model coordinates. With a stock top at z 20, a
    // program height of -1 becomes z 19.
    paths[k].moves.push_back({m.rapid ? cam::Move::Rapid : cam::Move::Feed, m.x + stock.xmin,
                              m.y + stock.ymin, m.z + stock.zmax, m.feed});
  }
  MillSimulator sim(stock.xmin, stock.ymin, stock.xmax, stock.ymax, stock.zmax, 0.5);
  // The simulator cuts the stock with the moves read from the file, not with the panel's paths, so
  // mistakes in the written G-code show up here as well.
  const MillFindings f = machine(sim, body, stock, ops, paths);
  EXPECT_TRUE(f.rapidHits.empty()) << joined(f.rapidHits);
  EXPECT_TRUE(f.gouges.empty()) << joined(f.gouges);
  EXPECT_TRUE(f.outside.empty()) << joined(f.outside);

  // Without a body: the line says why, and neither the program nor the
  // screenshot of a run that made none is written.
  const QString none = home.file(QStringLiteral("none.ngc"));
  const QString png = home.file(QStringLiteral("leer.png"));
  const TarvikRun empty =
      runWithWindow(home.path(), {QStringLiteral("--cam"), none, QStringLiteral("--screenshot"), png});
  // The exit status tells the outcomes apart: 0 for a complete program, 2 when there is no body to
  // machine, and 3 in the next test, where one operation failed but a file was written.
  EXPECT_EQ(empty.code, 2) << empty.err.toStdString();
  EXPECT_TRUE(empty.err.contains(QStringLiteral("CAM: FEHLER – Für CAM wird ein Körper benötigt\n")))
      << empty.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(none));
  EXPECT_FALSE(QFileInfo::exists(png));
}

// The bottom of this part is a shallow dome, which no contour can follow:
// the example's contour fails, the rest is written.
TEST(CamOutput, CommandLineRunWithAFailedOperationSaysSoAndEndsWithStatus3) {
  const TempDir home;
  // The sphere's centre is at z 505 and its radius is 500, so its lowest point is at z 5 above the
  // middle of the box. At the corners, 28.3 mm away, it has risen to about z 5.8. The part keeps a
  // flat top at z 10 for the face milling but has no flat bottom.
  const TopoDS_Shape dome = BRepAlgoAPI_Common(BRepPrimAPI_MakeBox(40, 40, 10).Shape(),
                                               BRepPrimAPI_MakeSphere(gp_Pnt(20, 20, 505), 500).Shape())
                                .Shape();
  const QString brep = home.file(QStringLiteral("kuppe.brep"));
  ASSERT_TRUE(BRepTools::Write(dome, brep.toLocal8Bit().constData()));
  const QString ngc = home.file(QStringLiteral("kuppe.ngc"));
  const TarvikRun run = runWithWindow(home.path(), {brep, QStringLiteral("--cam"), ngc});
  EXPECT_EQ(run.code, 3) << run.err.toStdString();
  // The failed operation and why, as plain text.
  EXPECT_TRUE(
      run.err.contains(QStringLiteral("CAM: FEHLER – 2. Kontur: Kontur: nur waagerechte ebene Flächen")))
      << run.err.toStdString();
  // Status 3 still comes with a usable file: it must read without error and contain moves from the
  // operations that succeeded.
  const GcodeProgram program = readGcode(readAll(ngc).toStdString());
  EXPECT_EQ(program.error, "");
  EXPECT_FALSE(program.moves.empty()) << "the face milling is written";
}

TEST(CamOutput, ScreenshotOfTheCommandLineRun) {
  const TempDir home;
  const QString png = screenshotPath(QStringLiteral("cam-preview.png"));
  // Removes the image of an earlier run, so that finding the file afterwards proves this run has
  // written it.
  QFile::remove(png);
  const TarvikRun run = runWithWindow(
      home.path(), {QStringLiteral("--demo"), QStringLiteral("bracket"), QStringLiteral("--cam"),
                    home.file(QStringLiteral("out.ngc")), QStringLiteral("--screenshot"), png});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(QStringLiteral("CAM: ok – "))) << run.err.toStdString();
  EXPECT_TRUE(QFileInfo::exists(png));
}

}  // namespace
}  // namespace tvk::test
