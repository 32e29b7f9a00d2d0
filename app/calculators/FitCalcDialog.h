// The ISO 286 fit calculator: deviations and limit sizes of a hole and a
// shaft class at one nominal size, the clearance or interference and a
// diagram of both tolerance zones against the zero line.
#pragma once

#include "app/shell/TvkDialog.h"

namespace tvk::app {

class FitCalcDialog : public TvkDialog {
  Q_OBJECT

 public:
  explicit FitCalcDialog(QWidget* parent);

  // Recomputes from the current inputs and shows the result.
  void compute();
};

}  // namespace tvk::app
