// An edit of a sketch through the document controller carries the profile
// items of the features that use it, within the edit's own undo step.
#include "app/shell/DocumentController.h"
#include "model/Document.h"
#include "model/Origin.h"
#include "sketch/Solver.h"
#include "tests/support/SketchFixtures.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

double profileV(const model::Feature& extrude) {
  return extrude.params.value("profile").toArray().at(0).toObject().value("pt").toArray().at(1).toDouble();
}

TEST(SketchEditCarry, ADimensionEditCarriesTheProfileInItsUndoStep) {
  app::DocumentController controller;
  model::Document& doc = controller.document();
  model::Feature* plate = doc.addSketch(model::datumRef(model::OriginXY), -1);
  sketch::Sketch& s = *plate->sketch;
  // 80 × 50 with its top right corner fixed; the profile's point lies 3.66 mm
  // above the bottom edge, as parts saved by earlier versions hold it.
  const auto lines = addRectangle(s, {-40, -25.42}, {40, 24.58});
  s.addConstraint(sketch::Fixed, s.startPoint(lines[2]));
  for (const int i : {0, 2}) s.addConstraint(sketch::Horizontal, lines[std::size_t(i)]);
  for (const int i : {1, 3}) s.addConstraint(sketch::Vertical, lines[std::size_t(i)]);
  const int height = s.addMeasuredConstraint(sketch::VerticalDistance, lines[1]);
  ASSERT_TRUE(sketch::solveSketch(s).ok);
  model::Feature* extrude = doc.addFeature(
      QStringLiteral("extrude"),
      {{"profile",
        QJsonArray{QJsonObject{{"kind", "region"}, {"sketch", plate->id}, {"pt", QJsonArray{0, -21.76}}}}},
       {"distance", "10"}},
      -1);
  const int extrudeId = extrude->id, plateId = plate->id;
  controller.commit(QStringLiteral("Platte"));
  ASSERT_TRUE(extrude->error.isEmpty()) << extrude->error.toStdString();

  // 50 → 40 in place, as the sketch editor does: the bottom edge moves past the point.
  s.findConstraint(height)->value = 40;
  ASSERT_TRUE(sketch::solveSketch(s).ok);
  controller.commit(QStringLiteral("Skizze1 bearbeiten"));
  extrude = doc.findFeature(extrudeId);
  EXPECT_TRUE(extrude->error.isEmpty()) << extrude->error.toStdString();
  EXPECT_NEAR(profileV(*extrude), 4.58, 1e-6);
  ASSERT_EQ(doc.finalState.bodies.size(), 1u);

  // Undo brings back both the sketch and the old point, redo both new ones.
  controller.undo();
  EXPECT_NEAR(profileV(*doc.findFeature(extrudeId)), -21.76, 1e-9);
  EXPECT_TRUE(doc.findFeature(extrudeId)->error.isEmpty());
  controller.redo();
  EXPECT_NEAR(profileV(*doc.findFeature(extrudeId)), 4.58, 1e-6);
  EXPECT_TRUE(doc.findFeature(extrudeId)->error.isEmpty());
  EXPECT_NE(doc.findFeature(plateId), nullptr);
}

}  // namespace
}  // namespace tvk::test
