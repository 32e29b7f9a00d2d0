// Small documents that tests of the feature builders recompute for real: a
// document with helpers to add sketches and features and to read the result.
#pragma once

#include <gtest/gtest.h>

#include <BRepClass3d_SolidClassifier.hxx>

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <vector>

#include "model/Document.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"
#include "tests/support/SketchFixtures.h"
#include "tests/support/TestSupport.h"

namespace tvk::test {

struct Model {
  tvk::model::Document doc;

  tvk::model::Feature* add(const char* type, const QJsonObject& params = {}) {
    return doc.addFeature(QString::fromUtf8(type), params, -1);
  }
  tvk::model::Feature* sketch(const QJsonObject& plane = tvk::model::datumRef(tvk::model::OriginXY)) {
    return doc.addSketch(plane, -1);
  }
  // A sketch holding the closed rectangle from lo to hi.
  tvk::model::Feature* rectangle(tvk::sketch::Vec2 lo, tvk::sketch::Vec2 hi,
                                 const QJsonObject& plane = tvk::model::datumRef(tvk::model::OriginXY)) {
    tvk::model::Feature* f = sketch(plane);
    addRectangle(*f->sketch, lo, hi);
    return f;
  }
  void build() { doc.recompute(); }

  const tvk::model::BuildState& state() const { return doc.finalState; }
  std::vector<int> bodyIds() const {
    std::vector<int> ids;
    for (const auto& [id, body] : doc.finalState.bodies) ids.push_back(id);
    return ids;
  }
  // The one body of the model; fails the test when there is not exactly one.
  ShapeMeasure onlyBody() const {
    EXPECT_EQ(doc.finalState.bodies.size(), 1u);
    if (doc.finalState.bodies.empty()) return {};
    return measure(doc.finalState.bodies.begin()->second.shape);
  }
  double totalVolume() const {
    double v = 0;
    for (const auto& [id, body] : doc.finalState.bodies) v += measure(body.shape).volume;
    return v;
  }
};

// A feature's parameters and the message with which it must refuse them.
struct Refusal {
  const char* name;
  QJsonObject params;
  const char* error;
};

inline constexpr double kPi = 3.14159265358979323846;

inline QJsonObject sketchRef(const tvk::model::Feature* sketch) {
  return {{"kind", "sketch"}, {"id", sketch->id}};
}

// The filled region of the sketch that holds the point (u, v) of its plane.
inline QJsonObject regionRef(const tvk::model::Feature* sketch, double u, double v) {
  return {{"kind", "region"}, {"sketch", sketch->id}, {"pt", QJsonArray{u, v}}};
}

// A profile made of every filled region of a sketch.
inline QJsonArray wholeSketch(const tvk::model::Feature* sketch) {
  return {sketchRef(sketch)};
}

// Whether the point lies in the material of the solid, not on its boundary.
inline bool isInside(const TopoDS_Shape& solid, const gp_Pnt& p) {
  BRepClass3d_SolidClassifier classifier(solid, p, 1e-7);
  return classifier.State() == TopAbs_IN;
}

inline QJsonObject featureRef(const tvk::model::Feature* f) {
  return {{"kind", "feature"}, {"id", f->id}};
}

}  // namespace tvk::test
