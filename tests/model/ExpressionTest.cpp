/*
 * Checks the expression language of the model: evaluation of texts to doubles, exact German error
 * messages, name lookup, collection of names, and number formatting. Three tables hold inputs with
 * expected results, and one helper per table walks it. The helpers run twice, once in the process
 * locale as it stands and once under a German one, so a locale-dependent number conversion shows
 * up as a table failure. The remaining tests cover resolvers, the non-throwing variant, valid
 * names, units, nesting depth and random texts.
 */
#include "model/expr/Expression.h"

#include "tests/model/GermanLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tvk::evaluateExpression;
using tvk::ExprError;
using tvk::VariableResolver;

// The text is evaluated without a resolver, so names in it can be nothing but built-in constants,
// functions and units. Lengths come out in millimetres and angles in degrees: 2 in gives 50.8 and
// pi rad gives 180.
struct ValueCase {
  const char* text;
  double value;
};

// Exact doubles: every value is what the C library gives for the same steps.
const ValueCase kValues[] = {
    {"2+3*4", 14},
    {"10-2-3", 5},
    {"2^3^2", 512},
    {"-2^2", 4},
    {"-(2)^2", 4},
    {"2^-2", 0.25},
    {"--2", 2},
    {"+-2", -2},
    {" \t4\n ", 4},
    {"1,5", 1.5},
    {"1.5", 1.5},
    {"(1,5)", 1.5},
    {"1,5e3", 1500},
    {"1E-3", 0.001},
    {".5", 0.5},
    {"5.", 5},
    {"max(1,5;2)", 5},
    {"max(1,5)", 5},
    {"max(2 mm; 3 mm)", 3},
    {"max(2 mm, 3 mm)", 3},
    {"min(4; -1; 2)", -1},
    {"atan2(1;1)", 45},
    {"sin(30)", 0.49999999999999994},
    {"asin(0.5)", 30.000000000000004},
    {"sqrt(16)", 4},
    {"abs(-3)", 3},
    {"round(2.5)", 3},
    {"round(-2.5)", -3},
    {"floor(-1.5)", -2},
    {"ceil(1.2)", 2},
    {"-7 % 3", -1},
    {"2 m^2", 4000000},
    {"1 m + 90 deg", 1090},
    {"1 m - 5 mm", 995},
    {"2 m*3", 6000},
    {"pi rad", 180},
    {"1.5 rad", 85.94366926962348},
    {"PI", 3.141592653589793},
    {"20 mm", 20},
    {"2 in", 50.8},
    {"2in", 50.8},
    {"2 ft", 609.6},
    {"90 deg", 90},
    {"10°", 10},
    {"10 °", 10},
    {"(1+2) cm", 30},
    {"sqrt(4) cm", 20},
    {"-2 cm", -20},
    {"1e-999", 0},
};

// The message is compared whole with what(), so a change of wording or of the quoted part breaks
// the case.
struct ErrorCase {
  const char* text;
  const char* message;
};

// Neighbouring cases mark the borders of number reading. The comma of 1.000,5 is quoted back as a
// dot. In 1e the e is left over after the number 1, while 1e+ is taken as one broken number. A dot
// may start a number but a comma may not. Inside a call the comma separates arguments even within
// inner brackets, so max((1,5)) misses a bracket although (1,5) alone is 1.5.
const ErrorCase kErrors[] = {
    {"1.000,5", "Ungültige Zahl „1.000.5“"},
    {"1..2", "Ungültige Zahl „1..2“"},
    {".", "Ungültige Zahl „.“"},
    {",5", "Unerwartetes Zeichen „,“"},
    {"1e", "Unerwartetes Zeichen „e“"},
    {"1e+", "Ungültige Zahl „1e+“"},
    {"1, 2", "Unerwartetes Zeichen „2“"},
    {"sin()", "sin() erwartet 1 Wert(e)"},
    {"atan2(1)", "atan2() erwartet 2 Wert(e)"},
    {"min()", "min() ohne Werte"},
    {"max()", "max() ohne Werte"},
    {"max((1,5))", "„)“ fehlt"},
    {"(2", "„)“ fehlt"},
    {"max(1;2", "„)“ fehlt"},
    {"2)", "Unerwartetes Zeichen „)“"},
    {"pi(2)", "Unbekannte Funktion „pi“"},
    {"mm(2)", "Unbekannte Funktion „mm“"},
    {"Pi", "Unbekannter Name „Pi“"},
    {"Länge", "Unbekannter Name „Länge“"},
    {"1/0", "Division durch null"},
    {"1/(2-2)", "Division durch null"},
    {"1/-0", "Division durch null"},
    {"sqrt(-4)", "Wurzel aus negativer Zahl"},
    {"", "Ausdruck unvollständig"},
    {"   ", "Ausdruck unvollständig"},
    {"10 %", "Ausdruck unvollständig"},
    {"2 -", "Ausdruck unvollständig"},
    {"sin(", "Ausdruck unvollständig"},
    {"max(1;", "Ausdruck unvollständig"},
    {"2x", "Unerwartetes Zeichen „x“"},
    {"2 inch", "Unerwartetes Zeichen „i“"},
    {"5 M", "Unerwartetes Zeichen „M“"},
    {"2 mm mm", "Unerwartetes Zeichen „m“"},
    {"2 pi", "Unerwartetes Zeichen „p“"},
    {"2(3)", "Unerwartetes Zeichen „(“"},
    // A character outside ASCII is quoted whole, not as a broken byte.
    {"5 µm", "Unerwartetes Zeichen „µ“"},
};

void expectValueTable() {
  for (const ValueCase& c : kValues) {
    SCOPED_TRACE(c.text);
    double value = 0;
    // A throw ends the helper here, so the rows after it go unchecked in that run. ASSERT macros
    // return without a value, which is why the helper is void.
    ASSERT_NO_THROW(value = evaluateExpression(c.text, {}));
    // Compared without tolerance: sin(30) has to give 0.49999999999999994 and not 0.5.
    EXPECT_EQ(value, c.value);
  }
}

void expectErrorTable() {
  for (const ErrorCase& c : kErrors) {
    SCOPED_TRACE(c.text);
    // Other exception types are not caught here; they leave the helper and fail the test through
    // googletest.
    try {
      evaluateExpression(c.text, {});
      ADD_FAILURE() << "no error";
    } catch (const ExprError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// The decimals are an upper limit, not a fixed width: 12.5 with 4 decimals stays 12.5, without
// trailing zeros.
struct FormatCase {
  double value;
  int decimals;
  const char* text;
};

// Rounding comes before the zeros and the sign are settled: 0.00006 with 4 decimals becomes
// 0.0001, and -0.00004 becomes 0 with no minus left. Zeros before the decimal point have to
// survive, as in 100 with 0 decimals.
const FormatCase kFormats[] = {
    {12.5, 4, "12.5"},
    {2, 4, "2"},
    {100, 0, "100"},
    {-0.00004, 4, "0"},
    {0.4, 0, "0"},
    {-0.5, 0, "0"},
    {1234567.891, 2, "1234567.89"},
    {0.00006, 4, "0.0001"},
    {1e-5, 4, "0"},
    {3, 9, "3"},
    {0.49999999999999994, 4, "0.5"},
    {-2.5, 1, "-2.5"},
    {-12.34567, 3, "-12.346"},
    // Long values are written whole instead of being cut to a wrong number.
    {1e70, 2, "10000000000000000725314363815292351261583744096465219555182101554790400"},
    {std::numeric_limits<double>::infinity(), 2, "inf"},
};

void expectFormatTable() {
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tvk::formatValue(c.value, c.decimals), c.text);
  }
}

TEST(Expression, ValuesFollowPrecedenceUnitsAndFunctions) {
  expectValueTable();
}

TEST(Expression, FailuresGiveExactGermanMessages) {
  expectErrorTable();
}

// Division by zero is an error, but a remainder by zero, a domain error of asin or pow, and an
// overflow are returned as NaN or infinity. Callers that need a finite number have to check for it
// themselves. NaN is tested with isnan because it compares unequal even to itself.
TEST(Expression, NonFiniteResultsAreNoFailures) {
  EXPECT_TRUE(std::isnan(evaluateExpression("5 % 0", {})));
  EXPECT_TRUE(std::isnan(evaluateExpression("asin(2)", {})));
  EXPECT_TRUE(std::isnan(evaluateExpression("(-8)^(1/3)", {})));
  EXPECT_EQ(evaluateExpression("1e999", {}), std::numeric_limits<double>::infinity());
  EXPECT_EQ(evaluateExpression("10^400", {}), std::numeric_limits<double>::infinity());
  EXPECT_EQ(evaluateExpression("-1e999", {}), -std::numeric_limits<double>::infinity());
}

TEST(Expression, NamesComeFromTheResolver) {
  // An empty optional means that the name is unknown here; evaluation then goes on to the built-in
  // names or fails.
  const VariableResolver resolver = [](const std::string& name) -> std::optional<double> {
    if (name == "Breite") return 10;
    if (name == "Höhe") return 4;
    if (name == "sin") return 30;
    return std::nullopt;
  };
  // 10/2 + 4 = 9; the second name also shows that letters outside ASCII reach the resolver intact.
  EXPECT_EQ(evaluateExpression("Breite/2 + Höhe", resolver), 9);
  // A unit may follow a name just as it follows a number; mm has the factor 1.
  EXPECT_EQ(evaluateExpression("Breite mm", resolver), 10);
  // A parameter named like a function is a value alone and a call before '('.
  EXPECT_EQ(evaluateExpression("sin(sin)", resolver), 0.49999999999999994);
  // The resolver returns nothing for pi, so the built-in constant is used.
  EXPECT_EQ(evaluateExpression("pi", resolver), 3.141592653589793);
  // A name before a bracket is looked up as a function, so having a value does not help it.
  EXPECT_THROW(evaluateExpression("Breite(2)", resolver), ExprError);
  try {
    evaluateExpression("Tiefe + 1", resolver);
    ADD_FAILURE();
  } catch (const ExprError& e) {
    EXPECT_STREQ(e.what(), "Unbekannter Name „Tiefe“");
  }
}

TEST(Expression, ResolverFailuresPassThroughAndTryEvaluateReportsThem) {
  // Throws a type other than ExprError, to tell failures of the resolver from those of the
  // language.
  const VariableResolver broken = [](const std::string&) -> std::optional<double> {
    throw std::out_of_range("kaputt");
  };
  EXPECT_THROW(evaluateExpression("a", broken), std::out_of_range);

  // The preset text shows whether a call writes to the error string: a success must leave it
  // alone.
  std::string error = "alt";
  EXPECT_EQ(tvk::tryEvaluateExpression("2*3", {}, &error), 6.0);
  EXPECT_EQ(error, "alt");
  // Unlike evaluateExpression, this variant turns the resolver's exception into an empty result
  // and hands on its text.
  EXPECT_FALSE(tvk::tryEvaluateExpression("a", broken, &error));
  EXPECT_EQ(error, "kaputt");
  EXPECT_FALSE(tvk::tryEvaluateExpression("1/0", {}, &error));
  EXPECT_EQ(error, "Division durch null");
  // The error pointer may be null when the caller does not want the text.
  EXPECT_FALSE(tvk::tryEvaluateExpression("(", {}, nullptr));
}

// Names come in text order with repeats kept, while functions, constants and units are left out. A
// syntax error ends the list with what was found before it: a + * b gives just a.
TEST(Expression, NamesOfAnExpression) {
  using Names = std::vector<std::string>;
  const struct {
    const char* text;
    Names names;
  } cases[] = {
      {"a + b*a", {"a", "b", "a"}},
      {"a + * b", {"a"}},
      {"sin(x) + pi + 2 mm", {"x"}},
      {"Breite/2 + Höhe", {"Breite", "Höhe"}},
      {"max(a, b; c) cm", {"a", "b", "c"}},
      // Arithmetic failures do not end the list: the value still depends on
      // every name of the text.
      {"sqrt(-a) + p", {"a", "p"}},
      {"a/(b-b) + c", {"a", "b", "b", "c"}},
      {"foo(a) + sin() + min() + b", {"a", "b"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tvk::expressionNames(c.text), c.names);
  }
}

// A function name such as sin is allowed because the bracket tells a call from a value. Units and
// the constants pi and PI are refused, yet Pi is fine since case matters.
TEST(Expression, ValidParameterNames) {
  for (const char* name : {"Länge", "_x1", "Pi", "sin", "Höhe2", "d1"})
    EXPECT_TRUE(tvk::isValidName(name)) << name;
  for (const char* name : {"1x", "a b", "mm", "m", "rad", "°", "pi", "PI", "", "a-b", "a.b"})
    EXPECT_FALSE(tvk::isValidName(name)) << name;
}

TEST(Expression, UnitTableHoldsTheNineUnits) {
  const auto& units = tvk::unitTable();
  EXPECT_EQ(units.size(), 9u);
  // 180/π, since degrees are the base unit of angles with the factor 1.
  EXPECT_EQ(units.at("rad"), 57.29577951308232);
  EXPECT_EQ(units.at("in"), 25.4);
  EXPECT_EQ(units.at("°"), 1);
}

TEST(Expression, FormatValue) {
  expectFormatTable();
}

TEST(Expression, DeepNestingFailsInsteadOfOverflowingTheStack) {
  // Deep enough that a parser recursing once per level without a limit would be likely to exhaust
  // the stack. The texts nest by brackets, signs, powers and calls. Powers count because they
  // group from the right, so each ^ opens a level.
  const std::size_t n = 100000;
  const std::string texts[] = {
      std::string(n, '('),
      std::string(n, '(') + "1" + std::string(n, ')'),
      std::string(n, '-') + "1",
      "2" +
          [&] {
            std::string s;
            for (std::size_t i = 0; i < n; ++i) s += "^2";
            return s;
          }(),
      [&] {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += "max(";
        return s;
      }(),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 8));
    try {
      evaluateExpression(text, {});
      ADD_FAILURE() << "no error";
    } catch (const ExprError& e) {
      // The depth error has to win even for the unclosed texts, which would otherwise be reported
      // as incomplete.
      EXPECT_STREQ(e.what(), "Ausdruck zu tief verschachtelt");
    }
    // Collecting names meets the same nesting but has to return normally instead of throwing.
    EXPECT_NO_THROW(tvk::expressionNames(text));
  }
  // Nesting that people write is far inside the bound.
  const std::string fifty = std::string(50, '(') + "1" + std::string(50, ')');
  EXPECT_EQ(evaluateExpression(fifty, {}), 1);
  std::string calls = "1";
  // Each layer computes max(1; -1) = 1, so the value stays 1 through all 50 calls.
  for (int i = 0; i < 50; ++i) calls = "max(" + calls + "; -1)";
  EXPECT_EQ(evaluateExpression(calls, {}), 1);
}

// Texts from files can hold anything: every text either evaluates or fails
// with the language's own error.
TEST(Expression, ArbitraryTextsOnlyEverFailWithExprError) {
  // The last bytes are the UTF-8 forms of ä and ° and a byte that is never valid UTF-8. Drawing
  // single bytes tears the two-byte characters apart, so malformed text is covered too.
  const std::string alphabet = "0123456789.,;eE+-*/%^() \tapimrdgx_\xc3\xa4\xc2\xb0\xff";
  // The fixed seed gives the same texts in each run, so a failure can be repeated.
  std::mt19937 random(5);
  for (int i = 0; i < 20000; ++i) {
    // Lengths run from 0 to 23, so the empty text occurs as well.
    std::string text(random() % 24, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    try {
      evaluateExpression(text, {});
    } catch (const ExprError&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << text << ": " << e.what();
    }
    // An exception from here is not caught and fails the test.
    tvk::expressionNames(text);
  }
}

TEST(Expression, NumberTextsIgnoreAGermanProcessLocale) {
  tvk::test::GermanLocale german;
  // Without the locale the tables would just repeat the earlier tests, so the test is skipped
  // rather than passed.
  if (!german.active()) GTEST_SKIP() << "no German locale on this machine";
  // The process really writes decimal commas now.
  char probe[16];
  // Checks the premise first: printf takes its decimal sign from the process locale. Under a
  // decimal comma strtod would stop at the dot and read 1.5 as 1.
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  ASSERT_STREQ(probe, "1,5");

  expectValueTable();
  expectErrorTable();
  expectFormatTable();
}

}  // namespace
