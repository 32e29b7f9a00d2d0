// The run of a study: its checks and progress texts, CalculiX failures
// through stand-in programs, the guard against unsupported bodies, cancel,
// and exceptions that must not leave the run.
#include "sim/StudyRun.h"

#include "tests/sim/SimTestSupport.h"
#include "tests/sim/StudyFixtures.h"
#include "tests/support/TetBoxMesh.h"

#include "sim/Meshing.h"
#include "sim/Programs.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

namespace tvk::sim {
namespace {

using test::FaceBox;
using test::facesWhere;
using test::load;
using test::ScopedEnv;
using test::TempDir;

bool atX0(const FaceBox& f) {
  return f.x1 < 1e-3;
}

// A box 20 × 10 × 10 with its mesh, held at x = 0 and pulled at x = 20.
struct Bar {
  TopoDS_Shape body = BRepPrimAPI_MakeBox(20, 10, 10).Shape();
  Mesh mesh = test::tetBoxMesh(20, 10, 10, 2, 1, 1);
  Study study(std::int32_t type = Study::Static) const {
    Study s;
    s.type = type;
    s.body = body;
    s.loads = {load(Load::Support, facesWhere(body, atX0)),
               load(Load::Force, facesWhere(body, [](const FaceBox& f) { return f.x0 > 20 - 1e-3; }), 100)};
    return s;
  }
};

struct Recorded {
  Result result;
  QStringList texts;
};

Recorded runRecorded(const Study& study, const QString& folder, const Mesh* mesh = nullptr,
                     const std::atomic<bool>* cancel = nullptr) {
  Recorded r;
  r.result = run(
      study, folder, [&](const QString& t) { r.texts << t; }, mesh, cancel);
  return r;
}

TEST(SimRun, ChecksBeforeMeshing) {
  ScopedEnv solver("TARVIK_SOLVER", "intern");
  const Bar bar;
  const auto x0 = facesWhere(bar.body, atX0);
  const auto x20 = facesWhere(bar.body, [](const FaceBox& f) { return f.x0 > 20 - 1e-3; });
  const TopoDS_Shape other = BRepPrimAPI_MakeBox(gp_Pnt(100, 0, 0), 5, 5, 5).Shape();
  auto atX100 = [](const FaceBox& f) { return f.x1 < 100 + 1e-3; };
  const QString fixture = "Mindestens eine Einspannung festlegen – sonst kann sich das Bauteil frei bewegen";
  const QString heat = "Für Wärme mindestens eine Temperatur oder Konvektion festlegen";
  struct Case {
    const char* name;
    std::int32_t type;
    std::vector<Load> loads;
    QString message;
  };
  const Case cases[] = {
      {"force alone", Study::Static, {load(Load::Force, x20, 10)}, fixture},
      {"support without faces",
       Study::Static,
       {load(Load::Support, {}), load(Load::Force, x20, 10)},
       fixture},
      {"thermal stress without support or temperature",
       Study::ThermalStress,
       {load(Load::HeatFlux, x20, 10)},
       fixture},
      {"heat flux alone", Study::Thermal, {load(Load::HeatFlux, x20, 10)}, heat},
      {"temperature without faces", Study::Thermal, {load(Load::Temperature, {}, 10)}, heat},
      {"support on another body",
       Study::Static,
       {load(Load::Support, facesWhere(other, atX100)), load(Load::Force, x20, 10)},
       "Einspannung: die gewählten Flächen liegen nicht auf dem Netz"},
      {"convection on another body",
       Study::Thermal,
       {load(Load::Convection, facesWhere(other, atX100), 10)},
       "Konvektion: die gewählten Flächen liegen nicht auf dem Netz"},
      {"no modulus", Study::Modal, {}, "Werkstoffwerte ungültig: E-Modul muss größer als 0 sein"},
      {"unknown type", 4, {load(Load::Support, x0)}, "Berechnung fehlgeschlagen"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const QString folder = dir.file("sim/work");
    Study s = bar.study(c.type);
    s.loads = c.loads;
    if (QString(c.name) == "no modulus") s.youngsModulus = 0;
    const bool onMesh = c.message.contains("Netz");
    const Recorded r = runRecorded(s, folder, onMesh ? &bar.mesh : nullptr);
    EXPECT_FALSE(r.result.ok) << c.name;
    EXPECT_EQ(r.result.message.toStdString(), c.message.toStdString()) << c.name;
    EXPECT_EQ(r.result.log.toStdString(), "") << c.name;
    EXPECT_EQ(r.result.type, c.type) << c.name;
    EXPECT_EQ(r.result.yieldStrength, 235) << c.name;
    // Nothing was meshed or written, only the work folder made.
    EXPECT_TRUE(r.texts.isEmpty()) << c.name;
    EXPECT_TRUE(QFileInfo(folder).isDir()) << c.name;
    EXPECT_TRUE(QDir(folder).isEmpty()) << c.name;
  }
}

// A body whose box diagonal is 150.05 mm meshes at 6 mm; a passed mesh
// without elements is ignored; a modal study needs no load.
TEST(SimRun, AutomaticSizeProgressAndLog) {
  ScopedEnv solver("TARVIK_SOLVER", "intern");
  TempDir dir;
  Study s;
  s.type = Study::Modal;
  s.modes = 3;
  s.body = BRepPrimAPI_MakeBox(148, 24, 6).Shape();
  const Mesh empty;
  const Recorded r = runRecorded(s, dir.path(), &empty);
  ASSERT_TRUE(r.result.ok) << r.result.message.toStdString();
  EXPECT_EQ(r.result.log, "Eingebauter Löser (C3D10)\n");
  ASSERT_GE(r.texts.size(), 2);
  EXPECT_EQ(r.texts[0], "Vernetzen (Elementgröße 6,00 mm) …");
  EXPECT_EQ(r.texts[1], QString("Rechnen: %1 Knoten, %2 Elemente …")
                            .arg(r.result.mesh.nodes.size())
                            .arg(r.result.mesh.elements.size()));
  EXPECT_GT(r.result.mesh.elements.size(), 100u);
  // A free body's six rigid-body modes at 0 Hz are left out with a note: the
  // first mode shown is the plate's bending as a free-free beam,
  // f = 4.7300² / (2π L²) · √(E h² / (12 ρ)) = 1456 Hz (Blevins, Formulas for
  // Natural Frequency and Mode Shape, table 8-1).
  ASSERT_EQ(r.result.frequencies.size(), 3u);
  const double beam = 4.73 * 4.73 / (2 * M_PI * 148 * 148) * std::sqrt(210000 * 6 * 6 / 12 / 7.85e-9);
  EXPECT_NEAR(r.result.frequencies[0], beam, 0.03 * beam);
  EXPECT_FALSE(r.result.note.isEmpty());
  EXPECT_NEAR(automaticElementSize(s.body), 150.0533 / 25, 1e-5);
}

TEST(SimRun, NoExceptionLeavesTheRun) {
  ScopedEnv solver("TARVIK_SOLVER", "intern");
  const Bar bar;
  TempDir dir;
  Study s = bar.study();
  s.body.Nullify();
  Result r;
  EXPECT_NO_THROW(r = run(s, dir.path(), {}, &bar.mesh));
  EXPECT_TRUE(r.ok) << r.message.toStdString();

  // Failures raised on the worker thread once the mesh is made and the faces
  // are found, thrown here by the progress function: each becomes a message,
  // and the mesh stays.
  struct Case {
    std::function<void()> raise;
    QString message;
  };
  const Case cases[] = {
      {[] { throw Standard_Failure("Kante ohne Kurve"); }, "Geometriefehler: Kante ohne Kurve"},
      {[] { throw std::bad_alloc(); }, "Zu wenig Arbeitsspeicher – bitte eine gröbere Elementgröße wählen"},
      {[] { throw std::runtime_error("?"); }, "Berechnung fehlgeschlagen"},
  };
  for (const Case& c : cases) {
    auto progress = [&](const QString& text) {
      if (text.startsWith("Rechnen")) c.raise();
    };
    EXPECT_NO_THROW(r = run(bar.study(), dir.path(), progress, &bar.mesh));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.toStdString(), c.message.toStdString());
    EXPECT_EQ(r.mesh.elements.size(), bar.mesh.elements.size());
  }
}

// ".frd" text of `nodes` nodes: each node moved by 1e-3 · its number along
// X; `cut` ends the file inside the block.
QByteArray frdOf(std::size_t nodes, bool cut = false) {
  QByteArray t = "    1C\n  100CL  101 0.00000E+00\n -4  DISP        4    1\n";
  for (std::size_t n = 1; n <= nodes; ++n) {
    if (cut && n > nodes / 2) return t;
    t += QString::asprintf(" -1%10zu%12.5E%12.5E%12.5E\n", n, 1e-3 * double(n), 0.0, 0.0).toLatin1();
  }
  return t + " -3\n9999\n";
}

// CalculiX's failures, played by scripts in its place: each checks that it
// was handed the one argument "job" and a deck, then does what the case says.
TEST(SimRun, CalculixFailures) {
  ScopedEnv solver("TARVIK_SOLVER", std::nullopt);
  const Bar bar;
  const std::size_t N = bar.mesh.nodes.size();
  const QString loose =
      "Berechnung fehlgeschlagen – das Bauteil ist nicht ausreichend gelagert (Einspannung fehlt oder zu "
      "klein)";
  const QByteArray garbledDat =
      "\n     E I G E N V A L U E   O U T P U T\n\n      1   0.10E+09   0.10E+05   x.y\n\n";
  struct Case {
    const char* name;
    QByteArray script;  // after the check of the arguments
    std::int32_t type;
    QString message;  // empty: success
  };
  const Case cases[] = {
      {"zero pivot", "printf 'x%.0s' $(seq 1 2000)\necho\necho ' *ERROR in spooles: zero pivot'\nexit 1\n",
       Study::Static, loose},
      {"singular", "echo 'matrix is singular'\nexit 2\n", Study::Static, loose},
      {"other failure", "echo kaputt\nexit 3\n", Study::Static, "Berechnung fehlgeschlagen:\nkaputt\n"},
      {"no result file", "echo fertig\n", Study::Static, "Berechnung fehlgeschlagen:\nfertig\n"},
      {"stale result file", "echo fertig\n", Study::Static, "Berechnung fehlgeschlagen:\nfertig\n"},
      {"crash", "kill -SEGV $$\n", Study::Static, "Berechnung fehlgeschlagen:\n"},
      {"no blocks", "printf '    1C\\n9999\\n' > job.frd\n", Study::Static,
       "Die Ergebnisdatei enthält keine Werte"},
      {"cut off", "cp cut.frd job.frd\n", Study::Static, "Die Ergebnisdatei ist unvollständig"},
      {"garbled frequencies", "cp good.frd job.frd\ncp garbled.dat job.dat\n", Study::Modal,
       "Die Ergebnisdatei enthält keine Eigenfrequenzen"},
      {"success", "echo gerechnet\ncp good.frd job.frd\n", Study::Static, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const QString ccx = test::shellScript(
        dir, "ccx",
        "[ $# = 1 ] && [ \"$1\" = job ] && [ -s job.inp ] || { echo falscher Aufruf; exit 7; }\n" + c.script);
    ScopedEnv program("TARVIK_CCX", ccx.toUtf8());
    const QString folder = dir.file("work");
    TempDir files;
    QDir().mkpath(folder);
    QFile::copy(files.write("cut.frd", frdOf(N, true)), folder + "/cut.frd");
    QFile::copy(files.write("good.frd", frdOf(N)), folder + "/good.frd");
    QFile::copy(files.write("garbled.dat", garbledDat), folder + "/garbled.dat");
    if (QString(c.name) == "stale result file") QFile::copy(folder + "/good.frd", folder + "/job.frd");
    const Recorded r = runRecorded(bar.study(c.type), folder, &bar.mesh);
    EXPECT_EQ(r.result.ok, c.message.isEmpty()) << c.name;
    EXPECT_EQ(r.result.message.toStdString(), c.message.toStdString()) << c.name;
    EXPECT_EQ(r.result.mesh.nodes.size(), N) << c.name;
    EXPECT_EQ(r.texts.contains("Ergebnisse lesen …"), c.script.contains(".frd")) << c.name;
    if (c.message.isEmpty()) {
      EXPECT_EQ(r.result.log, "gerechnet\n");
      ASSERT_EQ(r.result.displacement.size(), N);
      EXPECT_NEAR(r.result.displacement[N - 1].x, 1e-3 * double(N), 1e-6);
    }
  }
}

// A program that was there when the solver was chosen and is gone when it
// should start; a work folder in which no deck can be written; no program.
TEST(SimRun, CalculixCannotStartOrWrite) {
  ScopedEnv solver("TARVIK_SOLVER", std::nullopt);
  const Bar bar;
  TempDir dir;
  const QString ccx = test::shellScript(dir, "ccx", "exit 0\n");
  ScopedEnv program("TARVIK_CCX", ccx.toUtf8());
  Result r = run(
      bar.study(), dir.file("work"),
      [&](const QString& text) {
        if (text.startsWith("Rechnen")) QFile::remove(ccx);
      },
      &bar.mesh);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message.toStdString(),
            QString("Berechnung fehlgeschlagen:\n" + ccx + " ließ sich nicht starten\n").toStdString());

  test::shellScript(dir, "ccx", "exit 0\n");
  dir.write("blocked", "a file where the work folder should be");
  r = run(bar.study(), dir.file("blocked/work"), {}, &bar.mesh);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, QStringLiteral("Arbeitsordner nicht beschreibbar: „%1“ ist eine Datei, kein Ordner")
                           .arg(QDir::toNativeSeparators(dir.file("blocked"))));

  // No ccx anywhere: the built-in solver runs, and its log says so.
  ScopedEnv noProgram("TARVIK_CCX", std::nullopt);
  ScopedEnv path("PATH", dir.file("leer").toUtf8());
  r = run(bar.study(), dir.file("work"), {}, &bar.mesh);
  EXPECT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(r.log, "Eingebauter Löser (C3D10)\n");
}

// Two separate blocks, only the first held, both pulled: ccx ends with exit
// code 0 and displacements of the free block far beyond any size.
TEST(SimRun, UnsupportedPartIsNoResult) {
  TempDir dir;
  const QString ccx = test::singleThreadCcx(dir);
  if (ccx.isEmpty()) GTEST_SKIP() << "ccx fehlt";
  BRep_Builder builder;
  TopoDS_Compound body;
  builder.MakeCompound(body);
  builder.Add(body, BRepPrimAPI_MakeBox(20, 10, 10).Shape());
  builder.Add(body, BRepPrimAPI_MakeBox(gp_Pnt(30, 0, 0), 20, 10, 10).Shape());
  Mesh mesh = test::tetBoxMesh(20, 10, 10, 4, 2, 2);
  const Mesh second = test::tetBoxMesh(20, 10, 10, 4, 2, 2, 30);
  const auto offset = static_cast<std::int32_t>(mesh.nodes.size());
  mesh.nodes.insert(mesh.nodes.end(), second.nodes.begin(), second.nodes.end());
  for (auto el : second.elements) {
    for (auto& n : el) n += offset;
    mesh.elements.push_back(el);
  }
  buildFacets(mesh);
  Study s;
  s.body = body;
  s.loads = {
      load(Load::Support, facesWhere(body, atX0)),
      load(Load::Force,
           facesWhere(body, [](const FaceBox& f) { return f.x0 > 20 - 1e-3 && f.x1 < 20 + 1e-3; }), 100),
      load(Load::Force, facesWhere(body, [](const FaceBox& f) { return f.x0 > 50 - 1e-3; }), 100)};
  const QString loose =
      "Berechnung fehlgeschlagen – das Bauteil ist nicht ausreichend gelagert (Einspannung fehlt oder zu "
      "klein)";
  {
    ScopedEnv solver("TARVIK_SOLVER", std::nullopt);
    ScopedEnv program("TARVIK_CCX", ccx.toUtf8());
    const Result r = run(s, dir.file("ccx"), {}, &mesh);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.toStdString(), loose.toStdString()) << r.log.right(600).toStdString();
    EXPECT_TRUE(r.log.contains("Job finished")) << r.log.right(600).toStdString();
  }
  ScopedEnv solver("TARVIK_SOLVER", "intern");
  const Result r = run(s, dir.file("intern"), {}, &mesh);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.message.contains("nicht ausreichend gelagert")) << r.message.toStdString();
}

// Processes (zombies aside) working in `folder`.
int processesIn(const QString& folder) {
  const QString target = QFileInfo(folder).canonicalFilePath();
  int count = 0;
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
    if (!pid.toInt()) continue;
    if (QFileInfo(QString("/proc/%1/cwd").arg(pid)).canonicalFilePath() != target) continue;
    const QByteArray stat = test::readAll(QString("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    if (close > 0 && stat.mid(close + 2, 1) != "Z") ++count;
  }
  return count;
}

// Runs the study on a worker thread and sets the cancel flag `delayMs` after
// the first progress text that starts with `trigger` (at once, on the
// run's thread, when `delayMs` is 0). Returns the result and the time from
// the flag to the end of the run.
std::pair<Result, qint64> cancelAfter(const Study& study, const QString& folder, const Mesh* mesh,
                                      const QString& trigger, int delayMs) {
  std::atomic<bool> cancel{false};
  QElapsedTimer clock;
  std::thread setter;
  auto progress = [&](const QString& text) {
    if (!text.startsWith(trigger) || setter.joinable() || cancel) return;
    if (delayMs == 0) {
      clock.start();
      cancel = true;
      return;
    }
    setter = std::thread([&] {
      QThread::msleep(delayMs);
      clock.start();
      cancel = true;
    });
  };
  Result r = run(study, folder, progress, mesh, &cancel);
  const qint64 late = clock.isValid() ? clock.elapsed() : -1;
  if (setter.joinable()) setter.join();
  return {r, late};
}

TEST(SimRun, Cancel) {
  TempDir dir;
  const Bar bar;
  {
    // ccx on about 100 k unknowns, one second into its run.
    ScopedEnv solver("TARVIK_SOLVER", std::nullopt);
    if (findTool("ccx").isEmpty()) GTEST_SKIP() << "ccx fehlt";
    const TopoDS_Shape block = BRepPrimAPI_MakeBox(60, 30, 16).Shape();
    const Mesh mesh = test::tetBoxMesh(60, 30, 16, 30, 15, 8);
    ASSERT_GT(3 * mesh.nodes.size(), 95000u);
    Study s;
    s.body = block;
    s.loads = {load(Load::Support, facesWhere(block, atX0))};
    const QString folder = dir.file("ccx");
    const auto [r, late] = cancelAfter(s, folder, &mesh, "Rechnen", 1000);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.toStdString(), "Abgebrochen");
    EXPECT_GE(late, 0);
    EXPECT_LT(late, 500);
    EXPECT_EQ(r.mesh.nodes.size(), mesh.nodes.size());
    EXPECT_EQ(processesIn(folder), 0);
  }
  {
    // Gmsh on a fine mesh of a block.
    ScopedEnv solver("TARVIK_SOLVER", "intern");
    Study s;
    s.type = Study::Modal;
    s.body = BRepPrimAPI_MakeBox(100, 100, 100).Shape();
    s.elementSize = 1.6;
    const QString folder = dir.file("gmsh");
    const auto [r, late] = cancelAfter(s, folder, nullptr, "Vernetzen", 1000);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.toStdString(), "Abgebrochen");
    EXPECT_GE(late, 0);
    EXPECT_LT(late, 500);
    EXPECT_EQ(processesIn(folder), 0);
  }
  {
    // The built-in solver, as soon as it starts its solve.
    ScopedEnv solver("TARVIK_SOLVER", "intern");
    const auto [r, late] = cancelAfter(bar.study(), dir.file("intern"), &bar.mesh, "Gleichungssystem", 0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.toStdString(), "Abgebrochen");
    EXPECT_EQ(r.log, "Eingebauter Löser (C3D10)\n");
    EXPECT_GE(late, 0);
  }
}

}  // namespace
}  // namespace tvk::sim
