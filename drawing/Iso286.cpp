#include "drawing/Iso286.h"

#include <QRegularExpression>

namespace tvk::drawing {

namespace {

int rangeOf(double nominal) {
  if (!(nominal > 0) || nominal > 500) return -1;
  const std::array<double, 13>& bounds = fitRanges();
  for (int i = 0; i < 13; ++i)
    if (nominal <= bounds[i] + 1e-9) return i;
  return -1;
}

}  // namespace

const std::array<double, 13>& fitRanges() {
  static const std::array<double, 13> bounds = {3, 6, 10, 18, 30, 50, 80, 120, 180, 250, 315, 400, 500};
  return bounds;
}

const std::map<int, std::array<int, 13>>& itGradeTable() {
  // ISO 286-1, table 1.
  static const std::map<int, std::array<int, 13>> table = {
      {4, {3, 4, 4, 5, 6, 7, 8, 10, 12, 14, 16, 18, 20}},
      {5, {4, 5, 6, 8, 9, 11, 13, 15, 18, 20, 23, 25, 27}},
      {6, {6, 8, 9, 11, 13, 16, 19, 22, 25, 29, 32, 36, 40}},
      {7, {10, 12, 15, 18, 21, 25, 30, 35, 40, 46, 52, 57, 63}},
      {8, {14, 18, 22, 27, 33, 39, 46, 54, 63, 72, 81, 89, 97}},
      {9, {25, 30, 36, 43, 52, 62, 74, 87, 100, 115, 130, 140, 155}},
      {10, {40, 48, 58, 70, 84, 100, 120, 140, 160, 185, 210, 230, 250}},
      {11, {60, 75, 90, 110, 130, 160, 190, 220, 250, 290, 320, 360, 400}},
  };
  return table;
}

const std::map<char, std::array<int, 13>>& fundamentalDeviationTable() {
  // ISO 286-1, table 2 (shafts).
  static const std::map<char, std::array<int, 13>> table = {
      {'f', {-6, -10, -13, -16, -20, -25, -30, -36, -43, -50, -56, -62, -68}},
      {'g', {-2, -4, -5, -6, -7, -9, -10, -12, -14, -15, -17, -18, -20}},
      {'h', {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {'k', {0, 1, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4, 5}},
      {'m', {2, 4, 6, 7, 8, 9, 11, 13, 15, 17, 20, 21, 23}},
      {'n', {4, 8, 10, 12, 15, 17, 20, 23, 27, 31, 34, 37, 40}},
      {'p', {6, 12, 15, 18, 22, 26, 32, 37, 43, 50, 56, 62, 68}},
  };
  return table;
}

QStringList holeFitClasses() {
  return {QStringLiteral("H6"), QStringLiteral("H7"),  QStringLiteral("H8"), QStringLiteral("H9"),
          QStringLiteral("H11"), QStringLiteral("G6"), QStringLiteral("G7"), QStringLiteral("F7"),
          QStringLiteral("F8"), QStringLiteral("JS7"), QStringLiteral("K6"), QStringLiteral("K7"),
          QStringLiteral("M7"), QStringLiteral("N7"),  QStringLiteral("P7")};
}

QStringList shaftFitClasses() {
  return {QStringLiteral("h6"), QStringLiteral("h7"), QStringLiteral("h8"), QStringLiteral("h9"),
          QStringLiteral("h11"), QStringLiteral("g6"), QStringLiteral("f7"), QStringLiteral("js6"),
          QStringLiteral("k6"), QStringLiteral("m6"), QStringLiteral("n6"), QStringLiteral("p6")};
}

bool fitDeviations(const QString& tolClass, double nominal, double* upper, double* lower) {
  static const QRegularExpression pattern(QStringLiteral("^([A-Za-z]{1,2})(\\d{1,2})$"));
  const QRegularExpressionMatch match = pattern.match(tolClass.trimmed());
  const int range = rangeOf(nominal);
  if (!match.hasMatch() || range < 0) return false;
  const QString letters = match.captured(1);
  const int grade = match.captured(2).toInt();
  const auto& grades = itGradeTable();
  if (grade < 5 || grade > 11) return false;
  const int it = grades.at(grade)[std::size_t(range)];

  double up = 0, low = 0;  // µm
  if (letters.compare(QLatin1String("js"), Qt::CaseInsensitive) == 0) {
    up = it / 2.0;
    low = -it / 2.0;
  } else {
    if (letters.size() != 1) return false;
    const char letter = char(letters[0].toLower().unicode());
    const auto& deviations = fundamentalDeviationTable();
    const auto row = deviations.find(letter);
    if (row == deviations.end()) return false;
    const int w = row->second[std::size_t(range)];
    const bool hole = letters[0].isUpper();
    const bool firstRange = range == 0;
    if (!hole) {
      if (letter == 'k' && grade >= 8) {
        low = 0;  // k outside grades 4 to 7 has ei = 0
        up = it;
      } else if (letter == 'k' || letter == 'm' || letter == 'n' || letter == 'p') {
        low = w;
        up = w + it;
      } else {
        up = w;
        low = w - it;
      }
    } else if (letter == 'f' || letter == 'g' || letter == 'h') {
      low = -w;
      up = it - w;
    } else {
      // ISO 286-1, table 3: the upper deviation of K, M and N is −ei + Δ up to
      // grade 8, of P up to grade 7, with Δ = IT(n) − IT(n−1) above 3 mm.
      const int deltaUpTo = letter == 'p' ? 7 : 8;
      const int delta = !firstRange && grade <= deltaUpTo ? it - grades.at(grade - 1)[std::size_t(range)] : 0;
      if (grade <= deltaUpTo) {
        up = delta - w;
      } else if (letter == 'k') {
        if (!firstRange) return false;  // K above grade 8 over 3 mm is not defined
        up = 0;
      } else if (letter == 'n') {
        up = firstRange ? -w : 0;
      } else {
        up = -w;  // M above grade 8, P above grade 7
      }
      // The special case the standard lists: M6 over 250 up to 315 mm.
      if (letter == 'm' && grade == 6 && range == 10) up = -9;
      low = up - it;
    }
  }
  if (upper) *upper = up / 1000.0;
  if (lower) *lower = low / 1000.0;
  return true;
}

}  // namespace tvk::drawing
