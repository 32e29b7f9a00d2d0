#include <gtest/gtest.h>

#include <cmath>

#include "drawing/Gdt.h"
#include "drawing/GeneralTolerance.h"

using namespace tvk::drawing;

// Rows of ISO 2768-1, table 1 (permissible deviations for linear dimensions),
// with the range bounds that belong to the lower range.
TEST(Iso2768, LinearDeviationsOfTable1) {
  struct Case {
    char cls;
    double length, deviation;
  };
  for (const Case& c : {Case{'f', 0.5, 0.05}, Case{'f', 3, 0.05}, Case{'f', 6, 0.05}, Case{'f', 30, 0.1},
                        Case{'f', 120, 0.15}, Case{'f', 400, 0.2}, Case{'f', 1000, 0.3}, Case{'f', 2000, 0.5},
                        Case{'m', 3, 0.1}, Case{'m', 3.0001, 0.1}, Case{'m', 6.5, 0.2}, Case{'m', 30, 0.2},
                        Case{'m', 100, 0.3}, Case{'m', 400, 0.5}, Case{'m', 800, 0.8}, Case{'m', 1500, 1.2},
                        Case{'m', 4000, 2}, Case{'c', 2, 0.2}, Case{'c', 5, 0.3}, Case{'c', 20, 0.5},
                        Case{'c', 80, 0.8}, Case{'c', 200, 1.2}, Case{'c', 600, 2}, Case{'c', 1500, 3},
                        Case{'c', 3000, 4}, Case{'v', 3.5, 0.5}, Case{'v', 10, 1}, Case{'v', 50, 1.5},
                        Case{'v', 300, 2.5}, Case{'v', 500, 4}, Case{'v', 1200, 6}, Case{'v', 2500, 8},
                        Case{'F', -120, 0.15}, Case{'M', -50, 0.3}}) {
    SCOPED_TRACE(testing::Message() << c.cls << " " << c.length);
    double deviation = -1;
    ASSERT_TRUE(iso2768Linear(QLatin1Char(c.cls), c.length, deviation));
    EXPECT_DOUBLE_EQ(deviation, c.deviation);
  }
  struct Refused {
    char cls;
    double length;
  };
  for (const Refused& r : {Refused{'m', 0.4}, Refused{'m', 4001}, Refused{'f', 2001}, Refused{'f', 2500},
                           Refused{'v', 3}, Refused{'v', 2}, Refused{'x', 10}, Refused{'m', std::nan("")}}) {
    SCOPED_TRACE(testing::Message() << r.cls << " " << r.length);
    double deviation = -1;
    EXPECT_FALSE(iso2768Linear(QLatin1Char(r.cls), r.length, deviation));
    EXPECT_EQ(deviation, -1);
  }
}

// ISO 2768-1, table 3 (permissible deviations of angular dimensions by the
// length of the shorter leg): f and m ±1°, ±30′, ±20′, ±10′, ±5′; c ±1°30′,
// ±1°, ±30′, ±15′, ±10′; v ±3°, ±2°, ±1°, ±30′, ±20′.
TEST(Iso2768, AngularDeviationsOfTable3) {
  struct Case {
    char cls;
    double leg, minutes;
  };
  for (const Case& c : {Case{'f', 500, 5}, Case{'m', 0, 60}, Case{'m', 30, 30}, Case{'m', 100, 20},
                        Case{'m', 200, 10}, Case{'c', 10, 90}, Case{'c', 10.5, 60}, Case{'c', 60, 30},
                        Case{'c', 400, 15}, Case{'c', 401, 10}, Case{'v', 10, 180}, Case{'v', 25, 120},
                        Case{'v', 100, 60}, Case{'v', 200, 30}, Case{'v', 5000, 20}, Case{'V', 5000, 20}}) {
    SCOPED_TRACE(testing::Message() << c.cls << " " << c.leg);
    double deviation = -1;
    ASSERT_TRUE(iso2768Angular(QLatin1Char(c.cls), c.leg, deviation));
    EXPECT_NEAR(deviation, c.minutes / 60, 1e-12);
  }
  double deviation = -1;
  EXPECT_FALSE(iso2768Angular(QLatin1Char('q'), 10, deviation));
  EXPECT_EQ(deviation, -1);
}

TEST(Iso2768, ClassOfTheTitleBlock) {
  struct Case {
    const char* text;
    char cls;
  };
  for (const Case& c : {Case{"ISO 2768-m", 'm'}, Case{"ISO 2768-mK", 'm'}, Case{"ISO 2768-fH", 'f'},
                        Case{"ISO 2768-v", 'v'}, Case{"DIN ISO 2768 c", 'c'}, Case{"2768 - F", 'f'},
                        Case{"ISO 2768 f", 'f'}, Case{"", 'm'}, Case{"ISO 2768-1", 'm'}, Case{"ISO 8015", 'm'}}) {
    SCOPED_TRACE(c.text);
    Sheet sheet;
    sheet.title[QStringLiteral("Allgemeintoleranz")] = QString::fromUtf8(c.text);
    EXPECT_EQ(generalToleranceClass(sheet), QLatin1Char(c.cls));
  }
  Sheet sheet;
  sheet.title[QStringLiteral("allgemeintoleranz")] = QStringLiteral("ISO 2768-c");
  EXPECT_EQ(generalToleranceClass(sheet), QLatin1Char('m'));
}

TEST(Gdt, NamesAndDatumRule) {
  const char* names[] = {"Geradheit",        "Ebenheit", "Rundheit", "Zylinderform", "Linienform",
                         "Flächenform",      "Parallelität", "Rechtwinkligkeit", "Neigung", "Position",
                         "Koaxialität",      "Symmetrie", "Rundlauf", "Gesamtrundlauf"};
  for (unsigned i = 0; i < 14; ++i) {
    EXPECT_EQ(gdtName(i), QString::fromUtf8(names[i]));
    EXPECT_EQ(gdtNeedsDatum(i), i >= 6) << i;
  }
  EXPECT_TRUE(gdtName(14).isEmpty());
  EXPECT_TRUE(gdtSymbolStrokes(14, {0, 0}, 7).empty());
}

TEST(Gdt, SymbolStrokes) {
  const P2 p{10, 20};
  const double h = 7;
  const Strokes roundness = gdtSymbolStrokes(2, p, h);
  ASSERT_EQ(roundness.size(), 1u);
  ASSERT_EQ(roundness[0].size(), 37u);
  for (const P2& q : roundness[0]) EXPECT_NEAR(std::hypot(q.x - p.x, q.y - p.y), 2.016, 1e-12);
  EXPECT_NEAR(roundness[0].front().x, roundness[0].back().x, 1e-12);
  EXPECT_NEAR(roundness[0].front().y, roundness[0].back().y, 1e-12);

  const Strokes line = gdtSymbolStrokes(4, p, h);
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0].size(), 19u);
  EXPECT_GT(line[0][9].y, line[0][0].y);  // the half circle lies above its centre
  const Strokes surface = gdtSymbolStrokes(5, p, h);
  ASSERT_EQ(surface.size(), 2u);
  EXPECT_EQ(surface[0].size(), 19u);
  EXPECT_EQ(surface[1].size(), 2u);

  const Strokes totalRunout = gdtSymbolStrokes(13, p, h);
  ASSERT_EQ(totalRunout.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(totalRunout[std::size_t(i)].size(), i < 3 ? 2u : 3u);

  for (unsigned index = 0; index < 14; ++index)
    for (const auto& stroke : gdtSymbolStrokes(index, p, h)) {
      EXPECT_GE(stroke.size(), 2u);
      for (const P2& q : stroke) {
        EXPECT_LE(std::fabs(q.x - p.x), 0.36 * h + 1e-12) << index;
        EXPECT_LE(std::fabs(q.y - p.y), 0.36 * h + 1e-12) << index;
      }
    }
}
