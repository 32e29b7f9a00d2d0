// The check that results a recompute took from a cache are what building
// every feature anew gives.
#pragma once

#include <gtest/gtest.h>

#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <algorithm>
#include <cmath>

#include "model/Document.h"
#include "tests/support/TestSupport.h"

namespace tvk::test {

inline int faceCount(const TopoDS_Shape& shape) {
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(shape, TopAbs_FACE, faces);
  return faces.Extent();
}

// The warm document's results against a cold recompute of its JSON: every
// feature's texts, the bodies before each feature and at the end (ids, names,
// owners, kinds, faces, volumes), the datums, tools and hole marks.
inline void expectSameAsCold(const tvk::model::Document& warm) {
  using tvk::model::BuildState;
  tvk::model::Document cold;
  ASSERT_TRUE(cold.fromJson(warm.toJson()));
  cold.recompute();
  ASSERT_EQ(cold.features.size(), warm.features.size());
  for (std::size_t i = 0; i < warm.features.size(); ++i) {
    SCOPED_TRACE(warm.features[i]->name.toStdString());
    EXPECT_EQ(warm.features[i]->error, cold.features[i]->error);
    EXPECT_EQ(warm.features[i]->warning, cold.features[i]->warning);
  }
  ASSERT_EQ(warm.snapshots.size(), cold.snapshots.size());
  const auto sameState = [](const BuildState& a, const BuildState& b) {
    ASSERT_EQ(a.bodies.size(), b.bodies.size());
    for (auto x = a.bodies.begin(), y = b.bodies.begin(); x != a.bodies.end(); ++x, ++y) {
      EXPECT_EQ(x->first, y->first);
      EXPECT_EQ(x->second.name, y->second.name);
      EXPECT_EQ(x->second.owner, y->second.owner);
      EXPECT_EQ(x->second.isSheet, y->second.isSheet);
      EXPECT_EQ(x->second.flanges.size(), y->second.flanges.size());
      EXPECT_EQ(x->second.info, y->second.info);
      EXPECT_EQ(faceCount(x->second.shape), faceCount(y->second.shape));
      const double v = measure(x->second.shape).volume;
      EXPECT_NEAR(v, measure(y->second.shape).volume, 1e-9 * std::max(1.0, std::abs(v)));
    }
    EXPECT_EQ(a.bodyCounter, b.bodyCounter);
    EXPECT_EQ(a.planes.size(), b.planes.size());
    EXPECT_EQ(a.axes.size(), b.axes.size());
    EXPECT_EQ(a.sketches.size(), b.sketches.size());
    EXPECT_EQ(a.tools.size(), b.tools.size());
    ASSERT_EQ(a.threads.size(), b.threads.size());
    for (std::size_t i = 0; i < a.threads.size(); ++i) {
      EXPECT_EQ(a.threads[i].label, b.threads[i].label);
      EXPECT_TRUE(a.threads[i].point.IsEqual(b.threads[i].point, 0));
    }
  };
  for (std::size_t i = 0; i < warm.snapshots.size(); ++i) {
    SCOPED_TRACE(i);
    sameState(warm.snapshots[i], cold.snapshots[i]);
  }
  sameState(warm.finalState, cold.finalState);
}

}  // namespace tvk::test
