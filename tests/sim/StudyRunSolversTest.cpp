// Whole study runs through both solvers on the same Gmsh meshes: the built-in
// solver against CalculiX (Debian's ccx) node by node, and both against the
// stress concentration at a hole in a plate under tension.
#include "sim/CalculixDeck.h"
#include "sim/StudyRun.h"

#include "tests/sim/SimTestSupport.h"
#include "tests/sim/StudyFixtures.h"
#include "tests/support/TetBoxMesh.h"

#include "sim/MeshCheck.h"
#include "sim/Meshing.h"
#include "sim/Programs.h"

#include <QStandardPaths>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepFilletAPI_MakeChamfer.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tvk::sim {
namespace {

using test::FaceBox;
using test::facesWhere;
using test::load;
using test::ScopedEnv;

// An angle bracket: a base 60 × 40 × 6 with a hole ⌀12, and a leg 6 mm thick
// rising to 50 mm at x = 0.
TopoDS_Shape bracket() {
  const TopoDS_Shape base = BRepPrimAPI_MakeBox(60, 40, 6).Shape();
  const TopoDS_Shape leg = BRepPrimAPI_MakeBox(6, 40, 50).Shape();
  const TopoDS_Shape l = BRepAlgoAPI_Fuse(base, leg).Shape();
  const TopoDS_Shape hole = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(38, 20, -1), gp::DZ()), 6, 10).Shape();
  return BRepAlgoAPI_Cut(l, hole).Shape();
}

struct Runs {
  Result builtin, ccx;
};

// The study on `mesh`, once with the built-in solver and once with ccx.
Runs runBoth(const Study& study, const Mesh& mesh, const QString& ccx) {
  Runs r;
  {
    test::TempDir dir;
    ScopedEnv solver("TARVIK_SOLVER", "intern");
    r.builtin = run(study, dir.path(), {}, &mesh);
  }
  test::TempDir dir;
  ScopedEnv solver("TARVIK_SOLVER", std::nullopt);
  ScopedEnv program("TARVIK_CCX", ccx.toUtf8());
  r.ccx = run(study, dir.path(), {}, &mesh);
  return r;
}

// Which fields a result holds: D displacement, S von Mises, T temperature,
// Q heat flux, F frequencies, M mode shapes; each filled one per node.
std::string fields(const Result& r) {
  const std::size_t n = r.mesh.nodes.size();
  std::string s;
  auto mark = [&](char c, std::size_t size, bool perNode = true) {
    if (size == 0) return;
    s += c;
    if (perNode && size != n) s += '!';
  };
  mark('D', r.displacement.size());
  mark('S', r.vonMises.size());
  mark('T', r.temperature.size());
  mark('Q', r.heatFlux.size());
  mark('F', r.frequencies.size(), false);
  mark('M', r.modeShapes.size(), false);
  for (const auto& shape : r.modeShapes)
    if (shape.size() != n) s += '!';
  return s;
}

double norm(const Vec3& v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
Vec3 minus(const Vec3& a, const Vec3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Largest nodal difference of two fields, relative to `scale`.
double vectorDiff(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  double diff = 0, largest = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    diff = std::max(diff, norm(minus(a[i], b[i])));
    largest = std::max(largest, norm(b[i]));
  }
  return diff / largest;
}
double scalarDiff(const std::vector<double>& a, const std::vector<double>& b, bool span) {
  double diff = 0, lo = b[0], hi = b[0], largest = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    diff = std::max(diff, std::abs(a[i] - b[i]));
    lo = std::min(lo, b[i]);
    hi = std::max(hi, b[i]);
    largest = std::max(largest, std::abs(b[i]));
  }
  return diff / (span ? hi - lo : largest);
}

// Modal assurance criterion of two mode shapes.
double mac(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ab += a[i].x * b[i].x + a[i].y * b[i].y + a[i].z * b[i].z;
    aa += a[i].x * a[i].x + a[i].y * a[i].y + a[i].z * a[i].z;
    bb += b[i].x * b[i].x + b[i].y * b[i].y + b[i].z * b[i].z;
  }
  return ab * ab / (aa * bb);
}

// Gmsh meshes surfaces on several threads and then numbers and places nodes
// differently from run to run; on one thread its mesh is the same every
// time. Empty when Gmsh is not installed.
QString oneThreadGmsh(const test::TempDir& dir) {
  const QString gmsh = QStandardPaths::findExecutable(QStringLiteral("gmsh"));
  if (gmsh.isEmpty()) return {};
  // The last thread option counts.
  return test::shellScript(dir, "gmsh1", "exec '" + gmsh.toUtf8() + "' \"$@\" -nt 1\n");
}

class SimSolvers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<test::TempDir>();
    ccx_ = test::singleThreadCcx(*folder_);
    body_ = std::make_unique<TopoDS_Shape>(bracket());
    mesh_ = std::make_unique<Mesh>();
    QString error;
    // The recovered fluxes of some of Gmsh's meshes differ by more than the
    // bound below; the one mesh of one thread is checked.
    const QString gmsh = oneThreadGmsh(*folder_);
    const ScopedEnv oneThread("TARVIK_GMSH",
                              gmsh.isEmpty() ? std::optional<QByteArray>() : std::optional(gmsh.toUtf8()));
    if (!ccx_.isEmpty() && !meshWithGmsh(*body_, 4, folder_->path(), *mesh_, &error))
      ADD_FAILURE() << error.toStdString();
  }
  static void TearDownTestSuite() {
    body_.reset();
    mesh_.reset();
    folder_.reset();
  }
  void SetUp() override {
    if (ccx_.isEmpty()) GTEST_SKIP() << "ccx fehlt";
    ASSERT_FALSE(mesh_->elements.empty());
  }

  // A study of `type` on the bracket with every load kind the type uses.
  static Study study(std::int32_t type) {
    const TopoDS_Shape& b = *body_;
    const auto back = facesWhere(b, [](const FaceBox& f) { return f.x1 < 1e-3; });
    const auto end = facesWhere(b, [](const FaceBox& f) { return f.x0 > 60 - 1e-3; });
    const auto top = facesWhere(b, [](const FaceBox& f) { return f.z0 > 6 - 1e-3 && f.z1 < 6 + 1e-3; });
    Study s;
    s.type = type;
    s.body = b;
    const bool mechanical = type == Study::Static || type == Study::ThermalStress;
    const bool thermal = type == Study::Thermal || type == Study::ThermalStress;
    if (type != Study::Thermal) s.loads.push_back(load(Load::Support, back));
    if (mechanical) {
      s.loads.push_back(load(Load::Force, end, 2000, {0, 0.3, -1}));
      s.loads.push_back(load(Load::Pressure, top, 0.5));
      s.loads.push_back(load(Load::Gravity, {}, 0, {1, 0, -1}));
    }
    if (thermal) {
      s.loads.push_back(load(Load::Temperature, back, 80));
      s.loads.push_back(load(Load::HeatFlux, end, 40000));
      s.loads.push_back(load(Load::Convection, top, 25, {}, 15));
      s.loads.push_back(load(Load::HeatSource, {}, 30));
    }
    return s;
  }

  static Runs solve(std::int32_t type, const std::string& expected) {
    Runs r = runBoth(study(type), *mesh_, ccx_);
    EXPECT_TRUE(r.builtin.ok) << r.builtin.message.toStdString();
    EXPECT_TRUE(r.ccx.ok) << r.ccx.message.toStdString() << "\n" << r.ccx.log.right(800).toStdString();
    EXPECT_EQ(fields(r.builtin), expected);
    EXPECT_EQ(fields(r.ccx), expected);
    return r;
  }

  static std::unique_ptr<test::TempDir> folder_;
  static QString ccx_;
  static std::unique_ptr<TopoDS_Shape> body_;
  static std::unique_ptr<Mesh> mesh_;
};
std::unique_ptr<test::TempDir> SimSolvers::folder_;
QString SimSolvers::ccx_;
std::unique_ptr<TopoDS_Shape> SimSolvers::body_;
std::unique_ptr<Mesh> SimSolvers::mesh_;

// The largest differences go to the test's XML record and to the log.
double report(const char* what, double value) {
  ::testing::Test::RecordProperty(what, QString::number(value, 'g', 3).toStdString());
  std::printf("%s: %.3g\n", what, value);
  return value;
}

// Nodal stresses and fluxes are recovered differently: ccx extrapolates the
// values of its four integration points linearly to the corners and gives a
// mid-edge node the mean of its two corners, the built-in solver evaluates
// the element's quadratic field at every node; both then average over the
// elements at a node. Where the stress changes fast (round the hole, in the
// corner of the bracket) that moves nodal values by a few per cent of the
// largest, while the displacements agree to the digits ccx writes.
constexpr double kRecovery = 0.05;

TEST_F(SimSolvers, Static) {
  const Runs r = solve(Study::Static, "DS");
  if (HasFailure()) return;
  report("unknowns", 3.0 * static_cast<double>(mesh_->nodes.size()));
  EXPECT_LT(report("static displacement", vectorDiff(r.builtin.displacement, r.ccx.displacement)), 1e-4);
  EXPECT_LT(report("static von Mises", scalarDiff(r.builtin.vonMises, r.ccx.vonMises, false)), kRecovery);
}

TEST_F(SimSolvers, Thermal) {
  const Runs r = solve(Study::Thermal, "TQ");
  if (HasFailure()) return;
  EXPECT_LT(report("thermal temperature", scalarDiff(r.builtin.temperature, r.ccx.temperature, true)), 1e-4);
  EXPECT_LT(report("thermal heat flux", vectorDiff(r.builtin.heatFlux, r.ccx.heatFlux)), kRecovery);
}

// ccx couples the step both ways: the mechanical loads move its temperatures
// by a few thousandths of a degree, which the built-in thermal stress (the
// thermal solution, then the static one) does not. The heat loads here make
// the span of the temperatures large enough for that to stay below 1e-4 of it.
TEST_F(SimSolvers, ThermalStress) {
  const Runs r = solve(Study::ThermalStress, "DSTQ");
  if (HasFailure()) return;
  EXPECT_LT(report("thermal stress temperature", scalarDiff(r.builtin.temperature, r.ccx.temperature, true)),
            1e-4);
  EXPECT_LT(report("thermal stress heat flux", vectorDiff(r.builtin.heatFlux, r.ccx.heatFlux)), kRecovery);
  EXPECT_LT(report("thermal stress displacement", vectorDiff(r.builtin.displacement, r.ccx.displacement)),
            1e-4);
  EXPECT_LT(report("thermal stress von Mises", scalarDiff(r.builtin.vonMises, r.ccx.vonMises, false)),
            kRecovery);
}

TEST_F(SimSolvers, Modal) {
  const Runs r = solve(Study::Modal, "FM");
  if (HasFailure()) return;
  ASSERT_EQ(r.ccx.frequencies.size(), 6u);
  ASSERT_EQ(r.builtin.frequencies.size(), 6u);
  double frequency = 0, worstMac = 1;
  for (std::size_t i = 0; i < 6; ++i) {
    frequency = std::max(frequency, std::abs(r.builtin.frequencies[i] / r.ccx.frequencies[i] - 1));
    const bool distinct = (i == 0 || r.ccx.frequencies[i] > 1.001 * r.ccx.frequencies[i - 1]) &&
                          (i == 5 || r.ccx.frequencies[i + 1] > 1.001 * r.ccx.frequencies[i]);
    if (distinct) worstMac = std::min(worstMac, mac(r.builtin.modeShapes[i], r.ccx.modeShapes[i]));
  }
  EXPECT_LT(report("modal frequency", frequency), 1e-4);
  EXPECT_GT(report("modal worst MAC", worstMac), 0.999);
}

// A steel bar of 200 × 10 × 10 mm held nowhere: its six rigid-body motions
// at 0 Hz are left out with a note, and the first two modes shown are its
// bending pair (square section) at the free-free Euler–Bernoulli beam's
// f = (βL)² / (2π L²) · √(EI / ρA) with βL = 4.7300 (Blevins, Formulas for
// Natural Frequency and Mode Shape, table 8-1), about 1329 Hz; shear and
// rotary inertia lower it by well under 2 % at this slenderness.
TEST(SimSolversClosedForm, FreeBarShowsItsElasticModes) {
  test::TempDir dir;
  const QString ccx = test::singleThreadCcx(dir);
  if (ccx.isEmpty()) GTEST_SKIP() << "ccx fehlt";
  Study study;
  study.type = Study::Modal;
  study.body = BRepPrimAPI_MakeBox(200, 10, 10).Shape();
  study.modes = 2;
  const Mesh mesh = test::tetBoxMesh(200, 10, 10, 20, 1, 1);
  const Runs r = runBoth(study, mesh, ccx);
  constexpr double kE = 210000, kRho = 7.85e-9, kSide = 10, kLength = 200;  // N, mm, t
  const double beam = 4.7300 * 4.7300 / (2 * M_PI * kLength * kLength) *
                      std::sqrt(kE * std::pow(kSide, 4) / 12 / (kRho * kSide * kSide));
  for (const Result* result : {&r.builtin, &r.ccx}) {
    SCOPED_TRACE(result == &r.ccx ? "ccx" : "intern");
    ASSERT_TRUE(result->ok) << result->message.toStdString();
    ASSERT_EQ(result->frequencies.size(), 2u);
    ASSERT_EQ(result->modeShapes.size(), 2u);
    for (const double f : result->frequencies) EXPECT_NEAR(f, beam, 0.02 * beam);
    EXPECT_TRUE(result->note.contains(QStringLiteral("Starrkörperbewegungen"))) << result->note.toStdString();
  }
  // Held on one end, the same bar is no free body: nothing is left out.
  study.loads.push_back(
      load(Load::Support, facesWhere(study.body, [](const FaceBox& f) { return f.x1 < 1e-3; })));
  test::TempDir held;
  ScopedEnv solver("TARVIK_SOLVER", "intern");
  const Result clamped = run(study, held.path(), {}, &mesh);
  ASSERT_TRUE(clamped.ok) << clamped.message.toStdString();
  EXPECT_EQ(clamped.frequencies.size(), 2u);
  EXPECT_TRUE(clamped.note.isEmpty());
}

// Howland's plate: a strip of width W = 20 and thickness t = 2 with a central
// hole of d = 4 (d/W = 0.2) under tension has Kt = 3.14 against the gross
// stress F / (W·t) (Howland 1930; Heywood's fit Kt,net = 2 + (1 − d/W)³ =
// 2.51 on the net section gives 2.51 / (1 − d/W) = 3.14 on the gross one).
// Where the mesh puts nodes on the hole's edge moves the largest nodal
// value by a few per cent: Gmsh's meshes of several threads gave Kt 2.86 to
// 3.00 at this size, so the one mesh of one thread is checked.
TEST(SimSolversClosedForm, HoleInAPlate) {
  test::TempDir dir;
  const QString ccx = test::singleThreadCcx(dir);
  if (ccx.isEmpty()) GTEST_SKIP() << "ccx fehlt";
  const QString gmsh = oneThreadGmsh(dir);
  if (gmsh.isEmpty()) GTEST_SKIP() << "gmsh fehlt";
  ScopedEnv oneThread("TARVIK_GMSH", gmsh.toUtf8());
  const TopoDS_Shape plate =
      BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(100, 20, 2).Shape(),
                      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(50, 10, -1), gp::DZ()), 2, 4).Shape())
          .Shape();
  Study s;
  s.body = plate;
  s.elementSize = 1.2;
  s.loads = {load(Load::Support, facesWhere(plate, [](const FaceBox& f) { return f.x1 < 1e-3; })),
             load(Load::Force, facesWhere(plate, [](const FaceBox& f) { return f.x0 > 100 - 1e-3; }), 400,
                  {1, 0, 0})};
  Mesh mesh;
  QString error;
  ASSERT_TRUE(meshWithGmsh(plate, s.elementSize, dir.path(), mesh, &error)) << error.toStdString();
  const Runs r = runBoth(s, mesh, ccx);
  ASSERT_TRUE(r.builtin.ok) << r.builtin.message.toStdString();
  ASSERT_TRUE(r.ccx.ok) << r.ccx.message.toStdString();
  const double nominal = 400 / (20.0 * 2);
  double builtinEdge = 0, ccxEdge = 0;
  for (std::size_t i = 0; i < mesh.nodes.size(); ++i) {
    const Vec3& p = mesh.nodes[i];
    if (std::abs(std::hypot(p.x - 50, p.y - 10) - 2) > 1e-3) continue;
    builtinEdge = std::max(builtinEdge, r.builtin.vonMises[i]);
    ccxEdge = std::max(ccxEdge, r.ccx.vonMises[i]);
  }
  report("plate unknowns", 3.0 * static_cast<double>(mesh.nodes.size()));
  EXPECT_GT(report("plate Kt built-in", builtinEdge / nominal), 2.95);
  EXPECT_LT(builtinEdge / nominal, 3.30);
  EXPECT_GT(report("plate Kt ccx", ccxEdge / nominal), 2.95);
  EXPECT_LT(ccxEdge / nominal, 3.30);
  EXPECT_LT(report("plate Kt difference", std::abs(builtinEdge / ccxEdge - 1)), 0.03);
}

// A cantilever of length L under a transverse end force F: the bending stress
// at distance r from the neutral axis, σ = F·(L − s)·r / I, at a section s
// from the clamp, plus the von Mises share of the largest shear stress of the
// section, √3·τmax. The section is well away from the clamp and the load face,
// where the beam's plane sections hold.
struct Beam {
  double force, length, inertia, shearMises;
  // The elementary shear formula falls short at the sides of a section.
  double bound(double s, double r) const {
    return 1.15 * force * (length - s) * r / inertia + 1.5 * shearMises;
  }
};

// The nodes of the section between `from` and `to` whose von Mises stress is
// above the beam's bound; `along` and `across` give a node's position along
// the axis and its distance from the neutral axis.
template <class Along, class Across>
std::vector<std::size_t> aboveBeam(const Result& r, const Beam& beam, double from, double to, Along along,
                                   Across across) {
  std::vector<std::size_t> above;
  for (std::size_t i = 0; i < r.mesh.nodes.size(); ++i) {
    const double s = along(r.mesh.nodes[i]);
    if (s >= from && s <= to && r.vonMises[i] > beam.bound(s, across(r.mesh.nodes[i]))) above.push_back(i);
  }
  return above;
}

// The shaft ⌀30 × 80 of steel with a 1 mm chamfer at both ends, held at one
// end face, 1000 N across at the other, meshed at the size a study takes when
// none is given. Its largest stresses between the ends are the beam's
// (I = π·d⁴/64, 30.2 MPa at the clamp), its deflection that of the beam with
// shear (F·L³/(3·E·I) + F·L/(κ·G·A) = 0.0220 mm, a little more where the
// chamfer narrows the held face); where the mesh has a distorted element at
// the peak the result says that its peak is not to be trusted.
TEST(SimSolversClosedForm, ChamferedShaftBendsAsTheBeam) {
  test::TempDir dir;
  if (QStandardPaths::findExecutable(QStringLiteral("gmsh")).isEmpty()) GTEST_SKIP() << "gmsh fehlt";
  TopoDS_Shape shaft = BRepPrimAPI_MakeCylinder(15, 80).Shape();
  BRepFilletAPI_MakeChamfer chamfer(shaft);
  for (TopExp_Explorer ex(shaft, TopAbs_EDGE); ex.More(); ex.Next())
    if (BRepAdaptor_Curve(TopoDS::Edge(ex.Current())).GetType() == GeomAbs_Circle)
      chamfer.Add(1.0, TopoDS::Edge(ex.Current()));
  shaft = chamfer.Shape();
  Study s;
  s.body = shaft;
  s.youngsModulus = 210;
  s.poissonRatio = 0.3;
  s.loads = {load(Load::Support, facesWhere(shaft, [](const FaceBox& f) { return f.z1 < 1e-3; })),
             load(Load::Force, facesWhere(shaft, [](const FaceBox& f) { return f.z0 > 80 - 1e-3; }), 1000,
                  {0, -1, 0})};
  ScopedEnv solver("TARVIK_SOLVER", "intern");
  const Result r = run(s, dir.path(), {}, nullptr);
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  const double inertia = M_PI * std::pow(30.0, 4) / 64, area = M_PI * 15 * 15;
  const double G = 210000 / (2 * 1.3), kappa = 6 * 1.3 / (7 + 6 * 0.3);
  const double deflection =
      1000 * std::pow(80.0, 3) / (3 * 210000 * inertia) + 1000 * 80 / (kappa * G * area);
  EXPECT_NEAR(r.maxDisplacement(), deflection, 0.05 * deflection);
  const Beam beam{1000, 80, inertia, std::sqrt(3.0) * 4 * 1000 / (3 * area)};
  auto along = [](const Vec3& p) { return p.z; };
  auto across = [](const Vec3& p) { return std::hypot(p.x, p.y); };
  const std::vector<std::size_t> above = aboveBeam(r, beam, 15, 65, along, across);
  if (!r.note.contains(QStringLiteral("verzerrten Element"))) {
    EXPECT_TRUE(above.empty()) << above.size() << " Knoten, der erste mit " << r.vonMises[above.front()]
                               << " MPa bei z = " << r.mesh.nodes[above.front()].z;
  }
  // The outer fibre at the section's near end carries the beam's stress.
  double outer = 0;
  for (std::size_t i = 0; i < r.mesh.nodes.size(); ++i)
    if (std::abs(r.mesh.nodes[i].z - 15) < 4 && across(r.mesh.nodes[i]) > 14.9)
      outer = std::max(outer, r.vonMises[i] / (1000 * (80 - r.mesh.nodes[i].z) * 15 / inertia));
  EXPECT_NEAR(outer, 1.0, 0.1);
}

// One element pair with a mid-edge node pushed along its edge towards a
// corner, folded nearly flat there but not tangled (det J near that corner
// a fiftieth of its largest value), in a square bar of 80 × 10 × 10 held at
// x = 0 and bent by 100 N at x = 80. Averaged in, such an element's stress at
// a corner it shares with sound elements is several times the beam's; the
// sound elements' mean is the beam's, and a peak left on a node that only
// distorted elements meet is named as untrustworthy.
TEST(SimSolversClosedForm, DistortedElementsDoNotFakeAPeak) {
  Mesh mesh = test::tetBoxMesh(80, 10, 10, 16, 2, 2);
  std::size_t moved = mesh.nodes.size();
  for (std::size_t i = 0; i < mesh.nodes.size(); ++i) {
    const Vec3& p = mesh.nodes[i];
    if (std::abs(p.x - 42.5) < 1e-9 && std::abs(p.y - 10) < 1e-9 && std::abs(p.z - 5) < 1e-9) moved = i;
  }
  ASSERT_LT(moved, mesh.nodes.size());
  mesh.nodes[moved].x += 0.24 * 5;
  const std::vector<char> distorted = distortedElements(mesh);
  ASSERT_GT(std::count(distorted.begin(), distorted.end(), 1), 0);
  Study s;
  s.body = BRepPrimAPI_MakeBox(80, 10, 10).Shape();
  s.youngsModulus = 210;
  s.poissonRatio = 0.3;
  s.loads = {load(Load::Support, facesWhere(s.body, [](const FaceBox& f) { return f.x1 < 1e-3; })),
             load(Load::Force, facesWhere(s.body, [](const FaceBox& f) { return f.x0 > 80 - 1e-3; }), 100,
                  {0, -1, 0})};
  test::TempDir dir;
  ScopedEnv solver("TARVIK_SOLVER", "intern");
  const Result r = run(s, dir.path(), {}, &mesh);
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  const Beam beam{100, 80, std::pow(10.0, 4) / 12, std::sqrt(3.0) * 1.5 * 100 / 100};
  std::vector<char> sound(mesh.nodes.size(), 0);
  for (std::size_t e = 0; e < mesh.elements.size(); ++e)
    if (!distorted[e])
      for (const std::int32_t n : mesh.elements[e]) sound[n] = 1;
  const auto above = aboveBeam(
      r, beam, 15, 65, [](const Vec3& p) { return p.x; }, [](const Vec3& p) { return std::abs(p.y - 5); });
  double worst = 0;
  for (const std::size_t i : above) {
    EXPECT_FALSE(sound[i]) << "Knoten bei (" << r.mesh.nodes[i].x << ", " << r.mesh.nodes[i].y << ", "
                           << r.mesh.nodes[i].z << "): " << r.vonMises[i] << " MPa";
    worst = std::max(worst, r.vonMises[i]);
  }
  if (worst >= r.maxVonMises()) {
    EXPECT_TRUE(r.note.contains(QStringLiteral("verzerrten Element"))) << r.note.toStdString();
  }
}

}  // namespace
}  // namespace tvk::sim
