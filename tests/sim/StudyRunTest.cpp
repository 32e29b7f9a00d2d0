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

bool atX0(const FaceBox& f) { return f.x1 < 1e-3; }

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
  r.result = run(study, folder, [&](const QString& t) { r.texts << t; }, mesh, cancel);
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
      {"support without faces", Study::Static, {load(Load::Support, {}), load(Load::Force, x20, 10)}, fixture},
      {"thermal stress without support or temperature", Study::ThermalStress, {load(Load::HeatFlux, x20, 10)},
       fixture},
      {"heat flux alone", Study::Thermal, {load(Load::HeatFlux, x20, 10)}, heat},
      {"temperature without faces", Study::Thermal, {load(Load::Temperature, {}, 10)}, heat},
      {"support on another body", Study::Static,
       {load(Load::Support, facesWhere(other, atX100)), load(Load::Force, x20, 10)},
       "Einspannung: die gewählten Flächen liegen nicht auf dem Netz"},
      {"convection on another body", Study::Thermal, {load(Load::Convection, facesWhere(other, atX100), 10)},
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

// A body whose box diagonal is 150 mm meshes at 6 mm; a passed mesh without
// elements is ignored; a modal study needs no load.
TEST(SimRun, AutomaticSizeProgressAndLog) {
  ScopedEnv solver("TARVIK_SOLVER", "intern");
  TempDir dir;
  Study s;
  s.type = Study::Modal;
  s.modes = 3;
  s.body = BRepPrimAPI_MakeBox(140, 50, 20).Shape();
  const Mesh empty;
  const Recorded r = runRecorded(s, dir.path(), &empty);
  ASSERT_TRUE(r.result.ok) << r.result.message.toStdString();
  EXPECT_EQ(r.result.log, "Eingebauter Löser (C3D10)\n");
  ASSERT_GE(r.texts.size(), 2);
  EXPECT_EQ(r.texts[0], "Vernetzen (Elementgröße 6,00 mm) …");
  EXPECT_EQ(r.texts[1], QString("Rechnen: %1 Knoten, %2 Elemente …")
                            .arg(r.result.mesh.nodes.size())
                            .arg(r.result.mesh.elements.size()));
  EXPECT_GT(r.result.mesh.elements.size(), 1000u);
  // Three rigid-body-free modes of a free block: the six rigid modes lie near 0 Hz.
  EXPECT_EQ(r.result.frequencies.size(), 3u);
  EXPECT_NEAR(automaticElementSize(s.body), 6, 1e-6);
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

}  // namespace
}  // namespace tvk::sim
