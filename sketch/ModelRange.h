// The range of lengths a model takes: features, sketch dimensions, component
// moves and geometry read from drawings refuse lengths beyond it alike.
#pragma once

#include <QString>

namespace tvk::sketch {

inline constexpr double kMaxModelLength = 1e6;

// Why a length (mm) cannot be part of the model: "Länge außerhalb des
// Modellbereichs (höchstens 1.000.000 mm)" beyond a kilometre either way,
// else empty. Such a length builds (the kernel takes it), but no part is
// that large: a typed 1e9 filled the view with one wall.
QString outsideModelRange(double length);

}  // namespace tvk::sketch
