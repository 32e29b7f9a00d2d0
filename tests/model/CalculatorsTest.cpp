// The arithmetic of the engineering calculators against published worked
// examples: ISO 286 fits, a dimension chain, bolt preloads after VDI 2230,
// compression springs after EN 13906-1, a profile-shifted gear and the
// manufacturing cost estimate worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "model/ThreadTable.h"
#include "model/calculators/BoltPreload.h"
#include "model/calculators/GearGeometry.h"
#include "model/calculators/ManufacturingCost.h"
#include "model/calculators/SpringRate.h"
#include "model/calculators/Tolerances.h"

using namespace tvk::model;

namespace {

// ISO 286-2, tables of the hole H and the shafts p, k, f (µm).
TEST(FitCalculation, DeviationsAndKindsOfIso286Fits) {
  struct Case {
    double nominal;
    const char* hole;
    const char* shaft;
    double es, ei, shaftEs, shaftEi;  // µm
    FitKind kind;
    const char* name;
  };
  const Case cases[] = {
      {25, "H7", "p6", 21, 0, 35, 22, Interference, "Übermaßpassung"},
      {50, "H7", "k6", 25, 0, 18, 2, Transition, "Übergangspassung"},
      {100, "H8", "f7", 54, 0, -36, -71, Clearance, "Spielpassung"},
      {20, "H7", "h6", 21, 0, 0, -13, Clearance, "Spielpassung"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hole + QString::number(c.nominal).toStdString());
    const FitResult r = computeFit(c.nominal, QString::fromLatin1(c.hole), QString::fromLatin1(c.shaft));
    ASSERT_TRUE(r.valid);
    EXPECT_NEAR(r.holeUpper, c.es / 1000, 1e-9);
    EXPECT_NEAR(r.holeLower, c.ei / 1000, 1e-9);
    EXPECT_NEAR(r.shaftUpper, c.shaftEs / 1000, 1e-9);
    EXPECT_NEAR(r.shaftLower, c.shaftEi / 1000, 1e-9);
    EXPECT_NEAR(r.maxClearance, (c.es - c.shaftEi) / 1000, 1e-9);
    EXPECT_NEAR(r.minClearance, (c.ei - c.shaftEs) / 1000, 1e-9);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(fitKindName(r), QString::fromUtf8(c.name));
  }
}

TEST(FitCalculation, SizesAndClassesOutsideTheTablesAreNotValid) {
  EXPECT_FALSE(computeFit(0, QStringLiteral("H7"), QStringLiteral("g6")).valid);
  EXPECT_FALSE(computeFit(501, QStringLiteral("H7"), QStringLiteral("g6")).valid);
  EXPECT_FALSE(computeFit(20, QStringLiteral("Z9"), QStringLiteral("g6")).valid);
  const FitResult shaftMissing = computeFit(20, QStringLiteral("H7"), QStringLiteral("x"));
  EXPECT_FALSE(shaftMissing.valid);
  FitResult odd;
  odd.kind = static_cast<FitKind>(7);
  EXPECT_EQ(fitKindName(odd), QString());
}

TEST(ToleranceChain, WorstCaseAndRssOfAStackUp) {
  // metricmech.com, "Tolerance stack-up: a worked example using worst-case
  // and RSS": gap = A − B − C − D = 3,00 mm, worst case ±0,23 mm, RSS
  // √(0,1² + 0,05² + 0,03² + 0,05²) = ±0,126 mm.
  const std::vector<ChainMember> stack = {{QStringLiteral("A"), 40, 0.10, -0.10, 1},
                                          {QStringLiteral("B"), 25, 0.05, -0.05, -1},
                                          {QStringLiteral("C"), 2, 0.03, -0.03, -1},
                                          {QStringLiteral("D"), 10, 0.05, -0.05, -1}};
  const ChainResult r = toleranceChain(stack);
  EXPECT_NEAR(r.nominal, 3.00, 1e-12);
  EXPECT_NEAR(r.worstUpper, 0.23, 1e-12);
  EXPECT_NEAR(r.worstLower, -0.23, 1e-12);
  EXPECT_NEAR(r.rssUpper, 0.126, 5e-4);
  EXPECT_NEAR(r.rssLower, -0.126, 5e-4);

  // Asymmetric zones: the mid-deviations add with their directions.
  const ChainResult a = toleranceChain({{QStringLiteral("A"), 40, 0.1, 0, 1},
                                        {QStringLiteral("B"), 25, 0, -0.1, -1},
                                        {QStringLiteral("C"), 14.9, 0.05, -0.05, -1}});
  EXPECT_NEAR(a.nominal, 0.1, 1e-12);
  EXPECT_NEAR(a.worstUpper, 0.25, 1e-12);
  EXPECT_NEAR(a.worstLower, -0.05, 1e-12);
  // Middles 0,05 + 0,05 + 0; half-widths 0,05 each.
  EXPECT_NEAR(a.rssUpper, 0.1 + std::sqrt(3) * 0.05, 1e-12);
  EXPECT_NEAR(a.rssLower, 0.1 - std::sqrt(3) * 0.05, 1e-12);

  const ChainResult none = toleranceChain({});
  EXPECT_EQ(none.nominal, 0);
  EXPECT_EQ(none.worstUpper, 0);
  EXPECT_EQ(none.rssLower, 0);
}

TEST(BoltPreload, FineThreadsOfVdi2230) {
  // VDI 2230 Blatt 1, table of assembly preloads and tightening torques for
  // fine threads, hex head, µG = µK = 0,12, ν = 0,9 (to 0,1 kN and 1 N·m),
  // with the clearance holes of the thread table.
  struct Case {
    const char* thread;
    const char* cls;
    double kN;
    double Nm;
  };
  const Case cases[] = {{"M8x1", "8.8", 20.2, 26.1},
                        {"M10x1.25", "8.8", 31.6, 51},
                        {"M12x1.25", "8.8", 48.0, 90},
                        {"M10x1.25", "10.9", 46.4, 75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.thread) + " " + c.cls);
    const ThreadSize* row = findThread(QString::fromLatin1(c.thread));
    ASSERT_NE(row, nullptr);
    BoltInput in;
    in.diameter = row->diameter;
    in.pitch = row->pitch;
    in.headDiameter = headBearingDiameter(row->diameter, true);
    in.holeDiameter = row->clearanceHole;
    in.strengthClass = QString::fromLatin1(c.cls);
    const BoltResult r = boltPreload(in);
    ASSERT_TRUE(r.valid);
    EXPECT_NEAR(r.preload / 1000, c.kN, 0.1);
    EXPECT_NEAR(r.torque, c.Nm, 1.0);
    EXPECT_NEAR(r.tensileStress, r.preload / r.stressArea, 1e-9);
  }
}

TEST(BoltPreload, StressAreaClassesHeadsAndRefusals) {
  // ISO 898-1 gives AS = 36,6 mm² for M8 and 245 mm² for M20.
  BoltInput m8;
  EXPECT_NEAR(boltPreload(m8).stressArea, 36.6, 0.05);
  BoltInput m20;
  m20.diameter = 20;
  m20.pitch = 2.5;
  const BoltResult r20 = boltPreload(m20);
  EXPECT_NEAR(r20.stressArea, 245, 0.5);
  EXPECT_EQ(r20.yieldStrength, 660);
  EXPECT_EQ(r20.tensileStrength, 830);
  BoltInput m16;
  m16.diameter = 16;
  m16.pitch = 2;
  EXPECT_EQ(boltPreload(m16).yieldStrength, 640);
  BoltInput unknown;
  unknown.strengthClass = QStringLiteral("4.6");
  EXPECT_EQ(boltPreload(unknown).yieldStrength, 640);

  EXPECT_EQ(headBearingDiameter(10, true), 14.63);
  EXPECT_EQ(headBearingDiameter(10, false), 16);
  EXPECT_DOUBLE_EQ(headBearingDiameter(18, true), 1.45 * 18);
  EXPECT_DOUBLE_EQ(headBearingDiameter(2.5, false), 1.5 * 2.5);
  EXPECT_EQ(boltStrengthClasses(), QStringList({"5.6", "8.8", "10.9", "12.9"}));

  for (auto [d, p] : {std::pair{8.0, 0.0}, std::pair{0.0, 1.25}, std::pair{-1.0, 1.0}}) {
    BoltInput bad;
    bad.diameter = d;
    bad.pitch = p;
    const BoltResult r = boltPreload(bad);
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(r.preload, 0);
    EXPECT_EQ(r.torque, 0);
    EXPECT_EQ(r.stressArea, 0);
  }
}

TEST(SpringRate, PublishedCompressionSpring) {
  // HeliSpring verification report after DIN EN 13906-1 (dsoftcon.be,
  // spring S.198): d 5 mm, De 39,6 mm (D 34,6 mm), n 9,5, nt 11,5, ends
  // closed and ground, G 81500 N/mm²: w 6,92, R 16,181 N/mm, F2 620 N at
  // s2 38,3 mm. Solid length of ground ends nt·d = 57,5 mm.
  SpringInput in{5, 34.6, 9.5, 105.8, 38.3, 81.5, 1460};
  const SpringResult r = springRate(in);
  EXPECT_NEAR(r.springIndex, 6.92, 5e-3);
  EXPECT_NEAR(r.rate, 16.181, 5e-4);
  EXPECT_NEAR(r.force, 620, 1);
  EXPECT_NEAR(r.solidLength, 57.5, 1e-9);
  // EN 13906-1: k = (w + 0,5) / (w − 0,75), τk = k·8·D·F / (π·d³).
  EXPECT_NEAR(r.stressFactor, (6.92 + 0.5) / (6.92 - 0.75), 2e-3);
  EXPECT_NEAR(r.shearStress, r.stressFactor * 8 * 34.6 * r.force / (std::numbers::pi * 125), 1e-9);
  EXPECT_NEAR(r.maxTravel, 105.8 - 57.5, 1e-9);
  EXPECT_EQ(r.allowedStress, 730);
  EXPECT_TRUE(r.ok);
}

TEST(SpringRate, PublishedSpringDesign) {
  // HeliSpring design report after DIN EN 13906-1 (dsoftcon.be, spring S.198
  // dimensioned for F1 280 N, F2 620 N, De ≤ 40 mm): d 5 mm, D 35,00 mm,
  // n 9,5, nt 11,5, ends closed and ground, G 81500 N/mm²: w 7,00,
  // R 15,632 N/mm, s1 17,9 mm at F1 280 N, L0 118,6 mm. Its solid length
  // 57,8 mm is nt·dmax with the wire's upper size 5,025 mm.
  SpringInput in{5, 35, 9.5, 118.6, 17.9, 81.5, 1460};
  const SpringResult r = springRate(in);
  EXPECT_NEAR(r.springIndex, 7.00, 5e-3);
  EXPECT_NEAR(r.rate, 15.632, 5e-4);
  EXPECT_NEAR(r.force, 280, 0.5);  // s1 is given to 0,1 mm
  EXPECT_NEAR(r.stressFactor, 7.5 / 6.25, 1e-12);
  EXPECT_NEAR(r.solidLength, 11.5 * 5, 1e-9);
  EXPECT_NEAR(r.maxTravel, 118.6 - 57.5, 1e-9);
  in.wireDiameter = 5.025;
  EXPECT_NEAR(springRate(in).solidLength, 57.8, 0.05);
  EXPECT_TRUE(r.ok);
}

TEST(SpringRate, LimitsOfTravelStressAndGeometry) {
  // Spring steel (E 206 GPa, ν 0,264) defaults: w 10, k = 10,5 / 9,25,
  // travel to solid 24 mm.
  SpringInput in{2, 20, 6, 40, 24, 206 / (2 * 1.264), 1700};
  SpringResult r = springRate(in);
  EXPECT_NEAR(r.rate, 3.395, 5e-4);
  EXPECT_NEAR(r.stressFactor, 10.5 / 9.25, 1e-12);
  EXPECT_NEAR(r.maxTravel, 24, 1e-12);
  EXPECT_TRUE(r.ok);  // exactly to the solid length
  in.travel = 24.01;
  EXPECT_FALSE(springRate(in).ok);

  in.travel = 10;
  in.freeLength = 15;  // below the solid length of 16 mm
  r = springRate(in);
  EXPECT_EQ(r.maxTravel, 0);
  EXPECT_EQ(r.maxForce, 0);
  EXPECT_FALSE(r.ok);

  for (SpringInput bad :
       {SpringInput{8, 8, 6, 40, 10, 81.5, 1700}, SpringInput{9, 8, 6, 40, 10, 81.5, 1700},
        SpringInput{0, 8, 6, 40, 10, 81.5, 1700}, SpringInput{2, 20, 0, 40, 10, 81.5, 1700}}) {
    r = springRate(bad);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.rate, 0);
    EXPECT_EQ(r.springIndex, 0);
    EXPECT_EQ(r.stressFactor, 1);
    EXPECT_EQ(r.solidLength, 0);
  }
}

TEST(GearGeometry, ProfileShiftedPinion) {
  // KHK Gear Technical Reference, profile-shifted spur gear pair (also
  // bolsover.com "Profile Shifted External Spur Gears"): m 3, α 20°,
  // z 12 / 24, x 0,6 / 0,36: d 36 / 72, db 33,8289 / 67,6579, df 32,100 /
  // 66,660, da 44,840 / 79,400 with the centre distance increment factor
  // y = 0,83333, which shortens each tip by (x1 + x2 − y)·m; the gear feature
  // pairs opposite shifts at the standard distance and shortens nothing.
  const double y = 0.83333;
  const double shortening = (0.6 + 0.36 - y) * 3;
  const struct {
    int z;
    double x, db, df, da;
  } gears[] = {{12, 0.6, 33.8289, 32.100, 44.840}, {24, 0.36, 67.6579, 66.660, 79.400}};
  for (const auto& g : gears) {
    const GearDimensions dims = gearGeometry({3, g.z, 20, g.x, 1.0, 1.25});
    EXPECT_NEAR(2 * dims.baseRadius, g.db, 5e-4);
    EXPECT_NEAR(2 * dims.rootRadius, g.df, 5e-4);
    EXPECT_NEAR(2 * dims.tipRadius - 2 * shortening, g.da, 5e-3);
    // The tooth thickness on the pitch circle is the arc the flanks span there.
    const double arc =
        2 * gearToothAngleAt({3, g.z, 20, g.x, 1.0, 1.25}, dims.pitchRadius) * dims.pitchRadius;
    EXPECT_NEAR(dims.toothThickness, arc, 1e-9);
  }
  // ISO 21771: s = m·(π/2 + 2·x·tan α) = 6,0227 mm for the pinion.
  EXPECT_NEAR(gearGeometry({3, 12, 20, 0.6, 1.0, 1.25}).toothThickness, 6.0227, 5e-4);
}

CostRates partRates() {
  return {85, 120, 6, 70, 60, 40, 5, 3500, 0.3, 0.38};
}

// No standard to check against: each row worked by hand.
//  sheet: m = 7,85·60 = 0,471 kg, ·1,15 = 0,54165 kg → 1,19163 EUR, co2 1,02914;
//    t 2: v = 12000 / 4 = 3000 mm/min, tc = 0,4 min, tb = 1,6 min, minutes 3;
//    machine 1,4/60·120 + 1,6/60·70 = 4,66667, energy 15·3/60 = 0,75 kWh
//    → + 0,225 EUR, co2 + 0,285; setup 40 / 50 = 0,8.
//  print: shell 7200 mm³, filament (7200 + 0,2·12800) / 1000 = 9,76 cm³,
//    12,1024 g → 0,30256 EUR; minutes 9760·0,125/60 + 5 = 25,33333;
//    machine 6·25,33333/60 = 2,53333 + 0,06333 kWh·0,3; co2 0,0242 + 0,02407.
//  cast: m = 7,2·0,5 = 3,6 kg, ·1,3 = 4,68 kg → gusseisen 1,8 EUR/kg 8,424;
//    minutes 40·0,05 + 2 = 4; machine 4/60·70 = 4,66667 + 2,66667 kWh·0,3;
//    co2 7,488 + 1,01333; tooling 3500 / 100 = 35.
TEST(ManufacturingCost, EstimatesWorkedByHand) {
  struct Case {
    const char* key;
    CostInput input;
    double material, minutes, machine, setup, tooling, co2, total;
    const char* note;
    double tolerance;
  };
  const Case cases[] = {
      {"sheet",
       {QStringLiteral("Stahl"), 7.85, 60000, 0, 0, 1200, 4, 2, 50},
       1.19163,
       3,
       4.89167,
       0.8,
       0,
       1.31414,
       6.88330,
       "Schnittlänge 1.20 m, 4 Biegungen",
       1e-4},
      {"print",
       {QStringLiteral("Stahl"), 7.85, 20000, 0, 6000, 0, 0, 0, 1},
       0.30256,
       25.33333,
       2.55233,
       5,
       0,
       0.04827,
       7.85489,
       "Filament 12 g",
       1e-4},
      {"cast",
       {QStringLiteral("Gusseisen"), 7.2, 500000, 0, 40000, 0, 0, 0, 100},
       8.424,
       4,
       5.46667,
       0,
       35,
       8.50133,
       48.89067,
       "Guss lohnt sich meist erst ab ~200 Stück",
       1e-4},
      // Machining aluminium: raw 0,54 kg, 100 cm³ removed at 30 cm³/min,
      // minutes 4,5 + 3,33333 + 3, energy 7,5 kW · 10,83333 min = 1,354 kWh
      // (to the cent and the 10 g of the cost dialog).
      {"cnc",
       {QStringLiteral("Aluminium"), 2.7, 100000, 200000, 30000, 0, 0, 0, 10},
       2.97,
       10.83333,
       15.75,
       6,
       0,
       5.16,
       24.72,
       "Zerspanvolumen 100.0 cm³",
       5e-3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const CostEstimate e = estimateCost(QString::fromLatin1(c.key), c.input, partRates());
    EXPECT_EQ(e.process, QString::fromLatin1(c.key));
    EXPECT_NEAR(e.material, c.material, c.tolerance);
    EXPECT_NEAR(e.minutes, c.minutes, c.tolerance);
    EXPECT_NEAR(e.machine, c.machine, c.tolerance);
    EXPECT_NEAR(e.setup, c.setup, c.tolerance);
    EXPECT_NEAR(e.tooling, c.tooling, c.tolerance);
    EXPECT_NEAR(e.co2, c.co2, c.tolerance);
    EXPECT_NEAR(e.total, c.total, c.tolerance);
    EXPECT_NEAR(e.total, e.machine + e.material + e.setup + e.tooling, 1e-12);
    EXPECT_EQ(e.note, QString::fromUtf8(c.note));
  }
}

TEST(ManufacturingCost, MaterialClassesByKeyword) {
  struct Case {
    const char* name;
    double price, co2;
  };
  const Case cases[] = {
      {"Stahl", 2.2, 1.9},
      {"Glas", 2.2, 1.9},
      {"Gummi", 2.2, 1.9},
      {"Edelstahl", 4.5, 6.1},
      {"1.4301", 4.5, 6.1},
      {"Aluminium", 5.5, 8.6},
      {"Messing", 8, 3.5},
      {"Gusseisen", 1.8, 1.6},
      {"Spanplatte", 1.2, 0.6},
      {"ABS (Kunststoff)", 22, 3.1},
      {"PLA (Kunststoff)", 25, 2},
      {"PA (Nylon)", 30, 6.5},
      {"Polyamid 6", 30, 6.5},
      {"Holz (Buche)", 2.5, 0.4},
      {"Federstahl", 3.5, 2.3},
      {"Kappa", 2.2, 1.9},
      {"HDPE", 8, 2},
      {"TITAN Grade 5", 35, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MaterialClass m = classifyMaterial(QString::fromUtf8(c.name));
    EXPECT_EQ(m.pricePerKg, c.price);
    EXPECT_EQ(m.co2PerKg, c.co2);
  }
  EXPECT_TRUE(containsWord(QStringLiteral("äpa"), "pa"));
  EXPECT_FALSE(containsWord(QStringLiteral("xpa"), "pa"));
  EXPECT_FALSE(containsWord(QStringLiteral("pa_6"), "pa"));
  EXPECT_TRUE(containsWord(QStringLiteral("pa-6"), "pa"));
  EXPECT_EQ(manufacturingProcesses(), QStringList({QStringLiteral("cnc=CNC-Fräsen aus dem Vollen"),
                                                   QStringLiteral("sheet=Laserschneiden + Abkanten"),
                                                   QStringLiteral("print=3D-Druck (FDM)"),
                                                   QStringLiteral("cast=Guss (mit Formwerkzeug)")}));
}

TEST(ManufacturingCost, BatchesStockThicknessAndOtherKeys) {
  const CostRates rates = partRates();
  CostInput part{QStringLiteral("Stahl"), 7.85, 60000, 0, 10000, 1200, 2, 0, 0};
  for (int batch : {0, 1}) {
    part.batch = batch;
    EXPECT_NEAR(estimateCost(QStringLiteral("cnc"), part, rates).setup, 60, 1e-12);
    EXPECT_NEAR(estimateCost(QStringLiteral("cast"), part, rates).tooling, 3500, 1e-12);
  }
  part.batch = 199;
  EXPECT_FALSE(estimateCost(QStringLiteral("cast"), part, rates).note.isEmpty());
  part.batch = 200;
  EXPECT_TRUE(estimateCost(QStringLiteral("cast"), part, rates).note.isEmpty());

  // A raw block smaller than the part: nothing removed, the part's own mass.
  part.stockVolume = 1000;
  const CostEstimate cnc = estimateCost(QStringLiteral("cnc"), part, rates);
  EXPECT_NEAR(cnc.material, 2.2 * 0.471, 1e-12);
  EXPECT_EQ(cnc.note, QStringLiteral("Zerspanvolumen 0.0 cm³"));
  EXPECT_NEAR(cnc.minutes, 10 * 0.15 + 3, 1e-12);

  // No sheet thickness: cut as 0,5 mm at 19200 mm/min.
  const CostEstimate sheet = estimateCost(QStringLiteral("sheet"), part, rates);
  EXPECT_NEAR(sheet.minutes, 2 * 0.4 + 1200.0 / 19200 + 1, 1e-12);

  const CostEstimate other = estimateCost(QStringLiteral("schmieden"), part, rates);
  const CostEstimate cast = estimateCost(QStringLiteral("cast"), part, rates);
  EXPECT_EQ(other.process, QStringLiteral("schmieden"));
  EXPECT_EQ(other.total, cast.total);
  EXPECT_EQ(other.tooling, 3500.0 / 200);
}

// Spanplatte costs as wood-based board but mills at the plastics' rate: its
// "pa" is a substring test there.
TEST(ManufacturingCost, ChipboardMillsLikeAPlastic) {
  const CostInput board{QStringLiteral("Spanplatte"), 0.65, 100000, 500000, 0, 0, 0, 0, 1};
  EXPECT_NEAR(estimateCost(QStringLiteral("cnc"), board, partRates()).minutes, 400.0 / 40 + 3, 1e-12);
}

}  // namespace
