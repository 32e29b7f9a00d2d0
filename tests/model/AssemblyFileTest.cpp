// Components and mates in the part file, and assemblies through recompute.
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "tests/model/AssemblyFixtures.h"
#include "tests/support/TestSupport.h"

using namespace tvk::model;
using tvk::test::box;
using tvk::test::embeddedComponent;

namespace {

QJsonObject parse(const char* json) {
  return QJsonDocument::fromJson(json).object();
}

}  // namespace

TEST(AssemblyFile, MatesAreWrittenOnlyWithComponents) {
  Document doc;
  doc.mates.resize(2);
  QJsonObject o = doc.toJson();
  EXPECT_FALSE(o.contains(QStringLiteral("components")));
  EXPECT_FALSE(o.contains(QStringLiteral("mates")));

  doc.mates.clear();
  doc.components.push_back(embeddedComponent(3, QStringLiteral("Block"), box(0, 0, 0, 1, 1, 1)));
  o = doc.toJson();
  EXPECT_EQ(o.value(QStringLiteral("components")).toArray().size(), 1);
  EXPECT_EQ(o.value(QStringLiteral("mates")), QJsonValue(QJsonArray()));
}

TEST(AssemblyFile, ComponentsAndMatesSurviveSavingAndRaiseTheIdCounter) {
  tvk::test::TempDir dir;
  Document doc;
  doc.components.push_back(embeddedComponent(3, QStringLiteral("Block:1"), box(0, 0, 0, 1, 1, 1)));
  doc.components.push_back(embeddedComponent(12, QStringLiteral("Block:2"), box(0, 0, 0, 1, 1, 1)));
  doc.components[1].grounded = true;
  doc.components[1].m = {0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 7};
  Mate mate;
  mate.id = 15;
  mate.type = QStringLiteral("flush");
  mate.a.comp = 3;
  mate.b.comp = 12;
  mate.value = QStringLiteral("2 mm");
  doc.mates.push_back(mate);
  doc.nextId = 4;
  const QString path = dir.file(QStringLiteral("baugruppe.tvasm"));
  ASSERT_TRUE(doc.saveDocument(path));

  Document back;
  back.components.resize(5);
  back.mates.resize(5);
  ASSERT_TRUE(back.loadDocument(path));
  QJsonObject expected = doc.toJson();
  expected.insert(QStringLiteral("nextId"), 15);
  EXPECT_EQ(back.toJson(), expected);
  EXPECT_EQ(back.nextId, 15);
  ASSERT_EQ(back.components.size(), 2u);
  EXPECT_TRUE(back.components[1].grounded);
  EXPECT_EQ(back.components[1].m, doc.components[1].m);
  ASSERT_EQ(back.mates.size(), 1u);
  EXPECT_EQ(back.mates[0].value, QStringLiteral("2 mm"));

  // A file without the keys empties both lists.
  ASSERT_TRUE(back.fromJson(parse(R"({"format": "Tarvik-Bauteil"})")));
  EXPECT_TRUE(back.components.empty());
  EXPECT_TRUE(back.mates.empty());
}

TEST(AssemblyFile, IdsBeyondTheCounterRangeRefuseTheFile) {
  for (const char* json : {R"({"format": "Tarvik-Bauteil", "components": [{"id": 2147483647}]})",
                           R"({"format": "Tarvik-Bauteil", "components": [{}], "mates": [{"id": 1e12}]})"}) {
    Document doc;
    doc.components.resize(1);
    QString message;
    EXPECT_FALSE(doc.fromJson(parse(json), &message)) << json;
    EXPECT_TRUE(message.startsWith(QStringLiteral("Datei beschädigt: ungültige Kennung")))
        << message.toStdString();
    EXPECT_EQ(doc.components.size(), 1u);
  }
}

TEST(AssemblyRecompute, SolvesMatesThenPlacesTheComponents) {
  Document doc;
  Mate mate;
  mate.type = QStringLiteral("planar");
  mate.value = QStringLiteral("Abstand");
  const TopoDS_Shape base = box(-5, -5, -10, 10, 10, 10), block = box(0, 0, 0, 4, 6, 8);
  mate.a = {1, tvk::test::pick(base, TopAbs_FACE, {0, 0, 0}, {0, 0, 1})};
  mate.b = {2, tvk::test::pick(block, TopAbs_FACE, {2, 3, 0}, {0, 0, -1})};
  doc.components = {embeddedComponent(1, QStringLiteral("Basis"), base),
                    embeddedComponent(2, QStringLiteral("Block"), block)};
  doc.components[0].grounded = true;
  doc.components[1].m = {1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 30};
  doc.mates = {mate};
  Parameter distance;
  distance.name = QStringLiteral("Abstand");
  distance.expr = QStringLiteral("12 mm");
  doc.parameters = {distance};

  EXPECT_EQ(doc.recompute(), 0);
  EXPECT_TRUE(doc.snapshots.empty());
  EXPECT_TRUE(doc.mates[0].error.isEmpty()) << doc.mates[0].error.toStdString();
  ASSERT_EQ(doc.finalState.bodies.size(), 2u);
  const tvk::test::ShapeMeasure placed = tvk::test::measure(doc.finalState.bodies.at(100002000).shape);
  EXPECT_NEAR(placed.zmin, 12, 1e-5);
  EXPECT_NEAR(placed.dz(), 8, 1e-5);
  EXPECT_NEAR(doc.components[1].m[11], 12, 1e-5);
}

TEST(AssemblyRecompute, ComponentBodiesNeverEnterTheResultCache) {
  Document doc;
  doc.addFeature(QStringLiteral("box"), {}, -1);
  doc.components = {embeddedComponent(1, QStringLiteral("Block"), box(0, 0, 0, 1, 1, 1))};
  for (int round = 0; round < 2; ++round) {
    doc.recompute();
    EXPECT_TRUE(doc.finalState.bodies.count(100001000)) << round;
    ASSERT_EQ(doc.cache.size(), 1u);
    EXPECT_FALSE(doc.cache.begin()->second.state.bodies.count(100001000)) << round;
  }
}
