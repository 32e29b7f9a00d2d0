#include "drawing/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tvk::drawing {

namespace {

const QChar kMinus(0x2212);

// Rounds halves away from zero, as a deviation's decimals are chosen.
bool showsWith(double value, double factor) {
  const double scaled = value * factor;
  return std::fabs(scaled - std::round(scaled)) <= 1e-6;
}

}  // namespace

std::string fixedText(double value, int decimals, bool trimZeros) {
  // Enough for every fraction digit a double can have.
  decimals = std::clamp(decimals, 0, 1100);
  // Room for the 309 integer digits of the largest double, sign and point.
  std::string out(320 + static_cast<std::size_t>(decimals), '\0');
  const auto result =
      std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, decimals);
  out.resize(static_cast<std::size_t>(result.ptr - out.data()));
  if (trimZeros && out.find('.') != std::string::npos) {
    while (!out.empty() && out.back() == '0') out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
  }
  if (out == "-0") out = "0";
  return out;
}

QString formatNumber(double value, int decimals) {
  if (std::fabs(value) < 5e-10) value = 0.0;
  const bool automatic = decimals < 0;
  QString text = QString::fromStdString(fixedText(value, automatic ? 3 : decimals, automatic));
  text.replace(QLatin1Char('.'), QLatin1Char(','));
  text.replace(QLatin1Char('-'), kMinus);
  return text;
}

QString formatDeviation(double value, int decimals) {
  if (std::fabs(value) < 5e-10) return QStringLiteral("0");
  if (decimals < 0) {
    decimals = 4;
    for (int d = 1; d <= 3; ++d)
      if (showsWith(value, std::pow(10.0, d))) {
        decimals = d;
        break;
      }
  }
  return (value > 0 ? QStringLiteral("+") : QString(kMinus)) + formatNumber(std::fabs(value), decimals);
}

}  // namespace tvk::drawing
