// Numbers as the German user interface writes them into body names and labels.
#pragma once

#include <QString>

namespace tvk::model {

// At most `decimals` decimals, no trailing zeros, a decimal comma.
QString formatValueComma(double value, int decimals);

}  // namespace tvk::model
