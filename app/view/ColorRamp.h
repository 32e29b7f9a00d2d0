// The program's one false-colour scale, shared by every coloured result and
// its legend so that bars and surfaces agree: blue for 0 through cyan, green
// and yellow to red for 1.
#pragma once

#include <QColor>

namespace tvk::app {

// t is clamped to [0, 1]; a t that is not a number gives the colour of 0.
QColor colorRamp(double t);

}  // namespace tvk::app
