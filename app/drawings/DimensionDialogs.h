// The dimension dialogs' shared widget.
#pragma once

class QDoubleSpinBox;

namespace tvk::app {

// A new spin box without parent for a deviation in mm: 3 decimals, −100 to
// 100, step 0.01, suffix " mm".
QDoubleSpinBox* deviationSpinBox(double value);

}  // namespace tvk::app
