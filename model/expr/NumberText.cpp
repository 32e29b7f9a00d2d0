#include "model/expr/NumberText.h"

#include "model/expr/Expression.h"

#include "drawing/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace tvk {

namespace {

// The decimal exponent of the leading digit of a number that matched the
// number pattern but does not fit a double: at or above 0 it is too large,
// below 0 too small.
long long leadingExponent(const std::string& text) {
  const std::size_t ePos = text.find_first_of("eE");
  const std::string mantissa = text.substr(0, ePos);
  long long exponent = 0;
  if (ePos != std::string::npos) {
    std::size_t i = ePos + 1;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    for (; i < text.size(); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string::npos) return std::numeric_limits<long long>::min();
  const long long lead =
      first < point ? static_cast<long long>(point - first) - 1 : -static_cast<long long>(first - point);
  return lead + exponent;
}

}  // namespace

std::optional<double> parseDecimal(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (ptr != end || text.empty()) return std::nullopt;
  if (ec == std::errc::result_out_of_range)
    return leadingExponent(text) >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
  if (ec != std::errc()) return std::nullopt;
  return value;
}

std::string formatValue(double value, int decimals) {
  decimals = std::clamp(decimals, 0, 1100);
  if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0.0;
  return drawing::fixedText(value, decimals, true);
}

}  // namespace tvk
