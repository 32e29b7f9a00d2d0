#include "model/ValueText.h"

#include "model/expr/Expression.h"

namespace tvk::model {

QString formatValueComma(double value, int decimals) {
  return QString::fromStdString(tvk::formatValue(value, decimals))
      .replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace tvk::model
