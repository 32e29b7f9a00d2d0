// The simulation panel on a shown window with a runner that the test
// controls: synthetic results on a structured tetrahedral box in place of
// Gmsh and the solver, and a gate that holds a run until the test lets it end.
#pragma once

#include "app/shell/CommandRegistry.h"
#include "app/shell/MainWindow.h"
#include "app/shell/WindowModule.h"
#include "app/simulation/SimulationModule.h"
#include "app/simulation/SimulationPanelWidget.h"
#include "tests/support/TetBoxMesh.h"

#include <QAction>
#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>

namespace tvk::test {

// A result on a 40 × 20 × 10 mm box mesh whose fields grow along x: stress
// 0 … 200 MPa, displacement 0 … 0,1 mm in −z, temperature 20 … 120 °C.
inline sim::Result syntheticResult(int type) {
  sim::Result r;
  r.ok = true;
  r.type = type;
  r.mesh = tetBoxMesh(40, 20, 10, 4, 2, 1);
  r.yieldStrength = 235;
  const std::size_t n = r.mesh.nodes.size();
  for (const sim::Vec3& p : r.mesh.nodes) {
    const double f = p.x / 40;
    if (type == sim::Study::Static || type == sim::Study::ThermalStress) {
      r.vonMises.push_back(200 * f);
      r.displacement.push_back({0, 0, -0.1 * f});
    }
    if (type == sim::Study::Thermal || type == sim::Study::ThermalStress) {
      r.temperature.push_back(20 + 100 * f);
      r.heatFlux.push_back({1000 * f, 0, 0});
    }
  }
  if (type == sim::Study::Modal) {
    r.frequencies = {12.5, 40.3, 80, 130};
    for (int m = 0; m < 3; ++m) {
      std::vector<sim::Vec3> shape(n);
      for (std::size_t i = 0; i < n; ++i) shape[i] = {0, 0, std::sin((m + 1) * r.mesh.nodes[i].x / 40)};
      r.modeShapes.push_back(shape);
    }
  }
  return r;
}

// What the fake runner saw and what it answers; shared with the worker.
struct FakeRuns {
  std::mutex lock;
  std::vector<QString> folders;
  std::vector<sim::Study> studies;
  std::function<sim::Result(const sim::Study&)> answer = [](const sim::Study& s) {
    return syntheticResult(s.type);
  };
  QStringList progressTexts;
  // While set, a run waits (reading its cancel flag) before it answers.
  std::atomic<bool> hold{false};
  std::atomic<int> started{0};
  std::atomic<int> ended{0};

  app::StudyRunner runner() {
    return [this](const sim::Study& study, const QString& folder, const sim::ProgressFunction& progress,
                  const std::atomic<bool>* cancel) {
      {
        std::lock_guard<std::mutex> guard(lock);
        folders.push_back(folder);
        studies.push_back(study);
      }
      ++started;
      for (const QString& text : progressTexts) progress(text);
      while (hold && !(cancel && *cancel)) QThread::msleep(5);
      sim::Result r = answer(study);
      ++ended;
      return r;
    };
  }
};

// Installs the fake runner into the window's simulation module and opens the
// panel through its command.
inline app::SimulationPanelWidget* simulationPanel(app::MainWindow& window, FakeRuns* runs) {
  auto* module = window.context().find<app::SimulationModule>();
  if (!module) return nullptr;
  if (runs) module->setRunner(runs->runner());
  window.context().commands().action(QStringLiteral("sim_panel"))->trigger();
  return qobject_cast<app::SimulationPanelWidget*>(window.context().simulationPanel());
}

// Waits until the panel is idle again.
inline bool runEnds(const app::SimulationPanelWidget& panel, int timeoutMs = 10000) {
  return QTest::qWaitFor([&] { return !panel.isRunning(); }, timeoutMs);
}

}  // namespace tvk::test
