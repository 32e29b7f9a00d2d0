// The command line's steps after the drawing, driven in the window with fake
// simulation and analysis panels in place of the areas this version does not
// have: what each step hands over, when, how the run ends, and the order in
// which the steps stop one another. The steps wait a fiftieth of their delays
// here, and a run's end is recorded instead of ending the test program.
#include "app/WindowModules.h"
#include "app/panel/AreaPanels.h"
#include "app/platform/AppUpdate.h"
#include "app/shell/DocumentController.h"
#include "app/shell/WindowModule.h"
#include "app/startup/CommandLineActions.h"
#include "app/startup/OutputSteps.h"
#include "app/startup/StepTiming.h"
#include "app/view/GrabWidgetImage.h"
#include "io/ShapeBlob.h"
#include "model/Component.h"
#include "model/Document.h"
#include "model/GeomSignature.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/window/ParsedCommandLine.h"
#include "tests/window/WindowFixtures.h"
#include "tests/window/WindowToolsFixtures.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <GProp_GProps.hxx>
#include <GeomAbs_SurfaceType.hxx>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>

namespace tvk::test {
namespace {

// Steps wait a fiftieth of their real delays: 800 ms becomes 16, 1500 becomes 30, 4000 becomes 80
// and 5000 becomes 100. Lower bounds on times go through scaled(), so changing the factor here
// changes the steps and the expectations together.
constexpr double kDelayFactor = 0.02;

// Rounds to the nearest millisecond, so a very small delay can become 0 and a check such as "not
// before scaled(x)" would then hold by itself.
int scaled(int ms) {
  return int(std::lround(ms * kDelayFactor));
}

// The ends of one run and what it printed on standard error.
class RunEnds {
 public:
  // The clock starts before the delays are shortened and before a step is called, so a time read
  // from it is never shorter than the time since the step. That makes the GE checks on elapsed
  // times valid lower bounds.
  RunEnds() {
    clock.start();
    app::setStepDelayFactor(kDelayFactor);
    // The callback writes into this object through its address and adds to both vectors together,
    // so statuses[i] and at[i] describe the same end. It only records: the code that reported the
    // end goes on running, which is why a second, unwanted end can be seen.
    app::setCommandLineEndOverride([this](int status) {
      statuses.push_back(status);
      at.push_back(clock.elapsed());
    });
    // GoogleTest allows one capture of standard error at a time. Two RunEnds must therefore not
    // overlap while both capture, and a test with several runs gives each its own scope.
    testing::internal::CaptureStderr();
  }
  // The override goes first, since it points at this object. The delay factor returns to 1 for
  // whatever runs next, and a capture that lines() has not ended is ended here, so that a test
  // that leaves early does not block the next capture.
  ~RunEnds() {
    app::setCommandLineEndOverride({});
    app::setStepDelayFactor(1);
    if (capturing_) testing::internal::GetCapturedStderr();
  }
  // A copy would leave the installed callback pointing at the first object and would end the same
  // capture twice.
  RunEnds(const RunEnds&) = delete;
  RunEnds& operator=(const RunEnds&) = delete;

  // Waits for that many ends, then a little longer for one that should not come.
  void settle(std::size_t count, int timeoutMs = 20000) {
    // With count 0 this returns at once, and only the fixed wait below remains; the rows that
    // expect no end use it that way.
    EXPECT_TRUE(QTest::qWaitFor([&] { return statuses.size() >= count; }, timeoutMs));
    // 100 ms for the scaled five seconds plus 100 ms of slack, so 200 ms in total. That outlasts
    // the longest delay checked here, the 5 s before the update check.
    QTest::qWait(scaled(5000) + 100);
  }
  // Ends the capture: what was printed, line by line.
  QStringList lines() {
    // The flag is cleared so that the destructor does not end the capture a second time. For the
    // same reason lines() may be called only once per object, and after the run has printed its
    // line.
    capturing_ = false;
    return QString::fromStdString(testing::internal::GetCapturedStderr()).split('\n', Qt::SkipEmptyParts);
  }

  QElapsedTimer clock;
  std::vector<int> statuses;
  std::vector<qint64> at;

 private:
  bool capturing_ = true;
};

// What the fake panels were asked, and when (on the clock of the run).
struct PanelLog {
  // Points at the clock of the current RunEnds, which lives for one case only. startClocks() must
  // be called again for each new RunEnds before the panel is used; a null pointer makes the
  // recorded times 0.
  const QElapsedTimer* clock = nullptr;
  int made = 0;
  std::vector<int> studies;
  QJsonArray loads;
  // -1 means not started yet. Tests set it back before each case, because a time left from the
  // case before would satisfy the wait at once.
  qint64 runAt = -1;
  std::vector<int> modes;
  QStringList compareFiles;
  qint64 evaluateAt = -1;
  // The fake simulation reports its end as soon as it is started.
  bool finishAtOnce = false;

  // Without a clock a call is still recorded, as time 0, which differs from the -1 of a call that
  // did not come. The test of the steps' order relies on this, as it sets no clock.
  qint64 now() const { return clock ? clock->elapsed() : 0; }
};

class FakeSimulationPanel : public app::SimulationPanel {
 public:
  FakeSimulationPanel(QWidget* parent, PanelLog& log)
      : SimulationPanel(QStringLiteral("SIMULATION"), parent), log_(log) {}
  void placeLegend() override {}
  void newStudy(int type) override { log_.studies.push_back(type); }
  void addLoadJson(const QJsonObject& load) override { log_.loads.append(load); }
  void runStudy() override {
    log_.runAt = log_.now();
    // The signal goes out inside the call, so whoever waits for the end must have connected before
    // starting the study. Left off, the study stays unfinished until a test emits the signal
    // itself, which lets it choose the moment and the result.
    if (log_.finishAtOnce) Q_EMIT finishedRun(true);
  }

 private:
  // A reference to the log inside FakePanels, so the FakePanels object has to outlive the window
  // that holds this panel. The tests declare it before the window for that reason.
  PanelLog& log_;
};

class FakeAnalysisPanel : public app::AnalysisPanel {
 public:
  FakeAnalysisPanel(QWidget* parent, PanelLog& log)
      : AnalysisPanel(QStringLiteral("ANALYSE"), parent), log_(log) {}
  void setMode(int mode) override { log_.modes.push_back(mode); }
  void placeInViewer() override {}
  void evaluate() override { log_.evaluateAt = log_.now(); }
  void setCompareFile(const QString& path) override { log_.compareFiles.append(path); }

 private:
  PanelLog& log_;
};

struct FakeSimulationPanels : app::SimulationPanels {
  explicit FakeSimulationPanels(PanelLog& log) : log(log) {}
  // Counting the calls lets a test tell one panel used again for several cases (made stays 1) from
  // a new panel for each step.
  app::SimulationPanel* createSimulationPanel(QWidget* parent) override {
    ++log.made;
    return new FakeSimulationPanel(parent, log);
  }
  PanelLog& log;
};

struct FakeAnalysisPanels : app::AnalysisPanels {
  explicit FakeAnalysisPanels(PanelLog& log) : log(log) {}
  // The count also shows whether the panel was asked for at all: the test of the steps' order
  // expects 0 in the rows where the analysis does not run.
  app::AnalysisPanel* createAnalysisPanel(QWidget* parent, int) override {
    ++log.made;
    return new FakeAnalysisPanel(parent, log);
  }
  PanelLog& log;
};

// The fakes under the stand-ins' names for the windows built while it
// lives; the program's own modules again afterwards.
struct FakePanels {
  // The factories are replaced in the registry, so this has to happen before shownWindow() builds
  // the window; a window that already exists keeps its panels. The lambdas hold this object's
  // address, so it must stay where it is until the destructor has registered the program's modules
  // again.
  FakePanels() {
    app::registerWindowModule(QStringLiteral("simulationPanel"),
                              [this](auto&) { return std::make_unique<FakeSimulationPanels>(simulation); });
    app::registerWindowModule(QStringLiteral("analysisPanel"),
                              [this](auto&) { return std::make_unique<FakeAnalysisPanels>(analysis); });
  }
  ~FakePanels() { app::registerWindowModules(); }
  // Both logs take their times from the same clock that dates the ends of the run, so a panel's
  // time and an end's time can be compared directly.
  void startClocks(const RunEnds& ends) {
    simulation.clock = &ends.clock;
    analysis.clock = &ends.clock;
  }
  PanelLog simulation;
  PanelLog analysis;
};

// The shape as the one body of an "import" feature; returns its body id.
int importBody(app::MainWindow& window, const TopoDS_Shape& shape) {
  // Adds the import feature, commits, and then reads the id from the document's final state. The
  // id is that of the first body in the document, so it belongs to this shape only if there was no
  // body before; 0 means that the import gave none.
  app::DocumentController& controller = *window.context().document();
  controller.document().addFeature(QStringLiteral("import"),
                                   {{QStringLiteral("file"), QStringLiteral("Probe")},
                                    {QStringLiteral("brep"), io::shapeToBlob(shape)},
                                    {QStringLiteral("names"), QJsonArray{QStringLiteral("Probe")}}},
                                   -1);
  controller.commit(QStringLiteral("Import"));
  const auto& bodies = controller.document().finalState.bodies;
  return bodies.empty() ? 0 : bodies.begin()->first;
}

// The base point is the centre of the lower circle and the cylinder grows from there along the
// axis, so a base at y -1 with height 42 reaches from y -1 to y 41.
TopoDS_Shape cylinderAlong(const gp_Pnt& base, const gp_Dir& axis, double radius, double height) {
  return BRepPrimAPI_MakeCylinder(gp_Ax2(base, axis), radius, height).Shape();
}

// A block 0…100 × 0…40 × 0…30 on a foot 0…20 × 0…40 × −10…0, drilled along y
// with radius 5 at x 60 and radius 8 at x 85, and along z with radius 10: the
// support is the foot's sole, the load the larger hole along y.
constexpr double kLoadHoleRadius = 8;
// Also the length of the holes along y, and so part of the area by which faceRole() recognises the
// load hole. Block and check have to use the same value.
constexpr double kBlockDepth = 40;

TopoDS_Shape studyBlock() {
  TopoDS_Shape block = BRepAlgoAPI_Fuse(BRepPrimAPI_MakeBox(100, kBlockDepth, 30).Shape(),
                                        BRepPrimAPI_MakeBox(gp_Pnt(0, 0, -10), 20, kBlockDepth, 10).Shape())
                           .Shape();
  // The tools for both holes along y start 1 before the block and end 1 behind it (−1…41 against
  // 0…40), so the cut goes right through and no end face of a tool coincides with a face of the
  // block.
  block = BRepAlgoAPI_Cut(block, cylinderAlong({60, -1, 15}, gp::DY(), 5, 42)).Shape();
  block = BRepAlgoAPI_Cut(block, cylinderAlong({85, -1, 15}, gp::DY(), kLoadHoleRadius, 42)).Shape();
  // This hole is a decoy along the wrong axis. Its radius of 10 is larger than that of the load
  // hole, so a step that simply took the largest cylinder would pick it and be found out. It
  // covers x 25 to 45 and so misses the foot, which ends at x 20.
  return BRepAlgoAPI_Cut(block, cylinderAlong({35, 20, -1}, gp::DZ(), 10, 32)).Shape();
}

// "S" for the foot's sole, "L" for the larger hole along y, "?" for anything else.
QString faceRole(const QJsonObject& load, int bodyId) {
  // A load must name exactly one face, and that face must belong to the given body; otherwise the
  // answer is "?", as it is for a face of neither role. The face is then recognised by its
  // geometric signature, not by an index.
  const QJsonArray faces = load.value(QStringLiteral("faces")).toArray();
  if (faces.size() != 1) return QStringLiteral("?");
  const QJsonObject ref = faces.at(0).toObject();
  if (ref.value(QStringLiteral("kind")).toString() != QLatin1String("face") ||
      ref.value(QStringLiteral("body")).toInt() != bodyId)
    return QStringLiteral("?");
  const model::GeomSignature sig = model::signatureFromJson(ref.value(QStringLiteral("sig")).toObject());
  // The direction alone is not enough, because the underside of the block also faces down. It lies
  // at z 0 and the sole at z −10, so the height decides between them.
  if (sig.type == GeomAbs_Plane && sig.direction[2] < -0.99 && std::abs(sig.point[2] + 10) < 1e-6)
    return QStringLiteral("S");
  // The lateral area of a through hole: 2π r L.
  const double holeArea = 2 * std::numbers::pi * kLoadHoleRadius * kBlockDepth;
  // The size alone separates the three holes: 2π·8·40 is about 2010.6, the smaller hole along y
  // has 2π·5·40, about 1256.6, and the one along z 2π·10·30, about 1885.0. If the block's measures
  // change, this must stay unambiguous.
  if (sig.type == GeomAbs_Cylinder && std::abs(sig.size - holeArea) < 1e-3) return QStringLiteral("L");
  return QStringLiteral("?");
}

// Every number of the object, arrays included, is a JSON integer.
bool integersOnly(const QJsonValue& value) {
  // isDouble() holds for integers too, since JSON has one number type; the type of the variant
  // shows how the number is stored. Values that are no numbers pass, and arrays and objects are
  // searched to their full depth.
  if (value.isDouble()) return value.toVariant().userType() == QMetaType::LongLong;
  if (value.isArray()) {
    for (const QJsonValue& item : value.toArray())
      if (!integersOnly(item)) return false;
  }
  if (value.isObject()) {
    for (const QJsonValue& item : value.toObject())
      if (!integersOnly(item)) return false;
  }
  return true;
}

TEST(CommandLineSteps, ValueSplitters) {
  struct Simulation {
    const char* value;
    const char* kind;
    const char* file;
  };
  // The first colon separates kind and file, and later colons belong to the file. So "::" gives an
  // empty kind and the file ":", and a path with a drive letter survives whole. Without a colon
  // the file is empty.
  for (const Simulation& c :
       {Simulation{"thermal:bild.png", "thermal", "bild.png"}, Simulation{"modal", "modal", ""},
        Simulation{"", "", ""}, Simulation{"::", "", ":"},
        Simulation{"static:C:\\bilder\\s.png", "static", "C:\\bilder\\s.png"}}) {
    SCOPED_TRACE(c.value);
    const app::SimulationSpec spec = app::parseSimulationSpec(QString::fromUtf8(c.value));
    EXPECT_EQ(spec.kind, QString::fromUtf8(c.kind));
    EXPECT_EQ(spec.file, QString::fromUtf8(c.file));
  }

  struct Analysis {
    const char* value;
    const char* kind;
    const char* compare;
    const char* image;
    int mode;
  };
  // Here the last colon counts, unless it belongs to a drive letter. In
  // "compare@D:/alt.tvpart:e:/a.png" the colon after e is a drive's, so the cut is the one before
  // it, and the text after "@" becomes the compare file. Kinds without a mode of their own get 0.
  for (const Analysis& c : {
           Analysis{"compare@alt.tvpart:bild.png", "compare", "alt.tvpart", "bild.png", 3},
           Analysis{"print:bild.png", "print", "", "bild.png", 4},
           Analysis{"Wall:bild.png", "Wall", "", "bild.png", 0},  // kinds are case-sensitive
           Analysis{"wall", "wall", "", "wall", 0},               // no colon: both are the value
           Analysis{"", "", "", "", 0},
           Analysis{":", "", "", "", 0},
           Analysis{"::", ":", "", "", 0},
           Analysis{"draft:C:\\bilder\\a.png", "draft", "", "C:\\bilder\\a.png", 1},
           Analysis{"compare@D:/alt.tvpart:e:/a.png", "compare", "D:/alt.tvpart", "e:/a.png", 3},
           Analysis{"compare@D:/alt.tvpart:a.png", "compare", "D:/alt.tvpart", "a.png", 3},
           Analysis{"C:\\a.png", "C:\\a.png", "", "C:\\a.png", 0},
           // A letter and a colon inside a name are no drive.
           Analysis{"distance:xC:/a.png", "distance:xC", "", "/a.png", 0},
       }) {
    SCOPED_TRACE(c.value);
    const app::AnalysisSpec spec = app::parseAnalysisSpec(QString::fromUtf8(c.value));
    EXPECT_EQ(spec.kind, QString::fromUtf8(c.kind));
    EXPECT_EQ(spec.compareFile, QString::fromUtf8(c.compare));
    EXPECT_EQ(spec.image, QString::fromUtf8(c.image));
    EXPECT_EQ(spec.mode, c.mode);
  }

  struct Render {
    const char* value;
    int mode, width, height;
    const char* file;
  };
  // The first two colons separate mode, size and file, so ":::" leaves ":" as the file. A number
  // that cannot be read or does not fit an int becomes 0 without spoiling its neighbour:
  // 99999999999x480 gives 0 and 480. A third number in the size is ignored.
  for (const Render& c : {
           Render{"1:640x480:r.png", 1, 640, 480, "r.png"},
           Render{"2:1920x1080:C:\\bilder\\r.png", 2, 1920, 1080, "C:\\bilder\\r.png"},
           Render{"1:640x480x7:r.png", 1, 640, 480, "r.png"},
           Render{"", 0, 0, 0, ""},
           Render{":::", 0, 0, 0, ":"},
           Render{"x:axb:r.png", 0, 0, 0, "r.png"},
           Render{"1:99999999999x480:r.png", 1, 0, 480, "r.png"},
           Render{"1:640:r.png", 1, 640, 0, "r.png"},
       }) {
    SCOPED_TRACE(c.value);
    const app::RenderSpec spec = app::parseRenderSpec(QString::fromUtf8(c.value));
    EXPECT_EQ(spec.mode, c.mode);
    EXPECT_EQ(spec.width, c.width);
    EXPECT_EQ(spec.height, c.height);
    EXPECT_EQ(spec.file, QString::fromUtf8(c.file));
  }

  // Exactly one ".pdf" is taken off the end, in upper or lower case, so "a.pdf.pdf" keeps "a.pdf".
  // "pdf" has no dot and stays as it is, and so does an empty name.
  for (const auto& [pdf, base] : {std::pair{"d.pdf", "d"},
                                  {"D.PDF", "D"},
                                  {"Plan.Pdf", "Plan"},
                                  {"plan", "plan"},
                                  {"a.pdf.pdf", "a.pdf"},
                                  {"x.pd", "x.pd"},
                                  {"pdf", "pdf"},
                                  {"", ""}}) {
    EXPECT_EQ(app::inspectionPlanBase(QString::fromUtf8(pdf)), QString::fromUtf8(base)) << pdf;
  }
}

TEST(CommandLineSteps, SimulationSetsUpTheExampleStudyOnTheFirstBody) {
  FakePanels fakes;
  auto window = shownWindow();
  const int body = importBody(*window, studyBlock());
  ASSERT_NE(body, 0);
  struct Case {
    const char* kind;
    int study;
    // Each load without its faces, and the role of its one face.
    std::vector<std::pair<QJsonObject, QString>> loads;
  };
  // The support is the same in the static and the modal study; the static one adds the load on the
  // hole, while the thermal one puts its two conditions on the hole and the sole.
  const QJsonObject support{{"kind", 0}};
  const std::vector<std::pair<QJsonObject, QString>> staticLoads{
      {support, "S"}, {QJsonObject{{"kind", 1}, {"value", 5000}, {"dir", QJsonArray{0, 0, -1}}}, "L"}};
  // The last two rows show the fallback: kinds are case-sensitive, so "Modal" is unknown and gets
  // the static study with both loads, just like an empty kind.
  const Case cases[] = {
      {"static", 0, staticLoads},
      {"thermal",
       1,
       {{QJsonObject{{"kind", 4}, {"value", 120}}, "L"},
        {QJsonObject{{"kind", 6}, {"value", 50}, {"ambient", 20}}, "S"}}},
      {"modal", 3, {{support, "S"}}},
      {"Modal", 0, staticLoads},
      {"", 0, staticLoads},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    RunEnds ends;
    fakes.startClocks(ends);
    // The window and its panel serve all the cases, so the log is emptied by hand. Otherwise the
    // studies and loads of earlier cases would be counted again.
    fakes.simulation.studies.clear();
    fakes.simulation.loads = {};
    fakes.simulation.runAt = -1;
    const auto parser =
        parsed({QStringLiteral("--simulate"), QString::fromUtf8(c.kind) + QStringLiteral(":s.png")});
    EXPECT_TRUE(app::runSimulationStep(app::CommandLineActions(*parser, window.get())));
    EXPECT_EQ(fakes.simulation.studies, std::vector<int>{c.study});
    // Stops here on a wrong number of loads, because the loop below takes the loads by position
    // and compares them pairwise.
    ASSERT_EQ(fakes.simulation.loads.size(), qsizetype(c.loads.size()));
    for (std::size_t i = 0; i < c.loads.size(); ++i) {
      QJsonObject load = fakes.simulation.loads.at(qsizetype(i)).toObject();
      EXPECT_EQ(faceRole(load, body), c.loads[i].second) << i;
      // The reference to the face depends on the body's id and its geometry, so its role is
      // checked first and it is then removed. What remains can be compared with the fixed object
      // of the table.
      load.remove(QStringLiteral("faces"));
      EXPECT_TRUE(integersOnly(load)) << QJsonDocument(load).toJson().toStdString();
      EXPECT_EQ(load, c.loads[i].first) << i;
    }
    // The run starts 0.8 s later, not at once.
    EXPECT_EQ(fakes.simulation.runAt, -1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fakes.simulation.runAt >= 0; }, tvk::test::kHangGuardMs));
    EXPECT_GE(fakes.simulation.runAt, scaled(800));
    EXPECT_TRUE(ends.statuses.empty()) << "the run ends only after the study has";
  }
  // One panel served all five cases: the step uses the window's panel again rather than having a
  // new one made each time.
  EXPECT_EQ(fakes.simulation.made, 1);
}

TEST(CommandLineSteps, SimulationPictureFollowsTheEndOfTheRun) {
  FakePanels fakes;
  auto window = shownWindow();
  importBody(*window, studyBlock());
  QTemporaryDir dir;
  struct Case {
    bool runSucceeds;
    QString picture;
    QString line;
    int status;
  };
  const QString noFolder = QStringLiteral("der Ordner „%1“ existiert nicht")
                               .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("fehlt"))));
  // The third row has a study that succeeds and a picture that cannot be saved, because its folder
  // does not exist. The run must then count as failed, with the folder named as the reason.
  const Case cases[] = {
      {true, dir.filePath(QStringLiteral("ok.png")), QStringLiteral("Simulation: ok"), 0},
      // The fake says nothing of why.
      {false, dir.filePath(QStringLiteral("fehler.png")),
       QStringLiteral("Simulation: FEHLER – Die Studie lieferte kein Ergebnis"), 3},
      {true, dir.filePath(QStringLiteral("fehlt/ordner.png")),
       QStringLiteral("Simulation: FEHLER – ") + noFolder, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture.toStdString());
    RunEnds ends;
    fakes.startClocks(ends);
    fakes.simulation.runAt = -1;
    const auto parser = parsed({QStringLiteral("--simulate"), QStringLiteral("static:") + c.picture});
    app::runSimulationStep(app::CommandLineActions(*parser, window.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fakes.simulation.runAt >= 0; }, tvk::test::kHangGuardMs));
    // The run takes its time: nothing is photographed before it reports.
    QTest::qWait(scaled(1500) * 3);
    // The wait before this was 90 ms, three times the scaled delay of the picture. A picture timed
    // from the start of the study instead of its end would have ended the run by now.
    EXPECT_TRUE(ends.statuses.empty());
    // Read just before the signal is emitted, so the difference below covers the whole delay
    // between the report and the end, at least 30 ms.
    const qint64 reported = ends.clock.elapsed();
    Q_EMIT window->context().simulationPanel()->finishedRun(c.runSucceeds);
    ends.settle(1);
    EXPECT_EQ(ends.statuses, std::vector<int>{c.status});
    if (!ends.at.empty()) {
      EXPECT_GE(ends.at.front() - reported, scaled(1500));
    }
    EXPECT_EQ(ends.lines(), QStringList{c.line});
    // The picture is the window's, whether the run succeeded or not.
    const QImage picture(c.picture);
    // Only the path in the absent folder contains "fehlt"; "fehler.png" does not, so the picture
    // of the failed study is still checked.
    if (c.picture.contains(QStringLiteral("fehlt"))) continue;
    // The grab is in device pixels, so on a scaled display it is larger than the window's logical
    // size by the pixel ratio.
    EXPECT_EQ(picture.size(), window->size() * window->devicePixelRatio());
  }
}

TEST(CommandLineSteps, AnalysisOpensTheModeEvaluatesAndPhotographs) {
  FakePanels fakes;
  auto window = shownWindow();
  addBox(*window, 0, 0, 20);
  QTemporaryDir dir;
  struct Case {
    QString value;
    int mode;
    const char* compareFile;
    int status;
    QString line;
  };
  // "dicke" is no known kind and falls back to mode 0. The last row evaluates normally and fails
  // only on saving, which gives status 3 and the folder as the reason.
  const Case cases[] = {
      {QStringLiteral("compare@alt.tvpart:") + dir.filePath(QStringLiteral("a.png")), 3, "alt.tvpart", 0,
       QStringLiteral("Analyse: ok")},
      {QStringLiteral("dicke:") + dir.filePath(QStringLiteral("b.png")), 0, "", 0,
       QStringLiteral("Analyse: ok")},
      {QStringLiteral("print:") + dir.filePath(QStringLiteral("fehlt/c.png")), 4, "", 3,
       QStringLiteral("Analyse: FEHLER – der Ordner „%1“ existiert nicht")
           .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("fehlt"))))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.toStdString());
    RunEnds ends;
    fakes.startClocks(ends);
    fakes.analysis.evaluateAt = -1;
    const auto parser = parsed({QStringLiteral("--analysis"), c.value});
    EXPECT_TRUE(app::runAnalysisStep(app::CommandLineActions(*parser, window.get())));
    ASSERT_FALSE(fakes.analysis.modes.empty());
    EXPECT_EQ(fakes.analysis.modes.back(), c.mode);
    // The compare file is handed over even when the value names none. The empty text of the second
    // row thus replaces the "alt.tvpart" of the first, which would otherwise stay in the panel
    // that both rows share.
    EXPECT_EQ(fakes.analysis.compareFiles.back(), QString::fromUtf8(c.compareFile));
    EXPECT_EQ(fakes.analysis.evaluateAt, -1);
    ends.settle(1);
    EXPECT_EQ(ends.statuses, std::vector<int>{c.status});
    EXPECT_GE(fakes.analysis.evaluateAt, scaled(800));
    // Guards the two reads of the front element below, which would be undefined on an empty
    // vector. The order wanted is evaluation after at least 16 ms, then the picture and the end
    // after at least 50 ms.
    ASSERT_EQ(ends.at.size(), 1u);
    EXPECT_GE(ends.at.front(), scaled(2500));
    EXPECT_GT(ends.at.front(), fakes.analysis.evaluateAt);
    EXPECT_EQ(ends.lines(), QStringList{c.line});
    if (c.status == 0) {
      // The path is taken from the value by the step's own parser, so a cut at the wrong colon
      // would also show here as an image that cannot be loaded.
      EXPECT_FALSE(QImage(app::parseAnalysisSpec(c.value).image).isNull());
    }
  }
  EXPECT_EQ(fakes.analysis.made, 1);
}

struct NoSimulationPanels : app::SimulationPanels {
  // The module itself is present but gives no panel, so the window is built without one and the
  // step has to cope with the null result.
  app::SimulationPanel* createSimulationPanel(QWidget*) override { return nullptr; }
};

// Puts a module without a panel in the simulation's place for the windows
// built while it lives.
struct WithoutSimulationPanel {
  // As with FakePanels, this must exist before the window is built and must outlive it.
  WithoutSimulationPanel() {
    app::registerWindowModule(QStringLiteral("simulationPanel"),
                              [](app::WindowContext&) { return std::make_unique<NoSimulationPanels>(); });
  }
  ~WithoutSimulationPanel() { app::registerWindowModules(); }
};

// Without its panel a step ends as one without its precondition, with its
// line saying why: no body, or a version that has no such panel.
TEST(CommandLineSteps, StepsWithoutTheirPanelEndWithTwoAndSayWhy) {
  struct Case {
    const char* option;
    bool fakes;
    bool body;
    const char* line;
  };
  // The rows separate two causes with the same status 2: a panel module that is there while the
  // document has no body, and a body that is there while the module gives no panel. Only the line
  // tells them apart.
  for (const Case& c :
       {Case{"simulate", true, false, "Simulation: FEHLER – Das Dokument hat keinen Körper"},
        Case{"simulate", false, true,
             "Simulation: FEHLER – Diese Ausgabe des Programms rechnet keine Simulationen"},
        Case{"analysis", true, false, "Analyse: FEHLER – Für eine Analyse wird ein Körper benötigt"}}) {
    SCOPED_TRACE(std::string(c.option) + (c.fakes ? " fakes" : " stand-in") + (c.body ? " body" : " empty"));
    std::optional<FakePanels> fakes;
    // The optional is declared before the window, so it is destroyed after it and the program's
    // modules come back only once the window is gone.
    if (c.fakes) fakes.emplace();
    // A version without the simulation: its module makes no panel.
    std::optional<WithoutSimulationPanel> without;
    if (!c.fakes && QLatin1String(c.option) == QLatin1String("simulate")) without.emplace();
    auto window = shownWindow();
    if (c.body) addBox(*window, 0, 0, 20);
    RunEnds ends;
    const auto parser =
        parsed({QStringLiteral("--") + QLatin1String(c.option), QStringLiteral("modal:x.png")});
    EXPECT_TRUE(app::runCommandLineActions(*parser, window.get()).isEmpty());
    ends.settle(1);
    EXPECT_EQ(ends.statuses, std::vector<int>{2});
    EXPECT_EQ(ends.lines(), QStringList{QString::fromUtf8(c.line)});
    if (fakes) {
      // The step must stop before it asks a panel for anything; a study or a mode in the log would
      // mean that it had started work without its precondition.
      EXPECT_EQ(fakes->simulation.studies.size() + fakes->analysis.modes.size(), 0u);
    }
  }
}

// The writer's own answer decides: a part has no instructions, an assembly
// gets its file.
TEST(CommandLineSteps, InstructionsAreWrittenLaterAndReported) {
  auto window = shownWindow();
  window->resize(640, 480);
  addBox(*window, 0, 0, 20);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("anleitung.docx"));
  const auto parser = parsed({QStringLiteral("--instructions"), file});
  // The same parsed command line serves both runs below. Only the document changes between them,
  // so the different results come from the document alone.
  const app::CommandLineActions cli(*parser, window.get());
  {
    RunEnds ends;
    EXPECT_TRUE(app::runInstructionsStep(cli));
    ends.settle(1);
    EXPECT_EQ(ends.statuses, std::vector<int>{3});
    EXPECT_EQ(ends.lines(),
              QStringList{QStringLiteral("Montageanleitung: Montageanleitungen gibt es für Baugruppen")});
    EXPECT_FALSE(QFileInfo::exists(file));
  }

  model::Document& document = window->context().document()->document();
  // Without its features the document no longer holds the box, and the two components added below
  // make it an assembly. They stand at x 30…50 and 60…80, with a gap of 10 between them.
  document.features.clear();
  for (int id : {1, 2}) {
    model::Component component;
    component.id = id;
    component.name = QStringLiteral("Teil %1").arg(id);
    component.embedded = io::shapeToBlob(BRepPrimAPI_MakeBox(gp_Pnt(30.0 * id, 0, 0), 20, 20, 10).Shape());
    document.components.push_back(component);
  }
  window->context().document()->commit(QStringLiteral("Baugruppe"));
  // The first run's RunEnds ended with its block, which freed the capture of standard error for
  // this one.
  RunEnds ends;
  EXPECT_TRUE(app::runInstructionsStep(cli));
  // The step has returned but the event loop has not run since, so a file here would mean that it
  // was written directly instead of after the delay.
  EXPECT_FALSE(QFileInfo::exists(file)) << "written 1.5 s later";
  ends.settle(1);
  EXPECT_EQ(ends.statuses, std::vector<int>{0});
  ASSERT_EQ(ends.at.size(), 1u);
  EXPECT_GE(ends.at.front(), scaled(1500));
  EXPECT_EQ(ends.lines(), QStringList{QStringLiteral("Montageanleitung: ok")});
  QFile docx(file);
  ASSERT_TRUE(docx.open(QIODevice::ReadOnly));
  // These four bytes open the first entry of a ZIP archive, so the check finds a file that was
  // left empty or written in another format without reading the document itself.
  EXPECT_TRUE(docx.read(4) == QByteArray("PK\x03\x04", 4)) << "a DOCX is a ZIP package";
}

TEST(CommandLineSteps, TopologyDemoOptimisesTheCantileverAndShowsIt) {
  // The step's own run of 48 cells takes most of a minute; bench_topopt_dialog
  // (TopologyDemo) times it. Here the same step on a coarser grid.
  constexpr int kResolution = 24;
  app::setTopologyDemoResolution(kResolution);
  const auto restore = qScopeGuard([] { app::setTopologyDemoResolution(0); });
  auto window = shownWindow();
  const QString picture = screenshotPath(QStringLiteral("topopt-demo.png"));
  // A picture left by an earlier run would let the check at the end succeed even if this run wrote
  // none.
  QFile::remove(picture);
  RunEnds ends;
  const auto parser = parsed({QStringLiteral("--topopt-demo"), QStringLiteral("--screenshot"), picture});
  QElapsedTimer demo;
  demo.start();
  EXPECT_TRUE(app::runCommandLineActions(*parser, window.get()).isEmpty());
  // The optimisation runs inside the call, so this measures the demo; only the screenshot is still
  // to come, and settle() waits for that.
  const qint64 demoMs = demo.elapsed();
  // The screenshot follows once the view has drawn the result.
  ends.settle(1);
  EXPECT_EQ(ends.statuses, std::vector<int>{0});
  const QStringList lines = ends.lines();
  std::printf("--topopt-demo: %lld ms\n", static_cast<long long>(demoMs));
  ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
  // The pattern covers the whole line and demands exactly three decimals. The first group is the
  // number of iterations and the second the share of the volume that is kept.
  const QRegularExpressionMatch line =
      QRegularExpression(QStringLiteral("^Topologie: ok (\\d+) Iterationen, Volumen (\\d\\.\\d{3})$"))
          .match(lines[0]);
  ASSERT_TRUE(line.hasMatch()) << lines[0].toStdString();
  EXPECT_EQ(line.captured(1).toInt(), 40);
  EXPECT_NEAR(line.captured(2).toDouble(), 0.25, 0.02);

  const app::DocumentController& controller = *window->context().document();
  const model::Document& document = controller.document();
  ASSERT_EQ(document.features.size(), 2u);
  EXPECT_EQ(document.features[0]->type, QStringLiteral("box"));
  EXPECT_EQ(document.features[1]->type, QStringLiteral("import"));
  EXPECT_EQ(document.features[1]->params.value(QStringLiteral("file")).toString(),
            QStringLiteral("Topologieoptimierung"));
  // Hiding the design space is the last of the demo's steps, so its label is the one that undo
  // offers.
  EXPECT_EQ(controller.undoLabel(), QStringLiteral("Bauraum ausblenden"));
  const auto& bodies = document.finalState.bodies;
  ASSERT_EQ(bodies.size(), 2u);
  // The box was made first and the result imported after it, so the first two entries are taken in
  // that order; the names and the hidden flag checked below confirm it.
  const model::Body& box = bodies.begin()->second;
  const model::Body& optimised = std::next(bodies.begin())->second;
  EXPECT_TRUE(document.hidden.count(box.id) && document.hidden.at(box.id));
  EXPECT_EQ(document.bodyName(optimised.id), document.bodyName(box.id) + QStringLiteral(" (optimiert)"));
  // The feature's name carries the share as a whole percentage: a printed 0.250 gives "Topologie
  // 25 %". The second percent sign has no number behind it, so arg() leaves it in place.
  EXPECT_EQ(document.features[1]->name,
            QStringLiteral("Topologie %1 %").arg(std::lround(line.captured(2).toDouble() * 100)));

  // The design space 0…160 × −10…10 × 0…60, fixed at one end and loaded at
  // the other: the result stays inside it (the smoothed surface may bulge
  // out by less than a cell), reaches both ends and keeps about
  // its share of the box's material. The smoothed surface shrinks it, the
  // more the fewer cells a member spans: three across the width here take it
  // to about 0.1 (at the demo's 48 cells 0.15 to 0.35, which the benchmark
  // checks).
  Bnd_Box bounds;
  BRepBndLib::Add(optimised.shape, bounds);
  double x0, y0, z0, x1, y1, z1;
  bounds.Get(x0, y0, z0, x1, y1, z1);
  // 160 divided by 24 is about 6.67, the tolerance on each side. The result must begin below x
  // 6.67 and end beyond x 153.33, and across the width it may reach from −16.67 to 16.67.
  const double cell = 160.0 / kResolution;
  EXPECT_LT(x0, cell);
  EXPECT_GT(x1, 160 - cell);
  EXPECT_GT(y0, -10 - cell);
  EXPECT_LT(y1, 10 + cell);
  EXPECT_GT(z0, -cell);
  EXPECT_LT(z1, 60 + cell);
  GProp_GProps volume;
  BRepGProp::VolumeProperties(optimised.shape, volume);
  // The box has a volume of 160·20·60 = 192000, so the two limits ask for a solid of between 13440
  // and 67200.
  EXPECT_GT(volume.Mass() / (160.0 * 20 * 60), 0.07);
  EXPECT_LT(volume.Mass() / (160.0 * 20 * 60), 0.35);

  // Seen along +y, from the front (V3d_Yneg).
  double px, py, pz;
  // Proj() gives the direction from the model towards the eye. A y of −1 puts the eye in front of
  // the model, so it looks along +y.
  window->context().viewer()->view->Proj(px, py, pz);
  EXPECT_NEAR(py, -1, 1e-6);
  EXPECT_FALSE(QImage(picture).isNull());
}

TEST(CommandLineSteps, TopologyDemoThatFailsKeepsOnlyTheBox) {
  auto window = shownWindow();
  // The first body is the design space: a cylinder standing on XY has no face
  // across x to fix.
  addCylinder(*window, 0, 0);
  RunEnds ends;
  const auto parser = parsed({QStringLiteral("--topopt-demo")});
  EXPECT_TRUE(app::runCommandLineActions(*parser, window.get()).isEmpty());
  // Read without settle(): the demo runs and prints inside the call above. The refusal comes
  // before the first iteration, hence the zeros behind the reason.
  EXPECT_EQ(ends.lines(),
            QStringList{QStringLiteral(
                "Topologie: Mindestens eine Einspannung festlegen 0 Iterationen, Volumen 0.000")});
  const model::Document& document = window->context().document()->document();
  // The cylinder and the demo's box, and no import: a failed optimisation adds no result.
  ASSERT_EQ(document.features.size(), 2u);
  EXPECT_EQ(document.features[1]->type, QStringLiteral("box"));
  // The last commit is the one that added the box. The commit that hides it follows only after a
  // success, so the loop below must find no hidden body.
  EXPECT_EQ(window->context().document()->undoLabel(), QStringLiteral("Bauraum"));
  for (const auto& [id, hidden] : document.hidden) EXPECT_FALSE(hidden) << id;
  // Nothing later photographs it: the line was the run's output, a failed one.
  EXPECT_EQ(ends.statuses, std::vector<int>{3});
}

TEST(CommandLineSteps, DocExtrasAddReviewDataToTheFirstBody) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  const auto parser = parsed({QStringLiteral("--doc-extras")});
  const app::CommandLineActions cli(*parser, window.get());

  // Nothing to annotate: the run ends as one without its input, with no
  // record and no undo step.
  {
    RunEnds ends;
    // True tells the caller that the step has dealt with the run and no later step should follow.
    // The end is reported inside the call, so the status can be checked without waiting.
    EXPECT_TRUE(app::runDocExtrasStep(cli));
    EXPECT_EQ(ends.statuses, std::vector<int>{2});
    EXPECT_EQ(
        ends.lines(),
        QStringList{QStringLiteral("Anmerkungen: FEHLER – Es gibt noch keinen Körper für die Anmerkungen")});
  }
  EXPECT_TRUE(controller.document().pmi.isEmpty());
  EXPECT_TRUE(controller.document().comments.isEmpty());
  // Only the entry that the history starts with: a refused step must not leave something to undo.
  EXPECT_EQ(controller.entryCount(), 1);

  importBody(*window, BRepPrimAPI_MakeBox(100, 50, 20).Shape());
  // False lets the later steps go on, because the annotations are only preparation for a picture
  // and end nothing themselves.
  EXPECT_FALSE(app::runDocExtrasStep(cli));
  const model::Document& document = controller.document();
  const auto point = [](const QJsonValue& value) {
    const QJsonArray a = value.toArray();
    return gp_Pnt(a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble());
  };
  const auto near = [](const gp_Pnt& a, const gp_Pnt& b) { return a.Distance(b) < 1e-3; };
  // The positions below follow from the box 0…100 × 0…50 × 0…20: the dimension runs along its
  // lower front edge, the note sits in the middle of the upper front edge and the surface mark on
  // the face at x 100.
  ASSERT_EQ(document.pmi.size(), 3);
  const QJsonObject dim = document.pmi[0].toObject();
  const QJsonObject note = document.pmi[1].toObject();
  const QJsonObject surface = document.pmi[2].toObject();
  EXPECT_EQ(dim.value("kind").toString(), QStringLiteral("dim"));
  EXPECT_TRUE(near(point(dim.value("p")), {0, 0, 0}));
  EXPECT_TRUE(near(point(dim.value("q")), {100, 0, 0}));
  EXPECT_EQ(dim.value("text").toString(), QStringLiteral("100,0 mm"));
  EXPECT_EQ(note.value("kind").toString(), QStringLiteral("note"));
  EXPECT_TRUE(near(point(note.value("p")), {50, 0, 20}));
  EXPECT_EQ(note.value("text").toString(), QStringLiteral("Kanten gebrochen 0,5 × 45°"));
  EXPECT_EQ(surface.value("kind").toString(), QStringLiteral("surface"));
  EXPECT_TRUE(near(point(surface.value("p")), {100, 25, 2}));
  EXPECT_EQ(surface.value("text").toString(), QStringLiteral("√ Ra 1,6"));

  ASSERT_EQ(document.comments.size(), 2);
  const QJsonObject first = document.comments[0].toObject();
  const QJsonObject second = document.comments[1].toObject();
  // This point lies on the rear face at y 50, and the second comment sits at the far upper corner,
  // the box's largest coordinates.
  EXPECT_TRUE(near(point(first.value("p")), {10, 50, 6}));
  EXPECT_EQ(first.value("author").toString(), QStringLiteral("Prüfer"));
  EXPECT_EQ(first.value("date").toString(), QStringLiteral("14.10.2026 09:12"));
  EXPECT_EQ(first.value("text").toString(), QStringLiteral("Bohrbild mit Gegenstück abgleichen"));
  EXPECT_EQ(first.value("status").toString(), QStringLiteral("offen"));
  EXPECT_TRUE(near(point(second.value("p")), {100, 50, 20}));
  EXPECT_EQ(second.value("author").toString(), QStringLiteral("Konstruktion"));
  EXPECT_EQ(second.value("date").toString(), QStringLiteral("14.10.2026 10:30"));
  EXPECT_EQ(second.value("text").toString(), QStringLiteral("Radius vergrößert"));
  EXPECT_EQ(second.value("status").toString(), QStringLiteral("erledigt"));
  std::vector<int> ids;
  // The ids run on through both lists: the three annotations take 1 to 3 and the two comments 4
  // and 5, so an id names one record among both kinds. They must be stored as integers too.
  for (const QJsonArray& records : {document.pmi, document.comments})
    for (const QJsonValue& record : records) {
      const QJsonValue id = record.toObject().value("id");
      EXPECT_EQ(id.toVariant().userType(), QMetaType::LongLong);
      ids.push_back(id.toInt());
    }
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5}));

  // The commit is an annotation: the approval in review stays as it was set.
  EXPECT_EQ(controller.undoLabel(), QStringLiteral("Anmerkung Vorschau"));
  const QJsonObject approval = document.approval;
  EXPECT_EQ(approval.value("status").toString(), QStringLiteral("review"));
  EXPECT_EQ(approval.value("revision").toString(), QStringLiteral("B"));
  EXPECT_EQ(approval.value("reviewer").toString(), QStringLiteral("Prüfer"));
  const QJsonArray history = approval.value("history").toArray();
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0].toObject(), (QJsonObject{{"rev", "A"},
                                                {"status", "released"},
                                                {"date", "01.10.2026"},
                                                {"by", "Prüfer"},
                                                {"note", "Erstfreigabe"}}));
  window->refreshAll();
  window->context().viewer()->fitAll(false);
  EXPECT_TRUE(
      app::grabWidgetImage(window.get()).save(screenshotPath(QStringLiteral("doc-extras-window.png"))));
}

// The mode is set 1.5 s after the step, reflections only for a non-zero
// number in the environment; a size the view cannot render gives its shown
// frame, which is no picture of that size: nothing is written and the line
// says so. (The command line refuses such sizes before the window opens.)
TEST(CommandLineSteps, RenderWritesThePictureOfItsSizeOrSaysWhy) {
  auto window = shownWindow();
  // A small window keeps the traced frames quick.
  window->resize(640, 480);
  addBox(*window, 0, 0, 20);
  QTest::qWait(200);
  // The size the view really shows is measured, not assumed to be 640×480, because the panels
  // around it take their share of the window. The failure lines quote this size.
  const QSize frame = window->context().viewer()->grabImage().size();
  QTemporaryDir dir;
  struct Case {
    const char* reflections;  // nullptr: unset
    const char* size;
    bool reflected;
    QString line;
  };
  // The first two arg() calls fill in the frame's size and leave %3 open; each row then fills it
  // with the size that was asked for.
  const QString notRendered =
      QStringLiteral("Render: %1x%2 FEHLER – die Ansicht ließ sich nicht in %3 Pixel rendern")
          .arg(frame.width())
          .arg(frame.height());
  // "abcxdef" reads as 0×0 and 20000 is too wide, so both rows must fail. The first value for the
  // reflections is a non-zero number; "0" and the word "ja", which is no number, leave them off.
  for (const Case& c : {Case{"1", "32x24", true, QStringLiteral("Render: 32x24 gespeichert")},
                        Case{"0", "abcxdef", false, notRendered.arg(QStringLiteral("0 × 0"))},
                        Case{"ja", "20000x10", false, notRendered.arg(QStringLiteral("20000 × 10"))}}) {
    SCOPED_TRACE(c.size);
    EnvGuard env("TARVIK_RENDER_REFLECTIONS", c.reflections);
    RunEnds ends;
    const QString file = dir.filePath(QStringLiteral("r.png"));
    // The rows share one file name, so without this the picture of the first row would look like
    // one written by a later row.
    QFile::remove(file);
    const auto parser =
        parsed({QStringLiteral("--render"), QStringLiteral("1:%1:%2").arg(QString::fromUtf8(c.size), file)});
    EXPECT_TRUE(app::runRenderStep(app::CommandLineActions(*parser, window.get())));
    EXPECT_EQ(window->context().viewer()->renderMode, 0) << "the mode changes 1.5 s later";
    ends.settle(1);
    EXPECT_EQ(window->context().viewer()->renderMode, 1);
    EXPECT_EQ(window->context().viewer()->view->RenderingParams().IsReflectionEnabled, c.reflected);
    EXPECT_TRUE(window->context().viewer()->view->RenderingParams().IsShadowEnabled);
    // The expected line also decides the status and whether the file may exist, which keeps the
    // three from contradicting each other in the table.
    const bool written = c.line.endsWith(QLatin1String("gespeichert"));
    EXPECT_EQ(ends.statuses, std::vector<int>{written ? 0 : 3});
    ASSERT_EQ(ends.at.size(), 1u);
    EXPECT_GE(ends.at.front(), scaled(4000));
    EXPECT_EQ(ends.lines(), QStringList{c.line});
    EXPECT_EQ(QFileInfo::exists(file), written);
    if (written) {
      EXPECT_EQ(QImage(file).size(), QSize(32, 24));
    }
    // Puts the view back into its ordinary mode, as the next row checks that the mode is still 0
    // right after its step.
    window->context().viewer()->setRenderMode(0, false, false);
  }
}

// With every option, each step that stops the run keeps the later ones from
// running; taking options away one by one shows each step in its place. The
// topology demo is left out where it would run (its own tests run it).
TEST(CommandLineSteps, StepsStopOneAnotherInTheirOrder) {
  QTemporaryDir dir;
  const QString part = dir.filePath(QStringLiteral("teil.tvpart"));
  {
    // The part is saved through a controller of its own, so each row opens it from disk as its
    // first argument, the way a user's run does.
    app::DocumentController controller;
    controller.document().addFeature(QStringLiteral("box"), {}, -1);
    controller.commit(QStringLiteral("Quader"));
    ASSERT_TRUE(controller.saveFile(part));
  }
  const auto file = [&](const char* name) { return dir.filePath(QString::fromUtf8(name)); };
  const QStringList all{part,
                        QStringLiteral("--drawing"),
                        QStringLiteral("--drawing-export"),
                        file("d.pdf"),
                        QStringLiteral("--simulate"),
                        QStringLiteral("modal:") + file("s.png"),
                        QStringLiteral("--analysis"),
                        QStringLiteral("wall:") + file("a.png"),
                        QStringLiteral("--instructions"),
                        file("i.pdf"),
                        QStringLiteral("--topopt-demo"),
                        QStringLiteral("--doc-extras"),
                        QStringLiteral("--turntable"),
                        file("t.gif"),
                        QStringLiteral("--render"),
                        QStringLiteral("1:32x24:") + file("r.png"),
                        QStringLiteral("--screenshot"),
                        file("shot.png")};
  // Takes a copy of the arguments and removes the named options. Each name must be in the list,
  // since the position found is used unchecked. The search compares whole arguments, so removing
  // "drawing" leaves "--drawing-export" and its file in place.
  const auto without = [](QStringList args, std::initializer_list<const char*> options) {
    for (const char* option : options) {
      const qsizetype at = args.indexOf(QStringLiteral("--") + QLatin1String(option));
      // An argument that follows without "--" is the option's value and goes with it: "--simulate"
      // takes its "modal:…" along, while "--drawing" is followed by another option and goes alone.
      const bool valued = at + 1 < args.size() && !args[at + 1].startsWith(QStringLiteral("--"));
      args.remove(at, valued ? 2 : 1);
    }
    return args;
  };
  struct Case {
    QStringList args;
    const char* line;  // the one line printed; empty for none
    const char* ranLast;
    bool updaterAvailable = false;
  };
  // Each row drops the step that ended the row before it, so the next one in line comes to act. In
  // the screenshot row an updater is available and the check must still stay away; only a run with
  // nothing but the part may look for updates.
  const Case cases[] = {
      {all, "Zeichnung: ok", "drawing"},
      {without(all, {"drawing"}), "Simulation: ok", "simulate"},
      {without(all, {"drawing", "simulate"}), "Analyse: ok", "analysis"},
      // The part has no instructions; the writer says so.
      {without(all, {"drawing", "simulate", "analysis"}),
       "Montageanleitung: Montageanleitungen gibt es für Baugruppen", "instructions"},
      {without(all, {"drawing", "simulate", "analysis", "instructions", "topopt-demo"}), "Drehteller: ok",
       "turntable"},
      {without(all, {"drawing", "simulate", "analysis", "instructions", "topopt-demo", "turntable"}),
       "Render: 32x24 gespeichert", "render"},
      {without(all,
               {"drawing", "simulate", "analysis", "instructions", "topopt-demo", "turntable", "render"}),
       "", "screenshot", true},
      {{part}, "", "update check", true},
      {{part}, "", "nothing", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ranLast);
    FakePanels fakes;
    // No one else reports the end of a study here, so without this the simulation row would wait
    // in vain for its picture.
    fakes.simulation.finishAtOnce = true;
    std::vector<bool> checks;
    QElapsedTimer sinceRun;
    qint64 checkedAt = -1;
    app::appupdate::setUpdaterAvailableOverride(c.updaterAvailable);
    // The handler stands in for the real check and writes to this row's variables by reference. It
    // is therefore taken away again below, before they go out of scope.
    app::appupdate::setCheckHandler(
        [&](QWidget*, bool manual, app::appupdate::StatusCallback, app::appupdate::QuitGuard) {
          checks.push_back(manual);
          checkedAt = sinceRun.elapsed();
        });
    auto window = shownWindow();
    RunEnds ends;
    sinceRun.start();
    EXPECT_TRUE(app::runCommandLineActions(*parsed(c.args), window.get()).isEmpty());
    // The two rows that wait for no end still get the fixed 200 ms of settle(), enough for the
    // update check, which is due after 100 ms.
    ends.settle(QLatin1String(c.ranLast).startsWith(QLatin1String("update")) ||
                        QLatin1String(c.ranLast) == QLatin1String("nothing")
                    ? 0
                    : 1);
    app::appupdate::setUpdaterAvailableOverride(std::nullopt);
    app::appupdate::setCheckHandler({});

    const QString last = QString::fromUtf8(c.ranLast);
    const model::Document& document = window->context().document()->document();
    EXPECT_EQ(document.features.size(), 1u) << "the part opened; the topology demo never ran";
    EXPECT_EQ(QFileInfo::exists(file("d.pdf")), last == QLatin1String("drawing"));
    EXPECT_EQ(fakes.simulation.studies.size(), last == QLatin1String("simulate") ? 1u : 0u);
    // The count is of panels made, so it also shows that a run stopped earlier does not even build
    // the analysis panel.
    EXPECT_EQ(fakes.analysis.made, last == QLatin1String("analysis") ? 1 : 0);
    // The annotations do not end the run, so they have no row of their own. They show by their
    // three records in the rows whose last step comes after them.
    const bool reviewed = last == QLatin1String("turntable") || last == QLatin1String("render") ||
                          last == QLatin1String("screenshot");
    EXPECT_EQ(document.pmi.size(), reviewed ? 3 : 0);
    EXPECT_EQ(QFileInfo::exists(file("shot.png")), last == QLatin1String("screenshot"));
    // The one check must come with manual set to false, as it is the program that asks and not the
    // user.
    EXPECT_EQ(checks, last == QLatin1String("update check") ? std::vector<bool>{false} : std::vector<bool>{});
    if (!checks.empty()) {
      EXPECT_GE(checkedAt, scaled(5000));
    }
    const std::size_t endsExpected =
        last == QLatin1String("update check") || last == QLatin1String("nothing") ? 0 : 1;
    // With a count of 0 this is an empty vector, whatever the status. Status 3 belongs to the
    // instructions alone, which a part cannot have.
    EXPECT_EQ(ends.statuses, std::vector<int>(endsExpected, last == QLatin1String("instructions") ? 3 : 0));
    EXPECT_EQ(ends.lines(), *c.line ? QStringList{QString::fromUtf8(c.line)} : QStringList{});
    // The next row starts without this row's outputs.
    for (const QFileInfo& output : QDir(dir.path()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
      if (output.filePath() != part) QFile::remove(output.filePath());
  }
}

}  // namespace
}  // namespace tvk::test
