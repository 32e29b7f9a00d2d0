#include "model/expr/ExprParser.h"

#include "model/expr/Characters.h"
#include "model/expr/NumberText.h"
#include "sketch/Angles.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace tvk {

namespace {

constexpr double kPi = 3.141592653589793;

// Far beyond any hand-written expression, far below what the stack holds:
// each unit is one or two frames of the descent.
constexpr std::int32_t kMaxNesting = 400;

using expr::isDigit;
using expr::isIdentPart;
using expr::isIdentStart;
using expr::isLetter;
using expr::isSpace;

std::string quoted(std::string_view prefix, std::string_view what) {
  return std::string(prefix) + "„" + std::string(what) + "“";
}

// Counts one recursive descent for as long as it is active.
class Nest {
 public:
  explicit Nest(std::int32_t& nesting) : nesting_(nesting) {
    if (++nesting_ > kMaxNesting) {
      --nesting_;
      throw ExprError("Ausdruck zu tief verschachtelt");
    }
  }
  ~Nest() { --nesting_; }
  Nest(const Nest&) = delete;
  Nest& operator=(const Nest&) = delete;

 private:
  std::int32_t& nesting_;
};

// The length of the UTF-8 character that starts at text[pos] when it is well
// formed, else 1, so that messages quote whole characters.
std::size_t characterLength(const std::string& text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  const std::size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
  if (n == 1 || lead > 0xF4 || pos + n > text.size()) return 1;
  for (std::size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) return 1;
  return n;
}

}  // namespace

double ExprParser::parse() {
  const double value = sum();
  skipSpace();
  if (!atEnd()) unexpected();
  return value;
}

double ExprParser::sum() {
  double value = product();
  for (;;) {
    skipSpace();
    if (!atEnd() && peek() == '+') {
      ++pos;
      value += product();
      continue;
    }
    skipSpace();
    if (!atEnd() && peek() == '-') {
      ++pos;
      value -= product();
      continue;
    }
    return value;
  }
}

double ExprParser::product() {
  double value = power();
  for (;;) {
    skipSpace();
    if (atEnd()) return value;
    const unsigned char op = peek();
    if (op != '*' && op != '/' && op != '%') return value;
    ++pos;
    const double rhs = power();
    if (op == '*') {
      value *= rhs;
    } else if (op == '/') {
      if (rhs == 0.0 && !collecting()) throw ExprError("Division durch null");
      value /= rhs;
    } else {
      value = std::fmod(value, rhs);
    }
  }
}

double ExprParser::power() {
  Nest nest(nesting);
  const double base = primary();
  skipSpace();
  if (atEnd() || peek() != '^') return base;
  ++pos;
  return std::pow(base, power());
}

double ExprParser::primary() {
  Nest nest(nesting);
  for (;;) {
    skipSpace();
    if (!atEnd() && peek() == '-') {
      ++pos;
      return -primary();
    }
    skipSpace();
    if (atEnd() || peek() != '+') break;
    ++pos;
  }
  if (atEnd()) throw ExprError("Ausdruck unvollständig");

  double value = 0;
  const unsigned char c = peek();
  if (c == '(') {
    ++pos;
    value = sum();
    skipSpace();
    if (atEnd() || peek() != ')') throw ExprError("„)“ fehlt");
    ++pos;
  } else if (c == '.' || isDigit(c)) {
    value = number();
  } else if (isIdentStart(c)) {
    const std::string word = identifier();
    skipSpace();
    value = !atEnd() && peek() == '(' ? call(word) : name(word);
  } else {
    unexpected();
  }
  return unitSuffix(value);
}

std::string ExprParser::identifier() {
  const std::size_t start = pos;
  while (!atEnd() && isIdentPart(peek())) ++pos;
  return text.substr(start, pos - start);
}

void ExprParser::expectArgs(const std::string& function, const std::vector<double>& args,
                            std::size_t count) const {
  if (args.size() != count) throw ExprError(function + "() erwartet " + std::to_string(count) + " Wert(e)");
}

void ExprParser::skipSpace() {
  while (!atEnd() && isSpace(peek())) ++pos;
}

double ExprParser::number() {
  const std::size_t start = pos;
  while (!atEnd() && (isDigit(peek()) || peek() == '.' || (peek() == ',' && depth == 0))) ++pos;
  if (pos + 1 < text.size() && (peek() == 'e' || peek() == 'E')) {
    const auto next = static_cast<unsigned char>(text[pos + 1]);
    if (isDigit(next) || next == '+' || next == '-') {
      pos += 2;
      while (!atEnd() && isDigit(peek())) ++pos;
    }
  }
  std::string copy = text.substr(start, pos - start);
  std::replace(copy.begin(), copy.end(), ',', '.');
  const std::optional<double> value = parseDecimal(copy);
  if (!value) throw ExprError(quoted("Ungültige Zahl ", copy));
  return *value;
}

double ExprParser::call(const std::string& function) {
  Nest nest(nesting);
  ++pos;
  ++depth;
  std::vector<double> args;
  skipSpace();
  if (atEnd() || peek() != ')') {
    for (;;) {
      args.push_back(sum());
      skipSpace();
      if (!atEnd() && peek() == ';') {
        ++pos;
        continue;
      }
      skipSpace();
      if (!atEnd() && peek() == ',') {
        ++pos;
        continue;
      }
      break;
    }
  }
  skipSpace();
  if (atEnd() || peek() != ')') throw ExprError("„)“ fehlt");
  ++pos;
  --depth;

  // Collecting names checks the syntax only: the call's value is of no use.
  if (collecting()) return 1;

  const auto unary = [&](double (*f)(double)) {
    expectArgs(function, args, 1);
    return f(args[0]);
  };
  if (function == "sin") return unary([](double x) { return std::sin(x * kRadiansPerDegree); });
  if (function == "cos") return unary([](double x) { return std::cos(x * kRadiansPerDegree); });
  if (function == "tan") return unary([](double x) { return std::tan(x * kRadiansPerDegree); });
  if (function == "asin") return unary([](double x) { return toDegrees(std::asin(x)); });
  if (function == "acos") return unary([](double x) { return toDegrees(std::acos(x)); });
  if (function == "atan") return unary([](double x) { return toDegrees(std::atan(x)); });
  if (function == "atan2") {
    expectArgs(function, args, 2);
    return toDegrees(std::atan2(args[0], args[1]));
  }
  if (function == "sqrt") {
    expectArgs(function, args, 1);
    if (args[0] < 0) throw ExprError("Wurzel aus negativer Zahl");
    return std::sqrt(args[0]);
  }
  if (function == "abs") return unary([](double x) { return std::fabs(x); });
  if (function == "round") return unary([](double x) { return std::round(x); });
  if (function == "floor") return unary([](double x) { return std::floor(x); });
  if (function == "ceil") return unary([](double x) { return std::ceil(x); });
  if (function == "min" || function == "max") {
    if (args.empty()) throw ExprError(function + "() ohne Werte");
    double result = args[0];
    for (const double a : args)
      if (function == "min" ? a < result : a > result) result = a;
    return result;
  }
  throw ExprError(quoted("Unbekannte Funktion ", function));
}

double ExprParser::name(const std::string& word) {
  if (word == "pi" || word == "PI") return kPi;
  if (collecting()) {
    names->push_back(word);
    return 1;
  }
  if (resolver)
    if (const std::optional<double> value = resolver(word)) return *value;
  throw ExprError(quoted("Unbekannter Name ", word));
}

double ExprParser::unitSuffix(double value) {
  skipSpace();
  if (!atEnd() && isLetter(peek())) {
    const std::size_t mark = pos;
    const auto& units = unitTable();
    const auto unit = units.find(identifier());
    if (unit != units.end()) {
      skipSpace();
      if (atEnd() || std::string_view("+-*/^%),;").find(static_cast<char>(peek())) != std::string_view::npos)
        return value * unit->second;
    }
    pos = mark;
    return value;
  }
  if (pos + 1 < text.size() && text.compare(pos, 2, "°") == 0) pos += 2;
  return value;
}

void ExprParser::unexpected() const {
  throw ExprError(quoted("Unerwartetes Zeichen ", text.substr(pos, characterLength(text, pos))));
}

}  // namespace tvk
