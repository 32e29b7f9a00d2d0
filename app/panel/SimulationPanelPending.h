// Stand-in for the simulation panel floating over the 3D view until that
// panel exists: it has no result and records what it was asked to do.
#pragma once

#include "app/panel/SidePanelPending.h"

#include <QList>

#include <optional>

namespace tvk::app {

class MainWindow;

class SimulationPanelPending : public SidePanelPending {
  Q_OBJECT

 public:
  struct Result {
    bool success = false;
  };

  SimulationPanelPending(MainWindow*, QWidget* parent)
      : SidePanelPending(QStringLiteral("SIMULATION"), true, parent) {}

  // 0 static, 1 steady-state thermal, 2 thermal stress, 3 eigenfrequencies.
  void newStudy(int kind) { studies.append(kind); }
  // The load kinds of the simulation: 0 fixed support … 7 heat source.
  void addLoad(int kind) { loads.append(kind); }
  void runStudy() { ++runs; }
  void exportReport() { ++reports; }
  // Of the last run; none before the first.
  std::optional<Result> result;
  QList<int> studies;
  QList<int> loads;
  int runs = 0;
  int reports = 0;
};

}  // namespace tvk::app
