// Standard parts: the modelled fastener of each standard, its name and thread
// mark, the placement on a plane or on the edge of a hole, and the refusals.
#include <gtest/gtest.h>
#include <BRepAdaptor_Curve.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>

#include <cmath>

#include "model/Document.h"
#include "tests/model/ModelFixtures.h"

using namespace tvk::model;
using tvk::test::Model;

namespace {

double hexArea(double width) {
  return std::sqrt(3.0) / 2 * width * width;
}
double disc(double d) {
  return M_PI * d * d / 4;
}

// The mark a part leaves, or none.
struct Mark {
  double start;  // z of the thread start on the part's axis
  double length;
  double minor;
  bool internal;
};

}  // namespace

TEST(StandardPart, PartsOnThePlane) {
  struct Case {
    const char* name;
    QJsonObject params;
    const char* body;
    double zmin, zmax, width;  // width: extent along X
    double volume;
    std::optional<Mark> mark;
  };
  const double m8Shank = disc(8) * 20;
  const Case cases[] = {
      {"socket head cap screw, the defaults",
       {},
       "ISO 4762 – M8 × 20",
       -20,
       8,
       13,
       disc(13) * 8 - hexArea(6) * 4 + m8Shank,
       Mark{-20, 20, 8 - 1.2269 * 1.25, false}},
      {"hexagon head screw M10 × 40",
       {{"standard", "iso4017"}, {"size", "M10"}, {"length", "40"}},
       "ISO 4017 – M10 × 40",
       -40,
       6.4,
       16 / std::sqrt(3.0) * 2,
       hexArea(16) * 6.4 + disc(10) * 40,
       Mark{-40, 26, 10 - 1.2269 * 1.5, false}},
      {"a long hexagon head screw has the longer thread",
       {{"standard", "iso4017"}, {"size", "M10"}, {"length", "150"}},
       "ISO 4017 – M10 × 150",
       -150,
       6.4,
       16 / std::sqrt(3.0) * 2,
       hexArea(16) * 6.4 + disc(10) * 150,
       Mark{-150, 32, 10 - 1.2269 * 1.5, false}},
      {"countersunk screw M20: the head ends on the plane",
       {{"standard", "iso10642"}, {"size", "M20"}, {"length", "12.5 mm"}},
       "ISO 10642 – M20 × 12,5",
       -12.5,
       0,
       40.32,
       // The socket stays open although the shank reaches up into the head.
       M_PI * 10.16 / 3 * (20.16 * 20.16 + 20.16 * 10 + 100) - hexArea(12) * 10 + disc(20) * (12.5 - 10.16),
       Mark{-12.5, 12.5, 20 - 1.2269 * 2.5, false}},
      {"hexagon nut",
       {{"standard", "iso4032"}},
       "ISO 4032 – M8",
       0,
       6.8,
       13 / std::sqrt(3.0) * 2,
       (hexArea(13) - disc(8 - 2 * 0.6134 * 1.25)) * 6.8,
       Mark{0, 6.8, 8 - 1.0825 * 1.25, true}},
      {"washer", {{"standard", "iso7089"}}, "ISO 7089 – 8,4", 0, 1.6, 16, (disc(16) - disc(8.4)) * 1.6, {}},
      {"pin",
       {{"standard", "iso2338"}, {"length", "12.5"}},
       "ISO 2338 – 8 × 12.5",
       -12.5,
       0,
       8,
       disc(8) * 12.5,
       {}},
      {"flipped and moved along the axis",
       {{"standard", "iso2338"}, {"flip", true}, {"offset", "3"}},
       "ISO 2338 – 8 × 20",
       -3,
       17,
       8,
       m8Shank,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    QJsonObject params = c.params;
    params.insert("place", "plane");
    params.insert("x", "5");
    Feature* f = m.add("stdpart", params);
    m.build();
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    const tvk::test::ShapeMeasure s = m.onlyBody();
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.solids, 1);
    EXPECT_NEAR(s.volume, c.volume, 1e-6 * c.volume);
    EXPECT_NEAR(s.zmin, c.zmin, 1e-6);
    EXPECT_NEAR(s.zmax, c.zmax, 1e-6);
    EXPECT_NEAR(s.dx(), c.width, 1e-6);
    EXPECT_NEAR((s.xmin + s.xmax) / 2, 5, 1e-6);
    EXPECT_EQ(m.state().bodies.begin()->second.name, QString::fromUtf8(c.body));

    ASSERT_EQ(m.state().threads.size(), c.mark ? 1u : 0u);
    if (!c.mark) continue;
    const HoleMark& mark = m.state().threads[0];
    EXPECT_TRUE(mark.point.IsEqual(gp_Pnt(5, 0, c.mark->start), 1e-9));
    EXPECT_TRUE(mark.direction.IsEqual(gp::DZ(), 1e-12));
    EXPECT_NEAR(mark.length, c.mark->length, 1e-9);
    EXPECT_NEAR(mark.minorDiameter, c.mark->minor, 1e-12);
    EXPECT_EQ(mark.internal, c.mark->internal);
    EXPECT_EQ(mark.majorDiameter, std::round(mark.majorDiameter));
    EXPECT_EQ(mark.label, QStringLiteral("M%1").arg(mark.majorDiameter));
    EXPECT_FALSE(mark.modeled);
    EXPECT_FALSE(mark.leftHand);
    EXPECT_EQ(mark.featureId, f->id);
  }
}

TEST(StandardPart, OnTheEdgeOfAHole) {
  // A 20 mm block with a 9 mm hole; a screw on either rim points its shank
  // into the hole, flip turns it the other way.
  Model m;
  Feature* block = m.add("box");
  m.add("cylinder", {{"diameter", 9}, {"height", 20}, {"op", "cut"}});
  m.build();
  const auto rim = [&](double z) {
    for (TopExp_Explorer it(m.state().bodies.at(block->id * 100).shape, TopAbs_EDGE); it.More(); it.Next()) {
      const BRepAdaptor_Curve c(TopoDS::Edge(it.Current()));
      if (c.GetType() == GeomAbs_Circle && std::abs(c.Circle().Location().Z() - z) < 1e-9)
        return Document::edgeRef(block->id * 100, TopoDS::Edge(it.Current()));
    }
    ADD_FAILURE() << "no rim at " << z;
    return QJsonObject();
  };
  struct Case {
    const char* name;
    double rimZ;
    bool flip;
    gp_Pnt threadStart;
    gp_Dir direction;
  };
  const Case cases[] = {
      {"top rim", 20, false, gp_Pnt(0, 0, 0), gp::DZ()},
      {"bottom rim: the axis turns away from the material", 0, false, gp_Pnt(0, 0, 20), -gp::DZ()},
      {"top rim flipped", 20, true, gp_Pnt(0, 0, 40), -gp::DZ()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Feature* f = m.add("stdpart", {{"edge", QJsonArray{rim(c.rimZ)}}, {"flip", c.flip}});
    m.build();
    ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    ASSERT_EQ(m.state().threads.size(), 1u);
    EXPECT_TRUE(m.state().threads[0].point.IsEqual(c.threadStart, 1e-6));
    EXPECT_TRUE(m.state().threads[0].direction.IsEqual(c.direction, 1e-9));
    m.doc.removeFeature(f->id);
  }
}

TEST(StandardPart, Refusals) {
  Model m;
  m.add("box");
  m.build();
  QJsonObject straight;
  for (TopExp_Explorer it(m.state().bodies.begin()->second.shape, TopAbs_EDGE);
       it.More() && straight.isEmpty(); it.Next())
    straight = Document::edgeRef(m.state().bodies.begin()->first, TopoDS::Edge(it.Current()));
  const tvk::test::Refusal cases[] = {
      {"size not in the table", {{"size", "M7"}, {"place", "plane"}}, "Größe nicht in der Normtabelle"},
      {"size without a number", {{"size", "Mx"}, {"place", "plane"}}, "Größe nicht in der Normtabelle"},
      {"screw without length", {{"length", "0"}, {"place", "plane"}}, "Länge muss größer als 0 sein"},
      {"pin without length",
       {{"standard", "iso2338"}, {"length", "-2"}, {"place", "plane"}},
       "Länge muss größer als 0 sein"},
      {"countersunk M24",
       {{"standard", "iso10642"}, {"size", "M24"}, {"place", "plane"}},
       "ISO 10642 bis M20"},
      {"no edge", {}, "Kreiskante einer Bohrung auswählen"},
      {"straight edge",
       {{"edge", QJsonArray{straight}}},
       "Die Kante muss ein Kreis sein (Rand einer Bohrung)"},
      {"unknown standard", {{"standard", "din912"}, {"place", "plane"}}, "Unbekanntes Normteil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Feature* f = m.add("stdpart", c.params);
    m.build();
    EXPECT_EQ(f->error, QString::fromUtf8(c.error));
    EXPECT_EQ(m.state().bodies.size(), 1u);
    EXPECT_TRUE(m.state().threads.empty());
    m.doc.removeFeature(f->id);
  }

  // A washer needs no length.
  Feature* washer = m.add("stdpart", {{"standard", "iso7089"}, {"length", "0"}, {"place", "plane"}});
  m.build();
  EXPECT_TRUE(washer->error.isEmpty()) << washer->error.toStdString();
}
