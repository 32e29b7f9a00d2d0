#include "model/ValueText.h"

#include "model/expr/Expression.h"

#include <QLocale>

namespace tvk::model {

QString formatValueComma(double value, int decimals) {
  return QString::fromStdString(tvk::formatValue(value, decimals))
      .replace(QLatin1Char('.'), QLatin1Char(','));
}

QString formatGrouped(double value, int decimals) {
  // The German locale groups thousands whatever the program's own locale is.
  static const QLocale german(QLocale::German, QLocale::Germany);
  return german.toString(value, 'f', decimals);
}

}  // namespace tvk::model
