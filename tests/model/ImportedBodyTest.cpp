// The import feature: bodies read back from its shape blob, their names and
// the colours written once into the document.
#include <gtest/gtest.h>

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>

#include <QByteArray>

#include "io/ShapeBlob.h"
#include "model/Document.h"
#include "model/Feature.h"
#include "tests/model/ModelFixtures.h"

using namespace tvk::model;
using tvk::test::measure;
using tvk::test::Model;

namespace {

TopoDS_Shape cube(double x) {
  return BRepPrimAPI_MakeBox(gp_Pnt(x, 0, 0), 10, 10, 10).Shape();
}

// Three cubes side by side, 20 mm apart.
QString threeCubes() {
  TopoDS_Compound c;
  BRep_Builder builder;
  builder.MakeCompound(c);
  for (double x : {0.0, 20.0, 40.0}) builder.Add(c, cube(x));
  return tvk::io::shapeToBlob(c);
}

QString blobOfBytes(const QByteArray& bytes) {
  return QString::fromLatin1(qCompress(bytes).toBase64());
}

}  // namespace

TEST(ImportedBody, BodiesAndTheirNames) {
  struct Case {
    const char* name;
    QJsonObject params;
    std::vector<QString> names;
    double volume;  // of each body
  };
  const Case cases[] = {
      {"split compound",
       {{"brep", threeCubes()}, {"split", true}, {"names", QJsonArray{"A", "B", "C"}}},
       {"A", "B", "C"},
       1000},
      {"fewer names than bodies",
       {{"brep", threeCubes()}, {"split", true}, {"names", QJsonArray{"A", 7}}},
       {"A", "Körper 1", "Körper 2"},
       1000},
      {"compound without split", {{"brep", threeCubes()}, {"names", QJsonArray{"Alles"}}}, {"Alles"}, 3000},
      {"one solid whatever split says",
       {{"brep", tvk::io::shapeToBlob(cube(0))}, {"split", true}},
       {"Körper 1"},
       1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* f = m.add("import", c.params);
    m.build();
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    const auto& bodies = m.state().bodies;
    ASSERT_EQ(bodies.size(), c.names.size());
    int n = 0;
    for (const auto& [id, body] : bodies) {
      EXPECT_EQ(id, f->id * 100 + n);
      EXPECT_EQ(body.name, c.names[n]);
      const tvk::test::ShapeMeasure s = measure(body.shape);
      EXPECT_NEAR(s.volume, c.volume, 1e-6);
      EXPECT_NEAR(s.xmin, 20 * n, 1e-6);
      ++n;
    }
  }
}

TEST(ImportedBody, StoredColoursAreWrittenOnceAndUserChangesSurvive) {
  Model m;
  Feature* f = m.add("import", {{"brep", threeCubes()},
                                {"split", true},
                                {"colors", QJsonArray{QJsonArray{1, 0, 0}, QJsonArray(), QJsonArray{1, 0}}}});
  m.build();
  ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  const int first = f->id * 100;
  ASSERT_EQ(m.doc.appearances.size(), 1u);
  const Appearance& red = m.doc.appearances.at(first);
  EXPECT_EQ(red.material, QStringLiteral("Stahl"));
  EXPECT_EQ(red.r, 1);
  EXPECT_EQ(red.g, 0);
  EXPECT_EQ(red.b, 0);
  EXPECT_EQ(red.density, 7.85);

  m.doc.appearances[first].g = 0.5;
  m.doc.appearances[first].material = QStringLiteral("Aluminium");
  m.doc.clearCache();  // the import runs again instead of coming from the cache
  m.build();
  EXPECT_EQ(m.doc.appearances.at(first).g, 0.5);
  EXPECT_EQ(m.doc.appearances.at(first).material, QStringLiteral("Aluminium"));
  EXPECT_EQ(m.doc.appearances.size(), 1u);
}

TEST(ImportedBody, DamagedDataIsRefused) {
  const tvk::test::Refusal cases[] = {
      {"missing blob", {}, "Importdaten fehlen oder sind beschädigt"},
      {"not Base64 of compressed data", {{"brep", "Kein Blob!"}}, "Importdaten fehlen oder sind beschädigt"},
      {"compressed text that is no B-rep",
       {{"brep", blobOfBytes("dies ist keine B-rep-Datei")}},
       "Importdaten konnten nicht gelesen werden"},
      {"a B-rep cut short",
       {{"brep", blobOfBytes(QByteArray::fromBase64(threeCubes().toLatin1()).mid(4, 300))}},
       "Importdaten konnten nicht gelesen werden"},
      {"a null shape",
       {{"brep", tvk::io::shapeToBlob(TopoDS_Shape())}},
       "Importdaten konnten nicht gelesen werden"},
  };
  for (const tvk::test::Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    Feature* f = m.add("import", c.params);
    m.build();
    EXPECT_EQ(f->error, QString::fromUtf8(c.error));
    EXPECT_TRUE(m.state().bodies.empty());
  }
}
