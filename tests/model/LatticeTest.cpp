// The lattice feature: the count of struts and nodes made before anything is
// built, its refusals, and bodies filled with a truss inside a skin or
// clipped to their outline.
#include <gtest/gtest.h>

#include <Bnd_Box.hxx>
#include <QRegularExpression>

#include <chrono>
#include <cmath>
#include <set>

#include "model/ShapeOps.h"
#include "model/ValueText.h"
#include "model/builders/LatticeCells.h"
#include "tests/model/ModelFixtures.h"
#include "tests/support/HangGuard.h"

using namespace tvk::model;
using tvk::test::isInside;
using tvk::test::Model;

namespace {

// What visiting every cell makes: each segment inside the limits once in
// either direction, and one node per distinct end.
double enumeratedCount(const LatticeGrid& grid, const QString& type) {
  using Key = std::array<long long, 3>;
  const auto key = [](const gp_Pnt& p) {
    return Key{std::llround(p.X() * 1000), std::llround(p.Y() * 1000), std::llround(p.Z() * 1000)};
  };
  std::set<std::pair<Key, Key>> segments;
  std::set<Key> nodes;
  for (long long i = 0; i <= grid.count[0]; ++i)
    for (long long j = 0; j <= grid.count[1]; ++j)
      for (long long k = 0; k <= grid.count[2]; ++k)
        for (const LatticeSegment& s : unitCell(type)) {
          const gp_Pnt a = grid.point(s.from, i, j, k), b = grid.point(s.to, i, j, k);
          if (!grid.inside(a) || !grid.inside(b)) continue;
          if (segments.count({key(b), key(a)}) || !segments.insert({key(a), key(b)}).second) continue;
          nodes.insert(key(a));
          nodes.insert(key(b));
        }
  return double(segments.size() + nodes.size());
}

Bnd_Box boxOf(double x0, double y0, double z0, double dx, double dy, double dz) {
  Bnd_Box box;
  box.Update(x0, y0, z0, x0 + dx, y0 + dy, z0 + dz);
  box.SetGap(1e-7);
  return box;
}

QJsonObject latticeOf(int body, const char* type, const char* cell, const char* strut, const char* skin) {
  return {{"body", QJsonArray{body}}, {"type", type}, {"cell", cell}, {"strut", strut}, {"skin", skin}};
}

}  // namespace

TEST(LatticeCells, CountMatchesVisitingEveryCell) {
  struct Case {
    const char* name;
    Bnd_Box box;
    double cell;
  };
  const Case cases[] = {
      {"cube of three cells", boxOf(-15, -15, 0, 30, 30, 30), 10},
      {"half a cell over", boxOf(0, 0, 0, 25, 25, 25), 10},
      {"less than half a cell over", boxOf(0, 0, 0, 24, 14, 4), 10},
      {"smaller than one cell", boxOf(3, 3, 3, 0.5, 0.5, 0.5), 10},
      {"off the origin, uneven", boxOf(-13.7, 4.2, 100, 17, 3, 41), 6},
      {"fine cell", boxOf(-10, -10, 0, 20, 20, 20), 2.5},
  };
  for (const Case& c : cases)
    for (const char* type : {"cubic", "bcc", "octet"}) {
      SCOPED_TRACE(std::string(c.name) + " " + type);
      const LatticeGrid grid(c.box, c.cell);
      EXPECT_EQ(latticeSolidCount(grid, unitCell(QString::fromLatin1(type))),
                enumeratedCount(grid, QString::fromLatin1(type)));
    }
  // The octet's face diagonals alone: corners only, and fewer of them.
  const LatticeGrid grid(boxOf(0, 0, 0, 20, 20, 20), 10);
  std::vector<LatticeSegment> diagonals = unitCell(QStringLiteral("octet"));
  diagonals.erase(diagonals.begin(), diagonals.begin() + 3);
  EXPECT_LT(latticeSolidCount(grid, diagonals), latticeSolidCount(grid, unitCell(QStringLiteral("octet"))));
}

TEST(Lattice, Refusals) {
  const tvk::test::Refusal cases[] = {
      {"no body", {{"body", QJsonArray{}}}, "Körper wählen, der mit einem Gitter gefüllt wird"},
      {"body gone", {{"body", QJsonArray{4711}}}, "Körper wählen, der mit einem Gitter gefüllt wird"},
      {"strut as thick as the cell", latticeOf(100, "bcc", "10", "10", "1"),
       "Stabdurchmesser muss kleiner als die Zellgröße sein"},
      {"strut thicker than the cell", latticeOf(100, "bcc", "10", "12", "1"),
       "Stabdurchmesser muss kleiner als die Zellgröße sein"},
      {"no cell", latticeOf(100, "bcc", "0", "1", "1"),
       "Stabdurchmesser muss kleiner als die Zellgröße sein"},
      {"no strut", latticeOf(100, "bcc", "10", "0", "1"),
       "Stabdurchmesser muss kleiner als die Zellgröße sein"},
      {"both negative", latticeOf(100, "bcc", "-5", "-6", "1"),
       "Stabdurchmesser muss kleiner als die Zellgröße sein"},
      {"unknown cell type", latticeOf(100, "Kubisch", "10", "1.6", "1"), "Unbekannte Zellart „Kubisch“"},
      // Node spheres of 7.2 mm radius swallow the 10 mm edges.
      {"struts vanish in their nodes", latticeOf(100, "cubic", "10", "9", "1"),
       "Stabdurchmesser zu groß für diese Zelle – keine Stäbe möglich"},
      // The default box is 20 mm high: no core is left inside the skin.
      {"skin thicker than half the body", latticeOf(100, "cubic", "10", "2", "12"),
       "Außenhaut zu dick für den Körper"},
  };
  for (const tvk::test::Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    m.add("box");  // body 100
    Feature* f = m.add("lattice", c.params);
    m.build();
    EXPECT_EQ(f->error.toStdString(), c.error);
    EXPECT_NEAR(m.onlyBody().volume, 30000, 1e-6);
  }
}

TEST(Lattice, TooManyStrutsFailAtOnce) {
  Model m;
  m.add("box", {{"length", "1000"}, {"width", "1000"}, {"height", "1000"}});
  Feature* f = m.add("lattice", latticeOf(100, "bcc", "2", "0.5", "1"));
  const auto start = std::chrono::steady_clock::now();
  m.build();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // 501 cells of 2 mm cover the box (with its gap) along each axis: 8 × 501³
  // struts, 502³ corner and 501³ centre nodes.
  EXPECT_EQ(f->error, QStringLiteral("Zu viele Stäbe (1258269517) – Zellgröße erhöhen"));
  EXPECT_LT(seconds, tvk::test::kHangGuardMs / 1000.0);
}

TEST(Lattice, FillsInsideSkin) {
  Model m;
  m.add("box", {{"length", "30"}, {"width", "30"}, {"height", "30"}});
  Feature* f = m.add("lattice", latticeOf(100, "bcc", "10", "1.6", "1"));
  m.build();
  ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  const tvk::test::ShapeMeasure s = m.onlyBody();
  EXPECT_LT(s.volume, 27000);
  EXPECT_GT(s.volume, 0.2 * 27000);
  EXPECT_EQ(m.state().bodies.at(100).name, QStringLiteral("Körper 1"));
  // 8 struts in each of 4³ cells, 5³ corner and 4³ centre nodes; the fifth
  // layer reaches beyond the box by more than a cell.
  const QRegularExpression warning(QStringLiteral("^Gewicht \u2212(\\d+) % \\(701 Stäbe\\)$"));
  const QRegularExpressionMatch match = warning.match(f->warning);
  ASSERT_TRUE(match.hasMatch()) << f->warning.toStdString();
  EXPECT_EQ(match.captured(1), formatValueComma((1 - s.volume / 27000) * 100, 0));

  const TopoDS_Shape& body = m.state().bodies.at(100).shape;
  EXPECT_TRUE(isInside(body, gp_Pnt(-14.5, 0, 10)));  // the skin
  EXPECT_TRUE(isInside(body, gp_Pnt(0, 0, 15)));      // a centre node
  EXPECT_FALSE(isInside(body, gp_Pnt(0, 0, 10)));     // between struts
}

TEST(Lattice, WithoutSkinClipsTheTruss) {
  Model m;
  m.add("box", {{"length", "20"}, {"width", "20"}, {"height", "20"}});
  Feature* f = m.add("lattice", latticeOf(100, "cubic", "10", "2", "0"));
  m.build();
  ASSERT_TRUE(f->error.isEmpty()) << f->error.toStdString();
  // Three cells per axis are visited: 3 × 4 × 4 edges along each axis,
  // 4³ corner nodes.
  EXPECT_TRUE(f->warning.endsWith(QStringLiteral("(208 Stäbe)"))) << f->warning.toStdString();
  const tvk::test::ShapeMeasure s = m.onlyBody();
  EXPECT_LT(s.volume, 0.3 * 8000);
  EXPECT_GE(s.xmin, -10 - 1e-6);
  EXPECT_LE(s.zmax, 20 + 1e-6);
  const TopoDS_Shape& body = m.state().bodies.at(100).shape;
  EXPECT_TRUE(isInside(body, gp_Pnt(0, 0, 10)));     // a corner node
  EXPECT_TRUE(isInside(body, gp_Pnt(0, 5, 10)));     // on an edge strut
  EXPECT_FALSE(isInside(body, gp_Pnt(-9.5, 5, 5)));  // no skin
  EXPECT_FALSE(isInside(body, gp_Pnt(5, 5, 5)));     // a cell's middle
}
