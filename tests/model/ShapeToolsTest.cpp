/*
 * Pins down the small helpers that the modelling features share: fusing bodies, measuring how far
 * a cut must reach, sweeping and moving shapes, and writing numbers the German way. The geometry
 * cases build boxes with known corners and compare volume, faces and extents through measure().
 * The text cases compare exact strings, then evaluate the displayed text in a Document to show it
 * still means the stored value. The tests share no state and can run in any order.
 */
#include "model/ShapeOps.h"

#include <gtest/gtest.h>
#include <BRepPrimAPI_MakeBox.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>

#include <cmath>

#include "model/BuildState.h"
#include "model/Document.h"
#include "model/FeatureError.h"
#include "model/ValueText.h"
#include "model/expr/Expression.h"
#include "tests/support/TestSupport.h"

using namespace tvk::model;
using tvk::test::measure;

TEST(ShapeTools, FuseBodies) {
  EXPECT_TRUE(fuseBodies({}).IsNull());

  const TopoDS_Shape a = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
  EXPECT_TRUE(fuseBodies({a}).IsEqual(a));  // the very shape, not unified

  const TopoDS_Shape b = BRepPrimAPI_MakeBox(gp_Pnt(10, 0, 0), 10, 10, 10).Shape();
  // The boxes touch at x = 10. Joined without merging they would keep 2 end faces and 4 × 2 split
  // sides, 10 in all; 6 faces prove the merge.
  const auto m = measure(fuseBodies({a, b}));
  EXPECT_EQ(m.solids, 1);
  EXPECT_EQ(m.faces, 6);  // the shared face and the split sides are merged
  EXPECT_NEAR(m.volume, 2000, 1e-6);
  EXPECT_TRUE(m.valid);
}

TEST(ShapeTools, ThroughLengthReachesThroughTheWholeModel) {
  std::map<int, Body> bodies;
  EXPECT_EQ(throughLength(bodies, gp_Pnt(0, 0, 0)), 1000);
  bodies[100] = Body();  // a body without geometry counts as none
  EXPECT_EQ(throughLength(bodies, gp_Pnt(0, 0, 0)), 1000);

  bodies[100].shape = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
  // Twice the distance to the far corner plus 10; the box's small gap widens it.
  const double nearCorner = 2 * std::sqrt(300.0) + 10;
  const double fromOrigin = throughLength(bodies, gp_Pnt(0, 0, 0));
  EXPECT_GT(fromOrigin, nearCorner);
  EXPECT_LT(fromOrigin, nearCorner + 1e-3);

  // From outside the model the far side counts.
  const double fromAside = throughLength(bodies, gp_Pnt(-20, 0, 0));
  // The far corner (10, 10, 10) is 30 away in x and 10 in y and z, about 33.2, so the length must
  // exceed 76.3.
  EXPECT_GT(fromAside, 2 * std::sqrt(30.0 * 30 + 200) + 10);
}

TEST(ShapeTools, PrismTransformAndPolygonFace) {
  const TopoDS_Face square =
      polygonFace({gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0), gp_Pnt(10, 10, 0), gp_Pnt(0, 10, 0)});
  EXPECT_NEAR(measure(square).area, 100, 1e-9);

  const TopoDS_Shape prism = makePrism(square, gp_Vec(0, 0, 5));
  const auto p = measure(prism);
  EXPECT_NEAR(p.volume, 500, 1e-9);
  EXPECT_EQ(p.faces, 6);

  gp_Trsf shift;
  shift.SetTranslation(gp_Vec(100, 0, 0));
  const auto moved = measure(transformShape(prism, shift));
  EXPECT_NEAR(moved.xmin, 100, 1e-6);
  EXPECT_NEAR(measure(prism).xmin, 0, 1e-6);  // the input stays where it was

  // Three points on one line enclose no area and span no plane, so this must throw instead of
  // returning an unusable face.
  EXPECT_THROW(polygonFace({gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0), gp_Pnt(2, 0, 0)}), Standard_Failure);
}

TEST(ShapeTools, FormatValueComma) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // Trailing zeros go (3.0 gives "3"), thousands are not grouped, and a negative value that rounds
  // to zero loses its minus sign.
  const Case cases[] = {
      {2.5, 1, "2,5"},       {-0.0001, 2, "0"},   {3.0, 1, "3"},
      {1234.5, 1, "1234,5"}, {-0.25, 2, "-0,25"}, {20, 0, "20"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(formatValueComma(c.value, c.decimals), QString::fromUtf8(c.text)) << c.value;
  // Without decimals the text is exactly what the shared formatter gives.
  EXPECT_EQ(formatValueComma(1.5, 0).toStdString(), tvk::formatValue(1.5, 0));
}

// What the user reads must read back to the same value.
TEST(ShapeTools, DisplayedExpressionsUseCommaAndDegreeSignAndEvaluateAlike) {
  struct Case {
    const char* stored;
    const char* shown;
  };
  // Inside max(...) the comma separates arguments, so the point in 1.5 has to stay there, while
  // 0.5 outside changes. The name degree_2 must not be taken for the unit deg.
  const Case cases[] = {
      {"90 deg", "90°"},        {"12.5 mm", "12,5 mm"},   {"max(1.5, 2) + 0.5", "max(1.5, 2) + 0,5"},
      {"Breite/2", "Breite/2"}, {"1.5e-3 m", "1,5e-3 m"}, {"(30 deg)*2", "(30°)*2"},
      {"degree_2", "degree_2"}, {"45deg", "45°"},
  };
  Document doc;
  doc.parameters.push_back(Parameter{QStringLiteral("Breite"), QStringLiteral("40")});
  doc.parameters.push_back(Parameter{QStringLiteral("degree_2"), QStringLiteral("3")});
  doc.updateParameters();
  for (const Case& c : cases) {
    const QString shown = displayExpression(QString::fromUtf8(c.stored));
    EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.stored;
    const std::optional<double> stored = doc.tryEval(QString::fromUtf8(c.stored));
    ASSERT_TRUE(stored.has_value()) << c.stored;
    // Compares the optionals exactly, so a shown text that no longer evaluates fails too.
    EXPECT_EQ(doc.tryEval(shown), stored) << c.shown;
  }
  EXPECT_EQ(formatSignificant(0.1 + 0.2, 6), QStringLiteral("0,3"));
  EXPECT_EQ(formatSignificant(7.85, 6), QStringLiteral("7,85"));
}
