#include <gtest/gtest.h>

#include <QJsonDocument>

#include <cmath>

#include "drawing/InspectionPlan.h"

using namespace tvk::drawing;

namespace {

Sheet sheetWith(const char* generalTolerance, std::vector<Dim> dims, std::vector<Note> notes = {}) {
  Sheet sheet;
  if (generalTolerance)
    sheet.title[QStringLiteral("Allgemeintoleranz")] = QString::fromUtf8(generalTolerance);
  int id = 1;
  for (Dim& d : dims) d.id = id++;
  for (Note& n : notes) n.id = id++;
  sheet.dims = std::move(dims);
  sheet.notes = std::move(notes);
  sheet.next = id;
  return sheet;
}

Dim vertical(double value) {
  Dim d;
  d.kind = DimVertical;
  d.a = {3, 1};
  d.b = {3, 1 + value};
  return d;
}

Dim length(double value) {
  Dim d;
  d.b = {value, 0};
  return d;
}

Dim circle(int kind, double radius, int tol = TolNone, double upper = 0, double lower = 0,
           const char* fit = "") {
  Dim d;
  d.kind = kind;
  d.b = {radius, 0};
  d.tol = tol;
  d.upper = upper;
  d.lower = lower;
  d.fit = QString::fromUtf8(fit);
  return d;
}

Dim tolerated(Dim d, int tol, double upper, double lower = 0) {
  d.tol = tol;
  d.upper = upper;
  d.lower = lower;
  return d;
}

Dim withText(Dim d, const char* text) {
  d.text = QString::fromUtf8(text);
  return d;
}

// Legs of 40 and 25 mm at 90°.
Dim angle(int tol = TolNone, double upper = 0) {
  Dim d;
  d.kind = DimAngle;
  d.a = {0, 0};
  d.b = {40, 0};
  d.c = {0, 0};
  d.d = {0, 25};
  d.at = {5, 5};
  d.tol = tol;
  d.upper = upper;
  return d;
}

Note frame(int symbol, const char* value, bool dia = false, QStringList datums = {}) {
  Note n;
  n.kind = NoteGdt;
  n.symbol = symbol;
  n.value = QString::fromUtf8(value);
  n.dia = dia;
  n.datums = datums;
  n.modifier = QStringLiteral("Ⓜ");
  return n;
}

}  // namespace

TEST(InspectionPlan, DimensionRows) {
  struct Case {
    const char* what;
    Sheet sheet;
    double nominal, upper, lower;
    bool general;
    const char* equipment;
  };
  Dim reference = length(10);
  reference.reference = true;
  const Case cases[] = {
      {"coarse", sheetWith("ISO 2768-c", {vertical(80)}), 80, 0.8, -0.8, true, "Messschieber"},
      {"fine", sheetWith("ISO 2768-f", {vertical(80)}), 80, 0.15, -0.15, true, "Messschieber"},
      {"width 0.1 is not below 0.1", sheetWith("ISO 2768-f", {length(2)}), 2, 0.05, -0.05, true,
       "Messschieber"},
      {"medium without a title entry", sheetWith(nullptr, {length(50)}), 50, 0.3, -0.3, true, "Messschieber"},
      {"shaft fit", sheetWith("", {circle(DimDiameter, 8, TolFit, 0, 0, "g6")}), 16, -0.006, -0.017, false,
       "Grenzrachenlehre ⌀16 g6"},
      {"hole fit", sheetWith("", {circle(DimDiameter, 15, TolFit, 0, 0, "H8")}), 30, 0.033, 0, false,
       "Grenzlehrdorn ⌀30 H8"},
      {"class out of the tables", sheetWith("", {circle(DimDiameter, 15, TolFit, 0, 0, "ZZ9")}), 30, 0, 0,
       false, "Grenzlehrdorn ⌀30 ZZ9"},
      {"fine diameter", sheetWith("", {circle(DimDiameter, 5, TolSymmetric, 0.005)}), 10, 0.005, -0.005,
       false, "Feinzeiger / Messmaschine"},
      {"micrometer diameter", sheetWith("", {circle(DimDiameter, 5, TolSymmetric, 0.02)}), 10, 0.02, -0.02,
       false, "Innen-/Bügelmessschraube"},
      {"micrometer length", sheetWith("", {tolerated(length(10), TolSymmetric, 0.02)}), 10, 0.02, -0.02,
       false, "Bügelmessschraube / Höhenmessgerät"},
      {"radius", sheetWith("ISO 2768-m", {circle(DimRadius, 5)}), 5, 0.1, -0.1, true, "Radiuslehre"},
      {"symmetric stored negative", sheetWith("", {tolerated(length(10), TolSymmetric, -0.1)}), 10, 0.1, -0.1,
       false, "Messschieber"},
      {"deviations as stored", sheetWith("", {tolerated(length(10), TolDeviations, 0.2, 0.1)}), 10, 0.2, 0.1,
       false, "Messschieber"},
      {"limits as stored", sheetWith("", {tolerated(length(10), TolLimits, 0.05, -0.02)}), 10, 0.05, -0.02,
       false, "Bügelmessschraube / Höhenmessgerät"},
      {"angle, shorter leg 25", sheetWith("ISO 2768-m", {angle()}), 90, 0.5, -0.5, true,
       "Universalwinkelmesser"},
      {"fine angle", sheetWith("", {angle(TolSymmetric, 0.05)}), 90, 0.05, -0.05, false,
       "Sinuslineal / Messmaschine"},
      {"count and comma", sheetWith("", {withText(circle(DimDiameter, 4), "4× ⌀8,5")}), 8.5, 0.2, -0.2, true,
       "Messschieber"},
      {"count with x", sheetWith("", {withText(length(11), "3 x 12")}), 12, 0.2, -0.2, true, "Messschieber"},
      {"thread", sheetWith("", {withText(circle(DimDiameter, 4), "M8x1")}), 8, 0.2, -0.2, true,
       "Messschieber"},
      {"no number", sheetWith("", {withText(length(7), "ca.")}), 7, 0.2, -0.2, true, "Messschieber"},
      {"chamfer on its leg", sheetWith("", {withText(length(2), "2 x 45°")}), 2, 0.1, -0.1, true,
       "Messschieber"},
      {"radius fit at the radius", sheetWith("", {circle(DimRadius, 5, TolFit, 0, 0, "h9")}), 5, 0, -0.030,
       false, "Bügelmessschraube / Höhenmessgerät"},
      {"ISO 8015 gives no values", sheetWith("ISO 8015", {length(40)}), 40, 0, 0, true, "Messschieber"},
      {"no ISO 2768 value", sheetWith("ISO 2768-m", {length(5000)}), 5000, 0, 0, true, "Messschieber"},
      {"reference first", sheetWith("", {reference, length(40)}), 40, 0.3, -0.3, true, "Messschieber"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<InspectionRow> rows = inspectionPlan(c.sheet);
    ASSERT_EQ(rows.size(), 1u);
    const InspectionRow& row = rows[0];
    EXPECT_EQ(row.number, 1);
    EXPECT_EQ(row.dimId, c.sheet.dims.back().id);
    EXPECT_EQ(row.noteId, 0);
    EXPECT_NEAR(row.nominal, c.nominal, 1e-9);
    EXPECT_NEAR(row.upperDeviation, c.upper, 1e-12);
    EXPECT_NEAR(row.lowerDeviation, c.lower, 1e-12);
    EXPECT_EQ(row.general, c.general);
    EXPECT_EQ(row.angle, c.sheet.dims.back().kind == DimAngle);
    EXPECT_EQ(row.equipment, QString::fromUtf8(c.equipment));
  }
}

TEST(InspectionPlan, CharacteristicAndRequirementAreTheDrawingsTexts) {
  const Sheet sheet = sheetWith("", {vertical(80), circle(DimDiameter, 8, TolFit, 0, 0, "g6"),
                                     circle(DimRadius, 5, TolFit, 0, 0, "h9"), angle()});
  const std::vector<InspectionRow> rows = inspectionPlan(sheet);
  ASSERT_EQ(rows.size(), 4u);
  const char* characteristics[] = {"Länge", "Durchmesser", "Radius", "Winkel"};
  const char* specifications[] = {"80", "⌀16 g6 −0,006/−0,017", "R5 h9 0/−0,030", "90°"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i].number, int(i) + 1);
    EXPECT_EQ(rows[i].characteristic, QString::fromUtf8(characteristics[i]));
    EXPECT_EQ(rows[i].specification, QString::fromUtf8(specifications[i]));
  }
  // The limits the plan checks are those the drawing prints.
  EXPECT_NEAR(rows[2].nominal + rows[2].lowerDeviation, 4.970, 1e-12);
  EXPECT_NEAR(rows[2].nominal + rows[2].upperDeviation, 5.000, 1e-12);
}

TEST(InspectionPlan, FrameRowsFollowTheDimensionRows) {
  Dim reference = length(10);
  reference.reference = true;
  Note text;
  text.kind = NoteText;
  text.text = QStringLiteral("Hinweis");
  const Sheet sheet = sheetWith("ISO 2768-m", {reference, length(40)},
                                {text, frame(9, "0,05", true, {"A", "B"}), frame(1, "0,1"), frame(3, "0,02"),
                                 frame(12, "0,03"), frame(13, "abc"), frame(20, "1")});
  const std::vector<InspectionRow> rows = inspectionPlan(sheet);
  // A frame whose value is no number gives no row: nothing could be checked.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].dimId, 2);

  struct Expected {
    const char* characteristic;
    const char* specification;
    double value;
    const char* equipment;
    std::size_t note;
  };
  const Expected expected[] = {
      {"Position", "Position ⌀0,05 | A | B", 0.05, "Koordinatenmessmaschine", 1},
      {"Ebenheit", "Ebenheit 0,1", 0.1, "Messplatte + Feinzeiger", 2},
      {"Zylinderform", "Zylinderform 0,02", 0.02, "Formmessgerät", 3},
      {"Rundlauf", "Rundlauf 0,03", 0.03, "Rundlaufprüfgerät / Messuhr", 4},
      {"", " 1", 1, "Koordinatenmessmaschine", 6},
  };
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(expected[i].characteristic);
    const InspectionRow& row = rows[i + 1];
    EXPECT_EQ(row.number, int(i) + 2);
    EXPECT_EQ(row.dimId, 0);
    EXPECT_EQ(row.noteId, sheet.notes[expected[i].note].id);
    EXPECT_EQ(row.characteristic, QString::fromUtf8(expected[i].characteristic));
    EXPECT_EQ(row.specification, QString::fromUtf8(expected[i].specification));
    EXPECT_DOUBLE_EQ(row.upperDeviation, expected[i].value);
    EXPECT_EQ(row.lowerDeviation, 0);
    EXPECT_EQ(row.nominal, 0);
    EXPECT_FALSE(row.general);
    EXPECT_EQ(row.equipment, QString::fromUtf8(expected[i].equipment));
  }
}

TEST(InspectionPlan, NothingToInspect) {
  Dim reference = length(10);
  reference.reference = true;
  Note balloon;
  balloon.kind = NoteBalloon;
  EXPECT_TRUE(inspectionPlan(sheetWith("", {reference}, {balloon})).empty());
  EXPECT_TRUE(inspectionPlan(Sheet()).empty());
}
