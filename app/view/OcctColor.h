// Theme colours handed to the kernel's visualisation.
#pragma once

#include <Quantity_Color.hxx>

#include <QColor>

namespace tvk::app {

// The colour's red, green and blue as floating-point values in [0, 1], read as
// the given colour type (the 3D code passes theme colours as sRGB).
inline Quantity_Color toOcctColor(const QColor& color, Quantity_TypeOfColor type = Quantity_TOC_sRGB) {
  return Quantity_Color(color.redF(), color.greenF(), color.blueF(), type);
}

}  // namespace tvk::app
