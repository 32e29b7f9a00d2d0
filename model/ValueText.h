// Numbers as the German user interface writes them into body names and labels.
#pragma once

#include <QString>

namespace tvk::model {

// At most `decimals` decimals, no trailing zeros, a decimal comma.
QString formatValueComma(double value, int decimals);

// Exactly `decimals` decimals in fixed notation, a decimal comma and a point
// between thousands: 1234.5678 with 3 gives "1.234,568".
QString formatGrouped(double value, int decimals);

// At most `digits` significant digits as the shortest of fixed and
// exponent form, with a decimal comma: 0.1 + 0.2 gives "0,3".
QString formatSignificant(double value, int digits);

// A stored value or expression as the user reads it: decimal commas in the
// numbers outside brackets (inside, the comma separates arguments) and "°"
// for "deg". The expression reader takes either form back.
QString displayExpression(const QString& text);

}  // namespace tvk::model
