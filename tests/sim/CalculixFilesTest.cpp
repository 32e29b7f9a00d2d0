// The CalculiX input deck as text, and the reading of CalculiX's result
// files, on small hand-made meshes and files.
#include "sim/CalculixDeck.h"
#include "sim/CalculixResults.h"
#include "sim/Meshing.h"

#include "tests/sim/StudyFixtures.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TetBoxMesh.h"

#include <BRepPrimAPI_MakeBox.hxx>

#include <gtest/gtest.h>

#include <cmath>

namespace tvk::sim {
namespace {

// One tetrahedron with corners (0,0,0), (2,0,0), (0,2,0), (0,0,2), in C3D10 order.
Mesh oneTet() {
  Mesh m;
  m.nodes = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 0, 0},
             {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
  m.elements = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
  buildFacets(m);
  return m;
}

// Index of the facet of `m` made from element face `face`.
int facetOfFace(const Mesh& m, int face) {
  // A single element has all four faces on its surface, so faces 1 to 4 are all found there; -1 is
  // left for a face number without a facet.
  for (std::size_t i = 0; i < m.facets.size(); ++i)
    if (m.facets[i].face == face) return static_cast<int>(i);
  return -1;
}

// The load carries no CAD faces. The tests hand the facets to writeCalculixInput separately, one
// list per load in the order of s.loads.
Load loadOf(std::int32_t kind, double value = 0, Vec3 dir = {0, 0, -1}, double ambient = 20) {
  return test::load(kind, {}, value, dir, ambient);
}

// The text from "*SOLID SECTION" on.
QString tail(const QString& deck) {
  // Leaves out nodes, elements and material, which the static deck below compares in full.
  return deck.mid(deck.indexOf("*SOLID SECTION"));
}

// Compares the whole deck character by character, so a changed blank or number format fails here
// too. CalculiX counts nodes and elements from 1, hence mesh node 0 appears as 1. The numbers fit
// together in N, mm, s and tonnes: 9810 mm/s² for gravity and 7.85e-09 t/mm³ for the density.
TEST(SimCalculixDeck, StaticDeckOfOneTetrahedron) {
  const Mesh m = oneTet();
  Study s;
  // Force 30 N along +X on face 3 (corner triangle area √3·2): 10 N on each
  // mid-edge node; the zero direction of gravity means −Z; a temperature is
  // not written in a static study.
  s.loads = {loadOf(Load::Support), loadOf(Load::Force, 30, {1, 0, 0}), loadOf(Load::Pressure, 0.2),
             loadOf(Load::Gravity, 0, {0, 0, 0}), loadOf(Load::Temperature, 50)};
  // Entry i belongs to s.loads[i]: support on face 2, force on face 3, pressure on face 1. Gravity
  // needs no facet, and the temperature has one to show that it is left out because of the study
  // type.
  const std::vector<std::vector<int>> facets{
      {facetOfFace(m, 2)}, {facetOfFace(m, 3)}, {facetOfFace(m, 1)}, {}, {0}};
  // The three corners of the loaded face get no *CLOAD line: under a uniform load the shape
  // functions of a six-node triangle integrate to zero at its corners and to a third of the area
  // at each mid-edge node.
  EXPECT_EQ(writeCalculixInput(s, m, &facets).toStdString(),
            "** Tarvik – Statik\n*HEADING\nTarvik Statik\n*NODE, NSET=Nall\n"
            "1, 0, 0, 0\n2, 2, 0, 0\n3, 0, 2, 0\n4, 0, 0, 2\n5, 1, 0, 0\n6, 1, 1, 0\n7, 0, 1, 0\n8, 0, 0, 1\n"
            "9, 1, 0, 1\n10, 0, 1, 1\n"
            "*ELEMENT, TYPE=C3D10, ELSET=Eall\n1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10\n"
            "*MATERIAL, NAME=WERKSTOFF\n*ELASTIC\n210000, 0.3\n*DENSITY\n7.85e-09\n*CONDUCTIVITY\n50\n"
            "*EXPANSION, ZERO=20\n1.2e-05\n*SPECIFIC HEAT\n470000000\n"
            "*SOLID SECTION, ELSET=Eall, MATERIAL=WERKSTOFF\n"
            "*NSET, NSET=FEST\n1, 2, 4, 5, 8, 9, \n*BOUNDARY\nFEST, 1, 3\n"
            "*STEP\n*STATIC\n*CLOAD\n6, 1, 10\n9, 1, 10\n10, 1, 10\n*DLOAD\n1, P1, 0.2\n"
            "*DLOAD\nEall, GRAV, 9810, 0, 0, -1\n*NODE FILE\nU\n*EL FILE\nS\n*END STEP\n");
}

TEST(SimCalculixDeck, ThermalStressDeckOfOneTetrahedron) {
  const Mesh m = oneTet();
  Study s;
  s.type = Study::ThermalStress;
  // Differs from the material's ZERO=20 on purpose: the study's value belongs in the initial
  // temperature of all nodes and not in the expansion card.
  s.referenceTemperature = 22.5;
  s.body = BRepPrimAPI_MakeBox(10, 10, 10).Shape();  // 1000 mm³ for the heat source
  // The expected numbers show the conversions: a flux of 1500 W/m² is written as 1.5 mW/mm², a
  // film coefficient of 25 as 0.025 with the ambient temperature 20 before it, and 5 W over 1000
  // mm³ as 5 mW/mm³. The gravity direction (0, 3, 4) has length 5 and is written as (0, 0.6, 0.8).
  s.loads = {loadOf(Load::Support),        loadOf(Load::Temperature, 80),
             loadOf(Load::HeatFlux, 1500), loadOf(Load::Convection, 25),
             loadOf(Load::HeatSource, 5),  loadOf(Load::Gravity, 0, {0, 3, 4})};
  const int f1 = facetOfFace(m, 1), f4 = facetOfFace(m, 4);
  const std::vector<std::vector<int>> facets{{f1}, {f1}, {f4}, {f4}, {}, {}};
  // Temperature is degree of freedom 11 in CalculiX. The support comes before *STEP, while the
  // prescribed temperatures stand inside the step with the other thermal loads.
  EXPECT_EQ(
      tail(writeCalculixInput(s, m, &facets)).toStdString(),
      "*SOLID SECTION, ELSET=Eall, MATERIAL=WERKSTOFF\n"
      "*INITIAL CONDITIONS, TYPE=TEMPERATURE\nNall, 22.5\n"
      "*NSET, NSET=FEST\n1, 2, 3, 5, 6, 7, \n*BOUNDARY\nFEST, 1, 3\n"
      "*STEP\n*COUPLED TEMPERATURE-DISPLACEMENT, STEADY STATE\n"
      "*BOUNDARY\n1, 11, 11, 80\n2, 11, 11, 80\n3, 11, 11, 80\n5, 11, 11, 80\n6, 11, 11, 80\n7, 11, 11, 80\n"
      "*DFLUX\n1, S4, 1.5\n*FILM\n1, F4, 20, 0.025\n*DFLUX\nEall, BF, 5\n"
      "*DLOAD\nEall, GRAV, 9810, 0, 0.6, 0.8\n"
      "*NODE FILE\nU, NT\n*EL FILE\nS, HFL\n*END STEP\n");
}

// Facets made by hand (only their nodes matter to the deck) over nodes of a
// plane z = 0: the fixture set's line breaks and the nodal forces.
TEST(SimCalculixDeck, FixtureLinesAndNodalForces) {
  Mesh m;
  for (int i = 0; i < 14; ++i) m.nodes.push_back({double(i), 0, 0});
  // The third facet repeats nodes 0, 1, 10 and 11 and adds only 12 and 13, so the fixture set must
  // list 14 nodes and not 18.
  m.facets = {{0, 1, {0, 1, 2, 3, 4, 5}}, {0, 2, {6, 7, 8, 9, 10, 11}}, {0, 3, {10, 11, 12, 13, 0, 1}}};
  Study s;
  s.loads = {loadOf(Load::Support)};
  const std::vector<std::vector<int>> twelve{{0, 1}}, fourteen{{0, 1, 2}};
  EXPECT_TRUE(
      writeCalculixInput(s, m, &fourteen)
          .contains("*NSET, NSET=FEST\n1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,\n13, 14, \n*BOUNDARY\n"));
  // With exactly twelve nodes the break after the twelfth is still written, which leaves an empty
  // line before *BOUNDARY.
  EXPECT_TRUE(writeCalculixInput(s, m, &twelve)
                  .contains("*NSET, NSET=FEST\n1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,\n\n*BOUNDARY\n"));
  // A support means nothing to a purely thermal study, and without a temperature load there is no
  // *BOUNDARY card either.
  s.type = Study::Thermal;
  EXPECT_FALSE(writeCalculixInput(s, m, &twelve).contains("FEST"));
  EXPECT_FALSE(writeCalculixInput(s, m, &twelve).contains("*BOUNDARY"));

  // Two unit right triangles on z = 0, apart or sharing their hypotenuse.
  Mesh plane;
  plane.nodes = {{0, 0, 0},     {1, 0, 0},   {0, 1, 0}, {0.5, 0, 0}, {0.5, 0.5, 0},
                 {0, 0.5, 0},   {5, 0, 0},   {6, 0, 0}, {5, 1, 0},   {5.5, 0, 0},
                 {5.5, 0.5, 0}, {5, 0.5, 0}, {1, 1, 0}, {1, 0.5, 0}, {0.5, 1, 0}};
  // The third triangle has corners 1, 12, 2 and shares the edge 1–2 with the first, and with it
  // the mid-edge node 4, which the deck calls 5.
  plane.facets = {{0, 1, {0, 1, 2, 3, 4, 5}}, {1, 1, {6, 7, 8, 9, 10, 11}}, {2, 1, {1, 12, 2, 13, 14, 4}}};
  Study f;
  f.loads = {loadOf(Load::Support), loadOf(Load::Force, 90, {0, 0, 2})};
  // Both facet pairs cover the same total area, 0.5 + 0.5, so 90 N give 45 N per facet and 15 N
  // per mid-edge node. Where the triangles share an edge, its node collects 15 + 15 = 30. The
  // length 2 of the direction must not double the force.
  const std::vector<std::vector<int>> apart{{0}, {0, 1}}, sharing{{0}, {0, 2}};
  EXPECT_TRUE(
      writeCalculixInput(f, plane, &apart)
          .contains("*CLOAD\n4, 3, 15\n5, 3, 15\n6, 3, 15\n10, 3, 15\n11, 3, 15\n12, 3, 15\n*NODE FILE"));
  EXPECT_TRUE(writeCalculixInput(f, plane, &sharing)
                  .contains("*CLOAD\n4, 3, 15\n5, 3, 30\n6, 3, 15\n14, 3, 15\n15, 3, 15\n*NODE FILE"));
  // A zero direction falls back to −Z for a force as it does for gravity, so 15 turns into -15.
  f.loads[1].dir = {0, 0, 0};
  EXPECT_TRUE(writeCalculixInput(f, plane, &apart).contains("*CLOAD\n4, 3, -15\n"));
}

TEST(SimCalculixDeck, LoadsAStudyTypeDoesNotUse) {
  const Mesh m = oneTet();
  Study s;
  s.type = Study::Modal;
  // Zero modes are raised to one, as the 1 under *FREQUENCY shows.
  s.modes = 0;
  s.loads = {loadOf(Load::Support)};
  // Runs through the load kinds by number, which needs Force to HeatSource to be consecutive
  // values.
  for (std::int32_t k = Load::Force; k <= Load::HeatSource; ++k) s.loads.push_back(loadOf(k, 5));
  s.body = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
  // Each load gets a facet and the body has a volume, so a load absent from the modal deck was
  // dropped for the study type and not for want of a place to act.
  const std::vector<std::vector<int>> facets(s.loads.size(), std::vector<int>{0});
  EXPECT_EQ(
      tail(writeCalculixInput(s, m, &facets)).toStdString(),
      "*SOLID SECTION, ELSET=Eall, MATERIAL=WERKSTOFF\n*NSET, NSET=FEST\n1, 2, 3, 5, 6, 7, \n*BOUNDARY\n"
      "FEST, 1, 3\n*STEP\n*FREQUENCY\n1\n*NODE FILE\nU\n*END STEP\n");
  // Thermal loads with no facet keep their card lines; a body without
  // volume gives the heat source nothing.
  s.type = Study::Thermal;
  s.body.Nullify();
  // One empty list per load. Passing the lists at all keeps the deck from looking up the faces on
  // the mesh itself.
  const std::vector<std::vector<int>> none(s.loads.size());
  EXPECT_EQ(tail(writeCalculixInput(s, m, &none)).toStdString(),
            "*SOLID SECTION, ELSET=Eall, MATERIAL=WERKSTOFF\n*STEP\n*HEAT TRANSFER, STEADY STATE\n"
            "*BOUNDARY\n*DFLUX\n*FILM\n*NODE FILE\nNT\n*EL FILE\nHFL\n*END STEP\n");
}

// Without the run's facets the deck finds the loads' faces on the mesh itself.
TEST(SimCalculixDeck, FindsTheFacesOnTheMesh) {
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(2, 1, 1).Shape();
  const Mesh m = test::tetBoxMesh(2, 1, 1, 2, 1, 1);
  Study s;
  s.body = box;
  s.loads = {
      test::load(Load::Support, test::facesWhere(box, [](const test::FaceBox& f) { return f.x1 < 1e-3; })),
      test::load(Load::Pressure,
                 test::facesWhere(box, [](const test::FaceBox& f) { return f.x0 > 2 - 1e-3; }), 1)};
  std::vector<std::vector<int>> facets;
  for (const Load& l : s.loads) facets.push_back(mapFacesToMesh(m, l.faces));
  // The held end is one cell cut into two triangles. Without this check two decks that both lack
  // the loads would compare equal.
  ASSERT_EQ(facets[0].size(), 2u);
  EXPECT_EQ(writeCalculixInput(s, m), writeCalculixInput(s, m, &facets));
}

// ".frd" text as CalculiX writes it: a head, the node block, then blocks.
QByteArray frdHead(int nodes) {
  QByteArray t = "    1C\n    2C                          " + QByteArray::number(nodes) +
                 "                                     1\n";
  // The format has fixed columns: the key -1, ten for the node number, then twelve per value.
  // Nothing separates the values, so a negative one touches the value before it.
  for (int n = 1; n <= nodes; ++n)
    t += QString::asprintf(" -1%10d%12.5E%12.5E%12.5E\n", n, 1.0 * n, 0.0, 0.0).toLatin1();
  return t + " -3\n";
}
// Rows may name any node and hold any number of values, while the header lines stay the same. With
// `end` false the closing -3 is left out, as in a file cut off while being written.
QByteArray frdBlock(const char* name, const std::vector<std::pair<int, std::vector<double>>>& rows,
                    bool end = true) {
  QByteArray t = "  100CL  101 0.00000E+00\n -4  " + QByteArray(name).leftJustified(8) +
                 "    4    1\n"
                 " -5  D1          1    2    1    0\n";
  for (const auto& [node, values] : rows) {
    t += QString::asprintf(" -1%10d", node).toLatin1();
    for (double v : values) t += QString::asprintf("%12.5E", v).toLatin1();
    t += '\n';
  }
  return end ? t + " -3\n" : t;
}

// The row under the participation factors also begins with mode number 1, so reading on past the
// eigenvalue table would pick up a wrong frequency. The wanted value is the fourth column, in
// cycles per time.
const QByteArray kDat =
    "\n     E I G E N V A L U E   O U T P U T\n\n MODE NO    EIGENVALUE                       FREQUENCY   \n"
    "                                     REAL PART            IMAGINARY PART\n"
    "                           (RAD/TIME)      (CYCLES/TIME     (RAD/TIME)\n\n"
    "      1   0.1023103E+09   0.1011485E+05   0.1609829E+04   0.0000000E+00\n"
    "      2   0.8418097E+09   0.2901396E+05   0.4617715E+04   0.0000000E+00\n\n"
    "     P A R T I C I P A T I O N   F A C T O R S\n\n"
    "      1   0.4282737E-04   0.4926928E-06   0.7708392E-02   0.1542207E+00  -0.3485402E+00  "
    "-0.8333750E-03\n";

struct ReadCase {
  const char* name;
  std::int32_t type;
  // A null array means that no file is written, which differs from an empty one.
  QByteArray frd;
  QByteArray dat;  // not written when empty
  bool ok;
  const char* message;
};

// Writes the case's files into a fresh directory and reads them back. The mesh only needs its node
// count, which sets the length of the result fields; both paths are passed even if a file does not
// exist.
Result readCase(const ReadCase& c, int nodes) {
  test::TempDir dir;
  Result r;
  r.type = c.type;
  r.mesh.nodes.resize(nodes);
  if (!c.frd.isNull()) dir.write("job.frd", c.frd);
  if (!c.dat.isEmpty()) dir.write("job.dat", c.dat);
  r.ok = readCalculixResults(dir.file("job.frd"), dir.file("job.dat"), r);
  return r;
}

TEST(SimCalculixResults, Fields) {
  // Uniaxial 100 MPa at node 1, pure shear 100 at node 2; node 3 listed by
  // no block; the node numbers 0 and 4 are not nodes of the mesh.
  const QByteArray statics =
      frdHead(3) + frdBlock("DISP", {{1, {9, 9, 9}}}) +
      frdBlock("DISP", {{0, {7, 7, 7}}, {1, {0.5, -1, 2}}, {2, {1, 2, 3}}, {4, {7, 7, 7}}}) +
      frdBlock("STRESS", {{1, {100, 0, 0, 0, 0, 0}}, {2, {0, 0, 0, 100, 0, 0}}}) +
      frdBlock("PE", {{1, {5}}}) + "9999\n";
  // The second DISP block replaces the first one with its 9s, since a static study keeps the last
  // displacements. Pure shear of 100 gives a von Mises stress of √3 · 100 = 173.205, and the PE
  // block is passed over.
  Result r = readCase({"static", Study::Static, statics, {}, true, ""}, 3);
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  ASSERT_EQ(r.displacement.size(), 3u);
  EXPECT_EQ(r.displacement[0].x, 0.5);
  EXPECT_EQ(r.displacement[0].y, -1);
  EXPECT_EQ(r.displacement[1].z, 3);
  EXPECT_EQ(r.displacement[2].x, 0);
  ASSERT_EQ(r.vonMises.size(), 3u);
  EXPECT_NEAR(r.vonMises[0], 100, 1e-9);
  EXPECT_NEAR(r.vonMises[1], 173.205, 1e-3);
  EXPECT_EQ(r.vonMises[2], 0);
  EXPECT_TRUE(r.temperature.empty() && r.heatFlux.empty() && r.frequencies.empty() && r.modeShapes.empty());

  r = readCase(
      {"thermal",
       Study::Thermal,
       frdHead(2) + frdBlock("NDTEMP", {{1, {80}}, {2, {20.5}}}) + frdBlock("FLUX", {{2, {0.5, 0, -0.25}}}),
       {},
       true,
       ""},
      2);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.temperature, (std::vector<double>{80, 20.5}));
  // Heat flux comes back in W/m²: 0.5 mW/mm² times 1000 is 500, the reverse of the factor used in
  // the deck.
  EXPECT_EQ(r.heatFlux[1].x, 500);
  EXPECT_EQ(r.heatFlux[1].z, -250);
  EXPECT_TRUE(r.displacement.empty() && r.vonMises.empty());

  // Six mode shapes in file order; the table ends at its first empty line.
  QByteArray modes = frdHead(2);
  // In a modal study each DISP block is a mode of its own. Shape k moves node 2 by k, so index 4
  // must hold 5.
  for (int k = 1; k <= 6; ++k) modes += frdBlock("DISP", {{2, {double(k), 0, 0}}});
  r = readCase({"modal", Study::Modal, modes, kDat, true, ""}, 2);
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  ASSERT_EQ(r.modeShapes.size(), 6u);
  EXPECT_EQ(r.modeShapes[4][1].x, 5);
  // Frequencies come from the .dat table and shapes from the .frd blocks; the two counts, here two
  // and six, need not agree.
  EXPECT_EQ(r.frequencies, (std::vector<double>{1609.829, 4617.715}));
  EXPECT_TRUE(r.displacement.empty());

  // Value 1 is cut out by its columns although no blank precedes it. An index behind the end of
  // the line and text that is no number both give 0.
  EXPECT_EQ(frdValue(" -1         1 1.00000E+00-2.50000E+00", 1), -2.5);
  EXPECT_EQ(frdValue(" -1         1 1.00000E+00-2.50000E+00", 2), 0);
  EXPECT_EQ(frdValue(" -1         1   kein Wert", 0), 0);
}

TEST(SimCalculixResults, Failures) {
  const QByteArray cut = frdHead(2) + frdBlock("DISP", {{1, {1, 2, 3}}}, false);
  const QByteArray longLine = frdHead(2) + frdBlock("DISP", {{1, {1, 2, 3}}}) + QByteArray(5000, ' ') + "\n";
  const QByteArray modes = frdHead(2) + frdBlock("DISP", {{2, {1, 0, 0}}});
  const QByteArray garbled =
      "\n     E I G E N V A L U E   O U T P U T\n\n      1   0.1023103E+09   0.1011485E+05   #########\n\n";
  // Which block is cut decides the outcome: an unfinished DISP block fails the read, an unfinished
  // PE block does not, because its values are not used. A flux without temperatures counts as no
  // values at all.
  const ReadCase cases[] = {
      {"missing", Study::Static, QByteArray(), {}, false, "Ergebnisdatei fehlt"},
      {"no blocks", Study::Static, frdHead(2) + "9999\n", {}, false, "Die Ergebnisdatei enthält keine Werte"},
      {"flux alone",
       Study::Thermal,
       frdHead(2) + frdBlock("FLUX", {{1, {1, 1, 1}}}),
       {},
       false,
       "Die Ergebnisdatei enthält keine Werte"},
      {"cut in DISP", Study::Static, cut, {}, false, "Die Ergebnisdatei ist unvollständig"},
      {"line too long", Study::Static, longLine, {}, false, "Die Ergebnisdatei ist unvollständig"},
      {"cut in an unused block",
       Study::Static,
       frdHead(2) + frdBlock("DISP", {{1, {1, 2, 3}}}) + frdBlock("PE", {{1, {1}}}, false),
       {},
       true,
       ""},
      {"modal without dat",
       Study::Modal,
       modes,
       {},
       false,
       "Die Ergebnisdatei enthält keine Eigenfrequenzen"},
      {"modal garbled dat", Study::Modal, modes, garbled, false,
       "Die Ergebnisdatei enthält keine Eigenfrequenzen"},
      {"modal dat too long", Study::Modal, modes, kDat.left(60) + QByteArray(5000, '1') + "\n", false,
       "Die Ergebnisdatei ist unvollständig"},
  };
  for (const ReadCase& c : cases) {
    const Result r = readCase(c, 2);
    EXPECT_EQ(r.ok, c.ok) << c.name;
    EXPECT_EQ(r.message.toStdString(), c.message) << c.name;
  }
}

}  // namespace
}  // namespace tvk::sim
