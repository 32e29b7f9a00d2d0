// The seven example models filled into documents without a window: their
// features, parameters, sketches, references and appearance, and how they
// follow edits of their parameters.
#include <gtest/gtest.h>

#include <BRepClass3d_SolidClassifier.hxx>
#include <gp_Pnt.hxx>

#include <QJsonDocument>

#include <algorithm>
#include <cmath>

#include <memory>

#include "app/automation/ExampleModels.h"
#include "model/Document.h"
#include "model/FeatureType.h"
#include "model/GeomSignature.h"
#include "sketch/Sketch.h"
#include "tests/app/BracketChecks.h"
#include "tests/support/TestSupport.h"

using namespace tvk;
using tvk::model::Document;
using tvk::model::Feature;

namespace {

std::unique_ptr<Document> example(const QString& key) {
  auto doc = std::make_unique<Document>();
  app::fillExample(*doc, key, [&doc] { doc->recompute(); });
  return doc;
}

QStringList types(const Document& doc) {
  QStringList out;
  for (const auto& f : doc.features) out << f->type;
  return out;
}

std::vector<Feature*> ofType(const Document& doc, const char* type) {
  std::vector<Feature*> out;
  for (const auto& f : doc.features)
    if (f->type == QLatin1String(type)) out.push_back(f.get());
  return out;
}

void expectAppearance(const model::Appearance& a, const char* material, double r, double g, double b,
                      double density) {
  EXPECT_EQ(a.material, QString::fromUtf8(material));
  EXPECT_DOUBLE_EQ(a.r, r);
  EXPECT_DOUBLE_EQ(a.g, g);
  EXPECT_DOUBLE_EQ(a.b, b);
  EXPECT_DOUBLE_EQ(a.density, density);
}

void expectEveryBody(const Document& doc, const char* material, double r, double g, double b,
                     double density) {
  ASSERT_FALSE(doc.finalState.bodies.empty());
  for (const auto& [id, body] : doc.finalState.bodies) {
    SCOPED_TRACE(body.name.toStdString());
    ASSERT_TRUE(doc.appearances.count(id));
    expectAppearance(doc.appearances.at(id), material, r, g, b, density);
  }
}

void setParameter(Document& doc, const char* name, const char* expr) {
  for (model::Parameter& p : doc.parameters)
    if (p.name == QLatin1String(name)) p.expr = QString::fromUtf8(expr);
  doc.recompute();
}

}  // namespace

TEST(ExampleModels, EveryModelBuildsWithoutErrorsFromRegistryKeys) {
  struct Case {
    const char* key;
    const char* name;
    QStringList types;
  };
  const Case cases[] = {
      {"bracket",
       "Lagerbock",
       {"sketch", "extrude", "sketch", "extrude", "sketch", "extrude", "sketch", "hole", "fillet"}},
      {"flange", "Flansch", {"sketch", "revolve", "sketch", "hole", "pattern_circ"}},
      {"housing", "Gehäuse", {"box", "fillet", "shell"}},
      {"sheet", "Blechwinkel", {"sketch", "sheet_base", "sheet_flange", "sheet_flat"}},
      {"frame", "Gestell", {"sketch", "frame", "sketch", "pipe"}},
      {"cabinet", "Korpus", {"cabinet"}},
      {"enclosure", "Elektronikgehäuse", {"enclosure"}},
  };
  QStringList keys;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    keys << QString::fromLatin1(c.key);
    const auto doc = example(QString::fromLatin1(c.key));
    EXPECT_EQ(doc->name, QString::fromUtf8(c.name));
    EXPECT_EQ(types(*doc), c.types);
    EXPECT_FALSE(doc->finalState.bodies.empty());
    for (const auto& f : doc->features) {
      EXPECT_TRUE(f->error.isEmpty()) << f->name.toStdString() << ": " << f->error.toStdString();
      // A misspelt key would silently build with the type's default.
      const model::FeatureType* type = model::findFeatureType(f->type);
      ASSERT_NE(type, nullptr);
      for (auto it = f->params.begin(); it != f->params.end(); ++it)
        EXPECT_TRUE(std::any_of(type->params.begin(), type->params.end(),
                                [&](const model::ParamDef& d) { return d.key == it.key(); }))
            << f->type.toStdString() << " has no parameter " << it.key().toStdString();
    }
  }
  EXPECT_EQ(app::exampleKeys(), keys);
}

TEST(ExampleModels, KeysAreExactAndTheEmptyKeyBuildsTheBracket) {
  for (const char* key : {"Bracket", "nichts", " bracket"}) {
    Document doc;
    int rebuilds = 0;
    EXPECT_FALSE(app::fillExample(doc, QString::fromLatin1(key), [&] { ++rebuilds; })) << key;
    EXPECT_TRUE(doc.features.empty());
    EXPECT_EQ(rebuilds, 0);
  }
  // The same key twice fills equal documents; the empty key is the bracket.
  const QJsonObject bracket = example("bracket")->toJson();
  EXPECT_EQ(example("bracket")->toJson(), bracket);
  EXPECT_EQ(example("")->toJson(), bracket);
}

TEST(ExampleModels, BracketParametersSketchAndFillet) {
  const auto doc = example("bracket");
  ASSERT_EQ(doc->parameters.size(), 3u);
  const char* expected[][3] = {
      {"Breite", "120 mm", "Grundplatte"}, {"Tiefe", "70 mm", ""}, {"Dicke", "12 mm", "Blechstärke"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(doc->parameters[i].name, QString::fromUtf8(expected[i][0]));
    EXPECT_EQ(doc->parameters[i].expr, QString::fromUtf8(expected[i][1]));
    EXPECT_EQ(doc->parameters[i].unit, QStringLiteral("mm"));
    EXPECT_EQ(doc->parameters[i].comment, QString::fromUtf8(expected[i][2]));
  }

  const sketch::Sketch& s1 = *ofType(*doc, "sketch").front()->sketch;
  std::vector<int> kinds;
  for (const sketch::Entity& e : s1.entities)
    if (e.kind != sketch::Point) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<int>{sketch::Line, sketch::Line, sketch::Line, sketch::Line, sketch::Line}));
  EXPECT_TRUE(s1.entities.back().construction);
  std::vector<int> constraints;
  for (const sketch::Constraint& k : s1.constraints) constraints.push_back(k.type);
  EXPECT_EQ(constraints,
            (std::vector<int>{sketch::Horizontal, sketch::Horizontal, sketch::Vertical, sketch::Vertical,
                              sketch::Symmetric, sketch::Vertical, sketch::Fixed, sketch::Midpoint,
                              sketch::Distance, sketch::Distance}));
  const sketch::Constraint& width = s1.constraints[8];
  const sketch::Constraint& depth = s1.constraints[9];
  EXPECT_EQ(width.expression, "Breite");
  EXPECT_DOUBLE_EQ(width.value, 120);
  EXPECT_DOUBLE_EQ(width.labelOffset.x, 0);
  EXPECT_DOUBLE_EQ(width.labelOffset.y, -14);
  EXPECT_EQ(depth.expression, "Tiefe");
  EXPECT_DOUBLE_EQ(depth.value, 70);
  EXPECT_DOUBLE_EQ(depth.labelOffset.x, 14);
  EXPECT_DOUBLE_EQ(depth.labelOffset.y, 0);

  const Feature* fillet = ofType(*doc, "fillet").front();
  EXPECT_EQ(fillet->params.value("edges").toArray().size(), 4);
  EXPECT_EQ(fillet->params.value("radius").toString(), QStringLiteral("8"));
  expectEveryBody(*doc, "Aluminium", 0.8, 0.83, 0.88, 2.7);
}

TEST(ExampleModels, BracketPlateFollowsWidthAndDepth) {
  // The bottom edge's midpoint is fixed at (0, −35): the width grows to both
  // sides, the depth only at the far edge.
  struct Case {
    const char* parameter;
    const char* value;
    double xmin, xmax, ymin, ymax;
  };
  const Case cases[] = {
      {"Breite", "160 mm", -80, 80, -35, 35},
      {"Tiefe", "90 mm", -60, 60, -35, 55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameter);
    const auto doc = example("bracket");
    setParameter(*doc, c.parameter, c.value);
    for (const auto& f : doc->features) EXPECT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    const sketch::Sketch& s1 = *ofType(*doc, "sketch").front()->sketch;
    const sketch::Entity& bottom = s1.entities[4];  // L1 after the four corners
    ASSERT_EQ(bottom.kind, sketch::Line);
    const sketch::Vec2 a = s1.pointPos(bottom.point0), b = s1.pointPos(bottom.point1);
    EXPECT_NEAR((a.x + b.x) / 2, 0, 1e-6);
    EXPECT_NEAR((a.y + b.y) / 2, -35, 1e-6);
    ASSERT_EQ(doc->finalState.bodies.size(), 1u);
    const test::ShapeMeasure m = test::measure(doc->finalState.bodies.begin()->second.shape);
    EXPECT_NEAR(m.xmin, c.xmin, 1e-6);
    EXPECT_NEAR(m.xmax, c.xmax, 1e-6);
    EXPECT_NEAR(m.ymin, c.ymin, 1e-6);
    EXPECT_NEAR(m.ymax, c.ymax, 1e-6);
  }
}

// Over the range of its parameters the bracket stays one valid solid on its
// plate, its rib standing on the plate and clear of the bore, with no wall
// of 1 mm or less.
TEST(ExampleModels, BracketStaysOneSoundSolidOverItsParameterRange) {
  for (const double depth : {60.0, 100.0})
    for (const double thickness : {6.0, 12.0, 20.0}) {
      SCOPED_TRACE(QStringLiteral("Tiefe %1, Dicke %2").arg(depth).arg(thickness).toStdString());
      const auto doc = test::bracketExample(depth, thickness);
      for (const auto& f : doc->features) EXPECT_TRUE(f->error.isEmpty()) << f->error.toStdString();
      EXPECT_EQ(test::bracketFindings(*doc, depth, thickness),
                QStringLiteral("ein gültiger Körper, Wände über 1 mm"));
      // A shaft through the bore (⌀32 on z = 62) meets no rib in front of the upright.
      ASSERT_EQ(doc->finalState.bodies.size(), 1u);
      BRepClass3d_SolidClassifier inBore(doc->finalState.bodies.begin()->second.shape,
                                         gp_Pnt(0, -35 + thickness + 0.5, 46.5), 1e-6);
      EXPECT_EQ(inBore.State(), TopAbs_OUT);
    }
}

TEST(ExampleModels, FlangeHolesFollowTheHolePoint) {
  const auto doc = example("flange");
  const Feature* hole = ofType(*doc, "hole").front();
  const Feature* pattern = ofType(*doc, "pattern_circ").front();
  EXPECT_EQ(pattern->params.value("features").toArray(), QJsonArray{hole->id});
  EXPECT_EQ(pattern->params.value("count").toString(), QStringLiteral("6"));
  expectEveryBody(*doc, "Edelstahl", 0.78, 0.80, 0.84, 7.93);

  sketch::Sketch& points = *ofType(*doc, "sketch")[1]->sketch;
  points.setPointPos(points.entities.front().id, {50, 0});
  doc->recompute();
  ASSERT_TRUE(pattern->error.isEmpty()) << pattern->error.toStdString();
  ASSERT_EQ(doc->finalState.threads.size(), 6u);
  for (const model::HoleMark& mark : doc->finalState.threads)
    EXPECT_NEAR(std::hypot(mark.point.X(), mark.point.Y()), 50, 1e-6);
}

TEST(ExampleModels, HousingFilletsFourEdgesAndOpensTheTop) {
  const auto doc = example("housing");
  EXPECT_EQ(ofType(*doc, "fillet").front()->params.value("edges").toArray().size(), 4);
  const QJsonArray faces = ofType(*doc, "shell").front()->params.value("faces").toArray();
  ASSERT_EQ(faces.size(), 1);
  const model::GeomSignature top = model::signatureFromJson(faces[0].toObject().value("sig").toObject());
  EXPECT_NEAR(top.point[2], 45, 1e-6);
  EXPECT_NEAR(top.direction[2], 1, 1e-9);
  expectEveryBody(*doc, "ABS (Kunststoff)", 0.12, 0.14, 0.17, 1.05);
}

TEST(ExampleModels, SheetFlangesEachLongEdgeOnceAndUnfolds) {
  const auto doc = example("sheet");
  const Feature* flange = ofType(*doc, "sheet_flange").front();
  EXPECT_EQ(flange->params.value("edges").toArray().size(), 2);
  EXPECT_EQ(flange->params.value("length").toString(), QStringLiteral("25"));
  EXPECT_EQ(flange->params.value("angle").toString(), QStringLiteral("90 deg"));
  int flats = 0;
  for (const auto& [id, body] : doc->finalState.bodies)
    if (body.info.value("kind").toString() == QLatin1String("flat")) ++flats;
  EXPECT_EQ(flats, 1);
  expectEveryBody(*doc, "Edelstahl", 0.72, 0.76, 0.82, 7.93);
}

TEST(ExampleModels, FrameCabinetAndEnclosure) {
  const auto frame = example("frame");
  EXPECT_EQ(ofType(*frame, "frame").size(), 1u);
  EXPECT_EQ(ofType(*frame, "pipe").size(), 1u);
  EXPECT_TRUE(frame->appearances.empty());

  const auto cabinet = example("cabinet");
  EXPECT_EQ(cabinet->features.front()->params.value("shelves").toString(), QStringLiteral("2"));
  expectEveryBody(*cabinet, "Holz (Buche)", 0.86, 0.74, 0.56, 0.72);

  const auto enclosure = example("enclosure");
  int boards = 0, lids = 0;
  for (const auto& [id, body] : enclosure->finalState.bodies) {
    SCOPED_TRACE(body.name.toStdString());
    const model::Appearance& a = enclosure->appearances.at(id);
    if (body.name == QStringLiteral("Leiterplatte")) {
      ++boards;
      expectAppearance(a, "Kunststoff", 0.1, 0.55, 0.25, 1.05);
    } else {
      expectAppearance(a, "ABS (Kunststoff)", 0.18, 0.2, 0.24, 1.05);
    }
    const bool hidden = enclosure->hidden.count(id) && enclosure->hidden.at(id);
    EXPECT_EQ(hidden, body.name == QStringLiteral("Gehäusedeckel"));
    lids += hidden;
  }
  EXPECT_EQ(boards, 1);
  EXPECT_EQ(lids, 1);
}
