// Fillet welds built by real recomputes on an upright plate standing on a base
// plate: the weld section in the inside corner, its info, and the refusals.
#include <gtest/gtest.h>

#include <BRepAdaptor_Curve.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <cmath>
#include <functional>

#include "model/Document.h"
#include "tests/model/ModelFixtures.h"

using namespace tvk::model;
using tvk::test::featureRef;
using tvk::test::Model;

namespace {

// Base plate 100 × 60 × 10 on XY (z 0 … 10); upright plate 100 × 10 × 50
// standing on it (y −5 … 5, z 10 … 60), a body of its own or joined.
struct Plates {
  Model m;
  Feature* base = m.add("box", {{"length", "100"}, {"width", "60"}, {"height", "10"}});
  Feature* top = m.sketch();  // offset plane z = 10
  Feature* upright;

  explicit Plates(const char* op = "new") {
    top->params.insert("offset", 10);
    upright =
        m.add("box",
              {{"plane", featureRef(top)}, {"length", "100"}, {"width", "10"}, {"height", "50"}, {"op", op}});
    m.build();
  }

  // The reference of the straight edge along X of the last body whose two
  // ends satisfy `where`.
  QJsonObject edge(const std::function<bool(const gp_Pnt&, const gp_Pnt&)>& where) const {
    const auto& [id, body] = *m.state().bodies.rbegin();
    for (TopExp_Explorer it(body.shape, TopAbs_EDGE); it.More(); it.Next()) {
      const BRepAdaptor_Curve c(TopoDS::Edge(it.Current()));
      const gp_Pnt a = c.Value(c.FirstParameter()), b = c.Value(c.LastParameter());
      if (std::abs(std::abs(a.X() - b.X()) - 100) < 1e-9 && where(a, b))
        return Document::edgeRef(id, TopoDS::Edge(it.Current()));
    }
    ADD_FAILURE() << "no such edge";
    return {};
  }
  static bool at(const gp_Pnt& p, double y, double z) {
    return std::abs(p.Y() - y) < 1e-9 && std::abs(p.Z() - z) < 1e-9;
  }
  QJsonObject innerEdge(double y) const {
    return edge([y](const gp_Pnt& a, const gp_Pnt& b) { return at(a, y, 10) && at(b, y, 10); });
  }

  Feature* weld(const QJsonArray& edges, const char* throat = "3 mm") {
    Feature* f = m.add("weld", {{"edges", edges}, {"throat", throat}});
    m.build();
    return f;
  }
  const Body& lastBody() const { return m.state().bodies.rbegin()->second; }
};

}  // namespace

TEST(FilletWeld, SeamInTheInsideCorner) {
  for (const char* op : {"new", "join"}) {
    SCOPED_TRACE(op);
    Plates p(op);
    const std::size_t before = p.m.state().bodies.size();
    Feature* weld = p.weld({p.innerEdge(-5)});
    ASSERT_TRUE(weld->error.isEmpty()) << weld->error.toStdString();
    ASSERT_EQ(p.m.state().bodies.size(), before + 1);
    const Body& seam = p.lastBody();
    EXPECT_EQ(seam.name, QStringLiteral("Kehlnaht a3"));
    EXPECT_EQ(seam.info.value("kind").toString(), "weld");
    EXPECT_EQ(seam.info.value("type").toString(), "Kehlnaht");
    EXPECT_EQ(seam.info.value("a").toDouble(), 3);
    EXPECT_NEAR(seam.info.value("length").toDouble(), 100, 1e-9);
    EXPECT_NEAR(seam.info.value("volume").toDouble(), 900, 1e-6);
    EXPECT_NEAR(seam.info.value("mass").toDouble(), 7.065, 1e-8);
    // Legs of a·√2 along the base plate and up the upright one.
    const tvk::test::ShapeMeasure s = tvk::test::measure(seam.shape);
    EXPECT_NEAR(s.volume, 900, 1e-6);
    EXPECT_NEAR(s.ymin, -5 - 3 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(s.ymax, -5, 1e-9);
    EXPECT_NEAR(s.zmin, 10, 1e-9);
    EXPECT_NEAR(s.zmax, 10 + 3 * std::sqrt(2.0), 1e-9);
  }
}

TEST(FilletWeld, BothSidesMakeOneBody) {
  Plates p;
  Feature* weld = p.weld({p.innerEdge(-5), p.innerEdge(5)}, "3.5");
  ASSERT_TRUE(weld->error.isEmpty()) << weld->error.toStdString();
  const Body& seam = p.lastBody();
  EXPECT_EQ(seam.name, QStringLiteral("Kehlnaht a3,5"));
  EXPECT_NEAR(seam.info.value("length").toDouble(), 200, 1e-9);
  EXPECT_NEAR(seam.info.value("volume").toDouble(), 2 * 3.5 * 3.5 * 100, 1e-6);
  EXPECT_EQ(tvk::test::measure(seam.shape).solids, 2);
  // The welded plates are left as they were.
  EXPECT_EQ(p.m.state().bodies.size(), 3u);
  EXPECT_NEAR(tvk::test::measure(p.m.state().bodies.at(p.upright->id * 100).shape).volume, 50000, 1e-6);
}

TEST(FilletWeld, Refusals) {
  Plates p;
  const QJsonObject inner = p.innerEdge(-5);
  const QJsonObject convex = p.edge([](const gp_Pnt& a, const gp_Pnt& b) {
    return Plates::at(a, 5, 60) && Plates::at(b, 5, 60);  // top of the upright plate
  });
  const struct {
    const char* name;
    QJsonArray edges;
    const char* throat;
    const char* error;
  } cases[] = {
      {"no edge", {}, "3", "Innenkante(n) zwischen den zu verbindenden Flächen wählen"},
      {"zero throat", {inner}, "0", "Nahtdicke a muss größer als 0 sein"},
      {"negative throat", {inner}, "-2", "Nahtdicke a muss größer als 0 sein"},
      {"convex edge",
       {convex},
       "3",
       "Kehlnähte an Innenecken setzen (keine passende Ecke an der Kante gefunden)"},
      {"one good edge and a convex one",
       {inner, convex},
       "3",
       "Kehlnähte an Innenecken setzen (keine passende Ecke an der Kante gefunden)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Plates fresh;
    Feature* weld = fresh.weld(c.edges, c.throat);
    EXPECT_EQ(weld->error.toStdString(), c.error);
    EXPECT_EQ(fresh.m.state().bodies.size(), 2u);
  }
}

TEST(FilletWeld, EdgeNeedsTwoPlanarFaces) {
  // The rim of a cylinder standing on the XY plane meets one planar face only.
  Model m;
  Feature* cylinder = m.add("cylinder");
  m.build();
  const TopoDS_Shape& shape = m.state().bodies.begin()->second.shape;
  QJsonObject rim;
  for (TopExp_Explorer it(shape, TopAbs_EDGE); it.More(); it.Next()) {
    const BRepAdaptor_Curve c(TopoDS::Edge(it.Current()));
    if (c.GetType() == GeomAbs_Circle && std::abs(c.Value(0).Z()) < 1e-9)
      rim = Document::edgeRef(cylinder->id * 100, TopoDS::Edge(it.Current()));
  }
  ASSERT_FALSE(rim.isEmpty());
  Feature* weld = m.add("weld", {{"edges", QJsonArray{rim}}});
  m.build();
  EXPECT_EQ(weld->error.toStdString(), "Kante muss zwischen zwei ebenen Flächen liegen (Innenecke)");
}
