// Stand-in for the measuring panel until the analyses bring it: the heading
// "MESSEN" at the panel's fixed width, keeping the picks it is handed.
#pragma once

#include "app/panel/SidePanel.h"
#include "app/view/Pick.h"

#include <vector>

namespace tvk::app {

class WindowContext;

class MeasurePanelPending : public SidePanel {
  Q_OBJECT

 public:
  // No close button: the measure switch alone removes it.
  MeasurePanelPending(WindowContext*, QWidget* parent) : SidePanel(QStringLiteral("MESSEN"), false, parent) {}

  void updateSelection(const std::vector<Pick>& selection) { picks = selection; }

  std::vector<Pick> picks;
};

}  // namespace tvk::app
