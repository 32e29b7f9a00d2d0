#include "drawing/Sheet.h"

#include <cmath>

namespace tvk::drawing {

QStringList Sheet::defaultTitleKeys() {
  return {QStringLiteral("Benennung"),  QStringLiteral("Zeichnungsnummer"),
          QStringLiteral("Werkstoff"),  QStringLiteral("Maßstab"),
          QStringLiteral("Gezeichnet"), QStringLiteral("Datum"),
          QStringLiteral("Firma"),      QStringLiteral("Geprüft"),
          QStringLiteral("Geprüft am"), QStringLiteral("Allgemeintoleranz"),
          QStringLiteral("Revision"),   QStringLiteral("Gewicht")};
}

std::pair<double, double> sheetSize(const Sheet& sheet) {
  const QString& f = sheet.format;
  if (f == QLatin1String("A4")) return {297, 210};
  if (f == QLatin1String("A2")) return {594, 420};
  if (f == QLatin1String("A1")) return {841, 594};
  if (f == QLatin1String("A0")) return {1189, 841};
  return {420, 297};
}

const std::vector<double>& standardScales() {
  static const std::vector<double> scales = {50,  20,   10,   5,    2,     1,     0.5,  0.2,
                                             0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001};
  return scales;
}

double fitScale(double width, double height, double availableWidth, double availableHeight) {
  const auto fits = [&](double s) { return availableWidth >= width * s && availableHeight >= height * s; };
  for (double s : standardScales())
    if (fits(s)) return s;
  // Beyond the table the series goes on by tenths (ISO 5455: 1:2, 1:5, 1:10
  // times a power of ten), so that a site plan or a very large part still
  // gets a scale at which its views lie on the sheet.
  double decade = 0.001;
  for (int i = 0; i < 9; ++i) {
    for (const double step : {0.5, 0.2, 0.1}) {
      if (fits(decade * step)) return decade * step;
    }
    decade /= 10;
  }
  return decade;
}

QString scaleText(double scale) {
  const auto number = [](double value) {
    // Whole ratios in full, "1:100000" rather than "1:1e+05".
    const double whole = std::round(value);
    if (whole >= 1 && std::abs(value - whole) <= 1e-9 * whole) return QString::number(qint64(whole));
    return QString::number(value, 'g', 4);
  };
  if (scale >= 1) return QStringLiteral("%1:1").arg(number(scale));
  return QStringLiteral("1:%1").arg(number(1 / scale));
}

}  // namespace tvk::drawing
