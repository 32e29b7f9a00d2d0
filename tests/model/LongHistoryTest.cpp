// A plate built feature by feature as a macro builds it, then rebuilt from
// scratch several times in one process and opened from its file: every build
// must deliver what the first did, and what the kernel alone makes of the same
// operations. Anything a build left on shapes the next one reads (grown
// tolerances, pcurves gathered on edges, meshes kept on faces) shows here.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>

#include "model/Document.h"
#include "model/ShapeOps.h"
#include "tests/support/PlateHistory.h"

using namespace tvk::model;
namespace plate = tvk::test::plate;

namespace {

// Three cells: the plate, then each cell's pocket, opening, hole and fillets.
constexpr int kCells = 3;
constexpr int kFeatures = 2 + kCells * plate::kFeaturesPerCell;

// The volume by hand: the plate less, per cell, the pocket (with its four
// concave corners rounded, which gives back a square less a quarter circle
// along the 4 mm walls), the opening, the hole and the fillet on the opening's
// lower edge, a spandrel of area r²(1 − π/4) swept round the axis; Pappus'
// rule with the spandrel's centroid r(10 − 3π)/(12 − 3π) from the corner.
double expectedVolume() {
  const double corner = plate::kCornerRadius, round = plate::kOpeningFillet;
  const double pocket =
      30.0 * 22.0 * plate::kPocketDepth - 4 * corner * corner * (1 - M_PI / 4) * plate::kPocketDepth;
  const double opening = M_PI * plate::kOpeningRadius * plate::kOpeningRadius * plate::kThickness;
  const double hole = M_PI * std::pow(plate::kHoleDiameter / 2, 2) * plate::kThickness;
  const double centroid = plate::kOpeningRadius + round * (10 - 3 * M_PI) / (12 - 3 * M_PI);
  const double spandrel = 2 * M_PI * centroid * round * round * (1 - M_PI / 4);
  return plate::kLength * plate::kWidth * plate::kThickness - kCells * (pocket + opening + hole + spandrel);
}

// The plate's body after each feature of the document's last recompute.
std::vector<plate::ShapeTraits> history(const Document& doc) {
  std::vector<plate::ShapeTraits> out;
  std::vector<const BuildState*> states;
  for (const BuildState& s : doc.snapshots) states.push_back(&s);
  states.push_back(&doc.finalState);
  for (const BuildState* s : states)
    out.push_back(s->bodies.empty() ? plate::ShapeTraits{} : plate::traits(s->bodies.begin()->second.shape));
  return out;
}

void expectSame(const std::vector<plate::ShapeTraits>& built, const std::vector<plate::ShapeTraits>& first) {
  ASSERT_EQ(built.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE("before feature " + std::to_string(i));
    EXPECT_EQ(built[i].faces, first[i].faces);
    EXPECT_NEAR(built[i].volume, first[i].volume, 1e-9 * plate::kLength * plate::kWidth * plate::kThickness);
    EXPECT_LE(built[i].maxTolerance, first[i].maxTolerance);
    EXPECT_LE(built[i].maxRepresentations, first[i].maxRepresentations);
    EXPECT_EQ(built[i].triangulatedFaces, 0);
  }
}

}  // namespace

TEST(LongHistory, RebuildsAndReopeningDeliverTheFirstBuild) {
  Document doc;
  plate::buildDocument(doc, kFeatures);
  ASSERT_EQ(doc.features.size(), std::size_t(kFeatures));
  const std::vector<plate::ShapeTraits> first = history(doc);
  ASSERT_EQ(doc.finalState.bodies.size(), 1u);
  const int body = doc.finalState.bodies.begin()->first;

  // What nobody here wrote: the bare kernel and the volume by hand.
  const TopoDS_Shape bare = plate::Bare().build(kFeatures);
  EXPECT_EQ(first.back().faces, plate::traits(bare).faces);
  EXPECT_NEAR(first.back().volume, shapeVolume(bare), 1e-9 * first.back().volume);
  EXPECT_NEAR(first.back().volume, expectedVolume(), 1e-6 * first.back().volume);
  // The plate's six faces, then per cell the pocket's five, its four rounded
  // corners, the opening's wall and its rounded edge, and the hole's wall.
  EXPECT_EQ(first.back().faces, 6 + kCells * 12);

  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("rebuild " + std::to_string(round));
    doc.clearCache();
    ASSERT_EQ(doc.recompute(), 0);
    EXPECT_EQ(doc.finalState.bodies.begin()->first, body);
    for (const auto& f : doc.features) EXPECT_TRUE(f->warning.isEmpty()) << f->warning.toStdString();
    expectSame(history(doc), first);
  }

  QTemporaryDir dir;
  const QString file = QDir(dir.path()).filePath(QStringLiteral("plate.tvk"));
  ASSERT_TRUE(doc.saveDocument(file));
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("opened " + std::to_string(round));
    Document opened;
    ASSERT_TRUE(opened.loadDocument(file));
    ASSERT_EQ(opened.recompute(), 0);
    EXPECT_EQ(opened.finalState.bodies.begin()->first, body);
    expectSame(history(opened), first);
  }
}
