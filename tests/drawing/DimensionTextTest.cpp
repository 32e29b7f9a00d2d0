#include <gtest/gtest.h>

#include <cmath>

#include "drawing/DimensionText.h"
#include "drawing/NumberFormat.h"

using namespace tvk::drawing;

namespace {

Dim length(double value) {
  Dim d;
  d.kind = DimHorizontal;
  d.b = {value, 0};
  return d;
}

Dim circle(int kind, double radius) {
  Dim d;
  d.kind = kind;
  d.b = {radius, 0};
  return d;
}

// Two lines through the origin, the second turned by 60° from the first.
Dim angle(P2 at) {
  Dim d;
  d.kind = DimAngle;
  d.a = {-2, 0};
  d.b = {3, 0};
  d.c = {-std::cos(M_PI / 3), -std::sin(M_PI / 3)};
  d.d = {2 * std::cos(M_PI / 3), 2 * std::sin(M_PI / 3)};
  d.at = at;
  return d;
}

}  // namespace

TEST(NumberFormat, NumbersAndDeviations) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  for (const Case& c : {Case{12.5, -1, "12,5"}, Case{12, -1, "12"}, Case{12.3456, -1, "12,346"}, Case{0.1, -1, "0,1"},
                        Case{-12.5, -1, "−12,5"}, Case{-3.14159, 2, "−3,14"}, Case{1234.5, 1, "1234,5"},
                        Case{7, 0, "7"}, Case{3e-10, 2, "0,00"}, Case{4.9e-10, 3, "0,000"}, Case{5e-10, 3, "0,000"},
                        Case{100, -1, "100"}, Case{-0.0004, -1, "0"}, Case{-0.004, 2, "−0,00"},
                        Case{-0.4, 0, "0"}, Case{1e21, -1, "1000000000000000000000"}}) {
    SCOPED_TRACE(c.text);
    const QString text = formatNumber(c.value, c.decimals);
    EXPECT_EQ(text, QString::fromUtf8(c.text));
    EXPECT_FALSE(text.contains('-') || text.contains('.'));
  }
  for (const Case& c : {Case{0.021, -1, "+0,021"}, Case{-0.1, -1, "−0,1"}, Case{0.0125, -1, "+0,0125"},
                        Case{1, -1, "+1,0"}, Case{-0.025, 3, "−0,025"}, Case{0.05, -1, "+0,05"},
                        Case{-0.0004, -1, "−0,0004"}, Case{0, 3, "0"}, Case{1e-7, -1, "+0,0"}}) {
    SCOPED_TRACE(c.text);
    const QString text = formatDeviation(c.value, c.decimals);
    EXPECT_EQ(text, QString::fromUtf8(c.text));
    EXPECT_FALSE(text.contains('-') || text.contains('.'));
  }
}

TEST(DimensionValue, MeasuresEveryKind) {
  Dim d;
  d.a = {1, 2};
  d.b = {4, 6};
  const double expected[] = {3, 4, 5, 8, 4, 0};
  for (int kind = 0; kind <= 4; ++kind) {
    d.kind = kind;
    EXPECT_DOUBLE_EQ(d.measured(), expected[kind]) << kind;
  }
  d.kind = 9;
  EXPECT_EQ(d.measured(), 0);
}

TEST(DimensionValue, AngleLegsBoundTheAngleOfThePlacementPoint) {
  // Inside the narrow angle between the +x leg and the 60° leg.
  const Dim narrow = angle({2, 0.5});
  P2 vertex{9, 9}, l1, l2;
  ASSERT_TRUE(narrow.angleLegs(&vertex, &l1, &l2));
  EXPECT_NEAR(vertex.x, 0, 1e-12);
  EXPECT_NEAR(vertex.y, 0, 1e-12);
  EXPECT_NEAR(l1.x, 1, 1e-12);
  EXPECT_NEAR(l2.y, std::sin(M_PI / 3), 1e-12);
  EXPECT_NEAR(narrow.measured(), 60, 1e-9);

  // Between the −x leg and the 60° leg: the wide angle.
  const Dim wide = angle({-1, 1});
  ASSERT_TRUE(wide.angleLegs(nullptr, &l1, &l2));
  EXPECT_NEAR(l1.x, -1, 1e-12);
  EXPECT_GT(l2.y, 0);
  EXPECT_NEAR(wide.measured(), 120, 1e-9);

  // Opposite the first: the narrow angle again, both legs turned.
  const Dim opposite = angle({-2, -0.5});
  ASSERT_TRUE(opposite.angleLegs(nullptr, &l1, &l2));
  EXPECT_LT(l1.x, 0);
  EXPECT_LT(l2.y, 0);
  EXPECT_NEAR(opposite.measured(), 60, 1e-9);

  Dim parallel = angle({1, 1});
  parallel.c = {0, 1};
  parallel.d = {5, 1};
  Dim point = angle({1, 1});
  point.d = point.c;
  for (const Dim& bad : {parallel, point}) {
    P2 untouched{7, 7};
    EXPECT_FALSE(bad.angleLegs(&untouched, &untouched, &untouched));
    EXPECT_EQ(untouched.x, 7);
    EXPECT_EQ(bad.measured(), 0);
    EXPECT_EQ(dimensionText(bad, Style()).main, QStringLiteral("0°"));
  }
}

TEST(DimensionText, TextsOfEveryToleranceMode) {
  struct Case {
    const char* what;
    Dim dim;
    const char* main;
    const char* upper;
    const char* lower;
    const char* line;
  };
  std::vector<Case> cases;
  const auto add = [&](const char* what, Dim dim, const char* main, const char* upper, const char* lower,
                       const char* line) { cases.push_back({what, dim, main, upper, lower, line}); };

  Dim d = length(25);
  d.tol = TolSymmetric;
  d.upper = -0.1;  // the magnitude is shown
  add("symmetric", d, "25 ±0,1", "", "", "25 ±0,1");
  add("radius", circle(DimRadius, 5), "R5", "", "", "R5");
  d = angle({2, 0.5});
  d.b = {1, 0};
  d.d = {std::cos(M_PI / 6), std::sin(M_PI / 6)};
  d.c = {0, 0};
  add("angle", d, "30°", "", "", "30°");
  d.text = QStringLiteral("ca. 30");
  add("override text", d, "ca. 30", "", "", "ca. 30");

  d = circle(DimDiameter, 12.5);
  d.tol = TolFit;
  d.fit = QStringLiteral("f7");
  add("shaft fit", d, "⌀25 f7", "−0,020", "−0,041", "⌀25 f7 −0,020/−0,041");
  d.fitDev = false;
  add("fit without deviations", d, "⌀25 f7", "", "", "⌀25 f7");
  d.fitDev = true;
  d.fit = QStringLiteral("E7");
  add("class out of the tables", d, "⌀25 E7", "", "", "⌀25 E7");
  d = circle(DimDiameter, 5);
  d.tol = TolFit;
  d.fit = QStringLiteral("H7");
  add("hole fit", d, "⌀10 H7", "+0,015", "0", "⌀10 H7 +0,015/0");
  d = circle(DimRadius, 5);
  d.tol = TolFit;
  d.fit = QStringLiteral("h9");
  add("radius fit at the radius", d, "R5 h9", "0", "−0,030", "R5 h9 0/−0,030");

  d = circle(DimDiameter, 5);
  d.tol = TolLimits;
  d.upper = 0.02;
  d.lower = -0.01;
  add("limits", d, "⌀10", "⌀10,020", "⌀9,990", "⌀10,020/⌀9,990");
  d.decimals = 1;
  add("limits with one decimal", d, "⌀10,0", "⌀10,0", "⌀10,0", "⌀10,0/⌀10,0");
  d.decimals = -1;
  d.suffix = QStringLiteral(" tief");
  d.reference = true;
  add("reference limits, no suffix", d, "⌀10 tief", "⌀10,020", "⌀9,990", "(⌀10,020/⌀9,990)");

  d = circle(DimDiameter, 5);
  d.prefix = QStringLiteral("-");
  add("no prefix", d, "10", "", "", "10");
  d.prefix = QStringLiteral("2×⌀");
  d.suffix = QStringLiteral(" tief");
  d.reference = true;
  add("own prefix and suffix", d, "2×⌀10 tief", "", "", "(2×⌀10 tief)");

  d = length(25.1234);
  d.decimals = 2;
  d.tol = TolDeviations;
  d.upper = 0.1;
  d.lower = -0.0125;
  add("deviations keep automatic decimals", d, "25,12", "+0,1", "−0,0125", "25,12 +0,1/−0,0125");
  d.decimals = -1;
  d.tol = 7;
  add("unknown mode", d, "25,123", "", "", "25,123");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Style style;
    const DimText t = dimensionText(c.dim, style);
    EXPECT_EQ(t.main, QString::fromUtf8(c.main));
    EXPECT_EQ(t.upper, QString::fromUtf8(c.upper));
    EXPECT_EQ(t.lower, QString::fromUtf8(c.lower));
    EXPECT_EQ(t.stacked, *c.upper != 0);
    EXPECT_EQ(t.reference, c.dim.reference);
    EXPECT_EQ(t.singleLine(), QString::fromUtf8(c.line));
  }
}

TEST(DimensionText, SheetDecimalsApplyUnlessTheDimensionHasItsOwn) {
  Style style;
  style.decimals = 2;
  Dim d = length(12.5);
  EXPECT_EQ(dimensionText(d, style).main, QStringLiteral("12,50"));
  d.b.x = 12.46;
  d.decimals = 0;
  d.inspection = true;
  const DimText t = dimensionText(d, style);
  EXPECT_EQ(t.main, QStringLiteral("12"));
  EXPECT_TRUE(t.inspection);
}
