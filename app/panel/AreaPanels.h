// The side panels of the simulation, the analyses and milling as the window
// knows them: what it calls while it opens and places them. The module of
// each area builds its panel as a class derived from these and hands it to
// the window's opener, which keeps it until the panel closes.
#pragma once

#include "app/panel/SidePanel.h"

#include <QJsonObject>

namespace tvk::app {

class SimulationPanel : public SidePanel {
  Q_OBJECT

 public:
  SimulationPanel(const QString& heading, QWidget* parent)
      : SidePanel(heading, true, parent, {.rank = 40, .heightCap = 788, .heightFloor = 328}) {}

  // Sizes the colour legend and keeps it at the right edge of the view.
  virtual void placeLegend() = 0;

  // Appends a new study on the body (0 static, 1 thermal, 2 thermal stress,
  // 3 modal) to the document and selects it.
  virtual void newStudy(int type) = 0;
  // Appends a load {"kind", "faces", "value", "ambient", "dir"} to the
  // selected study, as the undo step "Randbedingung".
  virtual void addLoadJson(const QJsonObject& load) = 0;
  // Meshes and solves the selected study on a worker; finishedRun follows.
  virtual void runStudy() = 0;
  // Why the last run ended without a result, as plain text; empty after a
  // success.
  virtual QString runFailure() const { return {}; }

 Q_SIGNALS:
  // When a run ends, also one that could not start; true when it succeeded.
  void finishedRun(bool ok);
};

class CamPanel : public SidePanel {
  Q_OBJECT

 public:
  CamPanel(const QString& heading, QWidget* parent)
      : SidePanel(heading, true, parent, {.rank = 50, .heightCap = 848, .heightFloor = 348}) {}

  // The example set-up of the chosen body in place of the operations.
  virtual void createExample() = 0;
  // True when every operation gave a usable toolpath.
  virtual bool computePaths() = 0;
  // The program of the toolpaths (computed first when there are none); true
  // when the file was written.
  virtual bool writeGcodeFile(const QString& path) = 0;
  // Run time, path lengths and holes of the toolpaths, as rich text.
  virtual QString summaryText() const = 0;
  // Why the last example, computation or program failed, as plain text;
  // empty after one that succeeded.
  virtual QString failureText() const { return {}; }
};

class AnalysisPanel : public SidePanel {
  Q_OBJECT

 public:
  AnalysisPanel(const QString& heading, QWidget* parent)
      : SidePanel(heading, true, parent, {.rank = 60, .heightCap = 588, .heightFloor = 328}) {}

  // Wall thickness, draft, distance, comparison, print check (0 to 4).
  virtual void setMode(int mode) = 0;
  // Sizes the result overlay by the view's height and keeps it at the view's
  // right edge.
  virtual void placeInViewer() = 0;
  // Runs the current analysis and colours the body; what keeps it from
  // running ("Kein Körper gewählt.") shows in the panel.
  virtual void evaluate() = 0;
  // Why the last evaluation gave no result, as plain text; empty after one
  // that did.
  virtual QString evaluationFailure() const { return {}; }
  // The older version the comparison reads; may be empty.
  virtual void setCompareFile(const QString& path) = 0;
};

}  // namespace tvk::app
