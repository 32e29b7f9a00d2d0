#include "drawing/GeneralTolerance.h"

#include <QRegularExpression>

#include <cmath>

namespace tvk::drawing {

namespace {

int classRow(QChar cls) { return int(QStringLiteral("fmcv").indexOf(cls.toLower())); }

}  // namespace

bool iso2768Linear(QChar cls, double length, double& deviation) {
  // ISO 2768-1, table 1; 0 where the class has no value.
  static const double table[4][8] = {{0.05, 0.05, 0.1, 0.15, 0.2, 0.3, 0.5, 0},
                                     {0.1, 0.1, 0.2, 0.3, 0.5, 0.8, 1.2, 2},
                                     {0.2, 0.3, 0.5, 0.8, 1.2, 2, 3, 4},
                                     {0, 0.5, 1, 1.5, 2.5, 4, 6, 8}};
  static const double bounds[7] = {3, 6, 30, 120, 400, 1000, 2000};
  const int row = classRow(cls);
  const double x = std::fabs(length);
  if (row < 0 || !(x >= 0.5 && x <= 4000)) return false;
  int range = 0;
  while (range < 7 && x > bounds[range]) ++range;
  if (table[row][range] <= 0) return false;
  deviation = table[row][range];
  return true;
}

bool iso2768Angular(QChar cls, double shorterLeg, double& deviationDeg) {
  // ISO 2768-1, table 3, in minutes of arc.
  static const int table[4][5] = {{60, 30, 20, 10, 5}, {60, 30, 20, 10, 5}, {90, 60, 30, 15, 10},
                                  {180, 120, 60, 30, 20}};
  static const double bounds[4] = {10, 50, 120, 400};
  const int row = classRow(cls);
  if (row < 0) return false;
  int range = 0;
  while (range < 4 && !(shorterLeg <= bounds[range])) ++range;
  deviationDeg = table[row][range] / 60.0;
  return true;
}

bool readGeneralToleranceClass(const QString& text, QChar* cls) {
  static const QRegularExpression pattern(QStringLiteral("2768\\s*-?\\s*([fmcvFMCV])"));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return false;
  if (cls) *cls = match.captured(1).at(0).toLower();
  return true;
}

QChar generalToleranceClass(const Sheet& sheet) {
  const auto entry = sheet.title.find(QStringLiteral("Allgemeintoleranz"));
  QChar cls = QLatin1Char('m');
  if (entry != sheet.title.end()) readGeneralToleranceClass(entry->second, &cls);
  return cls;
}

}  // namespace tvk::drawing
