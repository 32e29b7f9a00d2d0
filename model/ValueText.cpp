#include "model/ValueText.h"

#include "model/expr/Expression.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace tvk::model {

QString formatValueComma(double value, int decimals) {
  return QString::fromStdString(tvk::formatValue(value, decimals))
      .replace(QLatin1Char('.'), QLatin1Char(','));
}

QString formatSignificant(double value, int digits) {
  return QString::number(value, 'g', digits).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString displayExpression(const QString& text) {
  static const QRegularExpression degrees(QStringLiteral("(?<=[\\d\\s)])\\s*deg(?![\\w])"),
                                          QRegularExpression::UseUnicodePropertiesOption);
  QString shown = text;
  shown.replace(degrees, QStringLiteral("°"));
  int depth = 0;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    const QChar c = shown[i];
    if (c == QLatin1Char('(')) ++depth;
    if (c == QLatin1Char(')')) depth = std::max(0, depth - 1);
    if (c != QLatin1Char('.') || depth > 0) continue;
    // A number begins with a digit or a point, never with a comma.
    if (i > 0 && shown[i - 1].isDigit()) shown[i] = QLatin1Char(',');
  }
  return shown;
}

QString formatGrouped(double value, int decimals) {
  // The German locale groups thousands whatever the program's own locale is.
  static const QLocale german(QLocale::German, QLocale::Germany);
  return german.toString(value, 'f', decimals);
}

}  // namespace tvk::model
