// Numbers as the German user interface writes them into body names and labels.
#pragma once

#include <QString>

namespace tvk::model {

// At most `decimals` decimals, no trailing zeros, a decimal comma.
QString formatValueComma(double value, int decimals);

// Exactly `decimals` decimals in fixed notation, a decimal comma and a point
// between thousands: 1234.5678 with 3 gives "1.234,568".
QString formatGrouped(double value, int decimals);

}  // namespace tvk::model
