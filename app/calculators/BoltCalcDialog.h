// The bolt calculator: stress area, strength, permissible assembly preload
// and tightening torque of a metric bolt, simplified after VDI 2230 Blatt 1.
#pragma once

#include "app/shell/TvkDialog.h"

namespace tvk::app {

class BoltCalcDialog : public TvkDialog {
  Q_OBJECT

 public:
  explicit BoltCalcDialog(QWidget* parent);

  // Recomputes from the current inputs and shows the result.
  void compute();
};

}  // namespace tvk::app
