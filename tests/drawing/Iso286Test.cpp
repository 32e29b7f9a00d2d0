#include <gtest/gtest.h>

#include <cmath>

#include "drawing/Iso286.h"

using namespace tvk::drawing;

namespace {

struct Fit {
  const char* cls;
  double nominal;
  double upperUm, lowerUm;
};

void expectFits(std::initializer_list<Fit> fits) {
  for (const Fit& f : fits) {
    SCOPED_TRACE(testing::Message() << f.cls << " at " << f.nominal);
    double upper = 99, lower = 99;
    ASSERT_TRUE(fitDeviations(QString::fromUtf8(f.cls), f.nominal, &upper, &lower));
    EXPECT_NEAR(upper, f.upperUm / 1000, 1e-12);
    EXPECT_NEAR(lower, f.lowerUm / 1000, 1e-12);
  }
}

}  // namespace

TEST(Iso286, WorkedValues) {
  expectFits({{"H7", 10, 15, 0},
              {"G6", 10, 14, 5},
              {"g6", 10, -5, -14},
              {"f7", 25, -20, -41},
              {"k6", 20, 15, 2},
              {"k8", 20, 33, 0},
              {"JS7", 40, 12.5, -12.5},
              {"K6", 2, 0, -6},
              {"K7", 30, 6, -15},
              {"M7", 15, 0, -18},
              {"N7", 50, -8, -33},
              {"P7", 100, -24, -59},
              // Δ = IT5 − IT4 for grade 5 above 3 mm.
              {"K5", 10, 1, -5},
              {"M5", 10, -4, -10},
              // K up to grade 8 uses ei of k for grades 4 to 7 plus Δ.
              {"K8", 15, 8, -19},
              // N above grade 8 over 3 mm has ES = 0; P has Δ only up to grade 7.
              {"N9", 15, 0, -43},
              {"P8", 15, -18, -45},
              {"K9", 2, 0, -25}});
}

// Rows quoted from the tables of limit deviations of ISO 286-2 (holes and
// shafts, one table per letter), in µm.
TEST(Iso286, AgreesWithTheLimitDeviationTablesOfIso286Part2) {
  expectFits({// H: H7 over 18 to 30, H11 over 50 to 80.
              {"H7", 25, 21, 0},
              {"H11", 60, 190, 0},
              // F and G.
              {"F8", 40, 64, 25},
              {"G7", 20, 28, 7},
              // JS: JS7 over 18 to 30 is ±10.5.
              {"JS7", 20, 10.5, -10.5},
              // K.
              {"K6", 20, 2, -11},
              {"K7", 60, 9, -21},
              {"K8", 20, 10, -23},
              // M, with its special case M6 over 250 to 315 (ES −9, not −11).
              {"M6", 20, -4, -17},
              {"M7", 40, 0, -25},
              {"M8", 20, 4, -29},
              {"M6", 300, -9, -41},
              // N, over 3 mm with ES 0 above grade 8; up to 3 mm −4 in every grade.
              {"N6", 20, -11, -24},
              {"N7", 20, -7, -28},
              {"N8", 20, -3, -36},
              {"N9", 20, 0, -52},
              {"N9", 2, -4, -29},
              // P.
              {"P6", 20, -18, -31},
              {"P7", 40, -17, -42},
              {"P9", 20, -22, -74},
              // Shafts f, g, h, k, m, n and p over 30 to 50.
              {"f7", 40, -25, -50},
              {"g6", 20, -7, -20},
              {"h9", 40, 0, -62},
              {"k6", 40, 18, 2},
              {"m6", 40, 25, 9},
              {"n6", 40, 33, 17},
              {"p6", 40, 42, 26}});
}

TEST(Iso286, SizesAndClassTexts) {
  expectFits({{"H7", 500, 63, 0},
              {"H7", 3.0000000005, 10, 0},
              {"H7", 3.00001, 12, 0},
              {" h7 ", 10, 0, -15},
              {"H07", 10, 15, 0},
              {"js6", 10, 4.5, -4.5},
              {"JS6", 10, 4.5, -4.5},
              {"Js6", 10, 4.5, -4.5}});

  struct Refused {
    const char* cls;
    double nominal;
  };
  for (const Refused& r : {Refused{"H7", 0}, Refused{"H7", -1}, Refused{"H7", 500.0001}, Refused{"h 7", 10},
                           Refused{"H7a", 10}, Refused{"H123", 10}, Refused{"h4", 10}, Refused{"E7", 10},
                           Refused{"ZA7", 10}, Refused{"cd6", 10}, Refused{"Hh7", 10}, Refused{"", 10},
                           Refused{"K9", 15}, Refused{"H12", 10}, Refused{"H7", std::nan("")}}) {
    SCOPED_TRACE(testing::Message() << r.cls << " at " << r.nominal);
    double upper = 99, lower = 99;
    EXPECT_FALSE(fitDeviations(QString::fromUtf8(r.cls), r.nominal, &upper, &lower));
    EXPECT_EQ(upper, 99);
    EXPECT_EQ(lower, 99);
  }

  double lower = 0;
  EXPECT_TRUE(fitDeviations(QStringLiteral("f7"), 25, nullptr, &lower));
  EXPECT_DOUBLE_EQ(lower, -0.041);
  double upper = 0;
  EXPECT_TRUE(fitDeviations(QStringLiteral("f7"), 25, &upper, nullptr));
  EXPECT_DOUBLE_EQ(upper, -0.020);
}

TEST(Iso286, OfferedClassesAllResolve) {
  const QStringList holes = holeFitClasses(), shafts = shaftFitClasses();
  EXPECT_EQ(holes, (QStringList{"H6", "H7", "H8", "H9", "H11", "G6", "G7", "F7", "F8", "JS7", "K6", "K7", "M7", "N7",
                                "P7"}));
  EXPECT_EQ(shafts, (QStringList{"h6", "h7", "h8", "h9", "h11", "g6", "f7", "js6", "k6", "m6", "n6", "p6"}));
  for (const QString& cls : holes + shafts)
    for (double size : {1.0, 250.0, 500.0}) {
      double upper = 0, lower = 0;
      EXPECT_TRUE(fitDeviations(cls, size, &upper, &lower)) << cls.toStdString() << " " << size;
      EXPECT_GT(upper, lower);
    }
}
