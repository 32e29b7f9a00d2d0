// The side panels of the simulation, the analyses and milling as the window
// knows them: what it calls while it opens and places them. The module of
// each area builds its panel as a class derived from these and hands it to
// the window's opener, which keeps it until the panel closes.
#pragma once

#include "app/panel/SidePanel.h"

namespace tvk::app {

class SimulationPanel : public SidePanel {
  Q_OBJECT

 public:
  SimulationPanel(const QString& heading, QWidget* parent)
      : SidePanel(heading, true, parent, {.rank = 40, .heightCap = 788, .heightFloor = 328}) {}

  // Sizes the colour legend and keeps it at the right edge of the view.
  virtual void placeLegend() = 0;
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
};

}  // namespace tvk::app
