// The compression spring calculator after EN 13906-1: rate, force, corrected
// shear stress against a permissible one, solid length and the travel up to
// it, with warnings for overload and a spring index hard to make.
#pragma once

#include "app/shell/TvkDialog.h"

namespace tvk::app {

class SpringCalcDialog : public TvkDialog {
  Q_OBJECT

 public:
  explicit SpringCalcDialog(QWidget* parent);

  // Recomputes from the current inputs and shows the result.
  void compute();
};

}  // namespace tvk::app
