// The analyses of the built-in solver on structured meshes of boxes, checked
// against closed-form results of beam theory, heat conduction and bar
// vibration, and the driver's failure handling.
#include "sim/BuiltinSolver.h"
#include "sim/WorkerCall.h"

#include "tests/support/HangGuard.h"
#include "tests/support/TetBoxMesh.h"

#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include "sim/Tet10.h"

#include <GProp_GProps.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace tvk::sim {
namespace {

// The face of an axis-aligned box whose centre has `value` as coordinate `axis` (0 = x).
TopoDS_Shape boxFace(const TopoDS_Shape& box, int axis, double value) {
  for (TopExp_Explorer ex(box, TopAbs_FACE); ex.More(); ex.Next()) {
    GProp_GProps p;
    BRepGProp::SurfaceProperties(ex.Current(), p);
    if (std::abs(p.CentreOfMass().Coord(axis + 1) - value) < 1e-9) return ex.Current();
  }
  return {};
}

std::vector<TopoDS_Shape> allFaces(const TopoDS_Shape& box) {
  std::vector<TopoDS_Shape> faces;
  for (TopExp_Explorer ex(box, TopAbs_FACE); ex.More(); ex.Next()) faces.push_back(ex.Current());
  return faces;
}

Load load(std::int32_t kind, std::vector<TopoDS_Shape> faces, double value = 0, Vec3 dir = {0, 0, -1}) {
  Load l;
  l.kind = kind;
  l.faces = std::move(faces);
  l.value = value;
  l.dir = dir;
  return l;
}

// A box study: the body and its structured mesh in the result.
struct BoxCase {
  Study study;
  Result result;
  BoxCase(double lx, double ly, double lz, int nx, int ny, int nz, std::int32_t type) {
    study.type = type;
    study.body = BRepPrimAPI_MakeBox(lx, ly, lz).Shape();
    result.mesh = test::tetBoxMesh(lx, ly, lz, nx, ny, nz);
  }
  TopoDS_Shape face(int axis, double value) const { return boxFace(study.body, axis, value); }
  bool solve(const ProgressFunction& progress = {}, const AnalysisContext& context = {}) {
    return solveBuiltin(study, result, progress, context);
  }
  // Indices of the nodes that satisfy the test.
  template <class Pred>
  std::vector<int> nodesWhere(Pred pred) const {
    std::vector<int> out;
    for (std::size_t i = 0; i < result.mesh.nodes.size(); ++i)
      if (pred(result.mesh.nodes[i])) out.push_back(static_cast<int>(i));
    return out;
  }
};

bool near(double a, double b) {
  return std::abs(a - b) < 1e-9;
}

// Steel bar 200 × 20 × 10 along X, held on x = 0.
constexpr double kL = 200, kB = 20, kH = 10, kE = 210000, kRho = 7.85e-9;

struct BarMesh {
  int nx, ny, nz;
};
const BarMesh kBarMeshes[] = {{20, 2, 1}, {40, 4, 2}};  // about 1.8 k and 11 k unknowns

BoxCase heldBar(const BarMesh& m, std::int32_t type) {
  BoxCase c(kL, kB, kH, m.nx, m.ny, m.nz, type);
  c.study.loads.push_back(load(Load::Support, {c.face(0, 0)}));
  return c;
}

TEST(SimStatic, CantileverAgainstBeamTheory) {
  for (const BarMesh& m : kBarMeshes) {
    SCOPED_TRACE(3 * (2 * m.nx + 1) * (2 * m.ny + 1) * (2 * m.nz + 1));
    BoxCase bend = heldBar(m, Study::Static);
    bend.study.loads.push_back(load(Load::Force, {bend.face(0, kL)}, 200, {0, 0, -1}));
    ASSERT_TRUE(bend.solve()) << bend.result.message.toStdString();
    EXPECT_TRUE(bend.result.message.isEmpty());
    // Euler–Bernoulli cantilever (Gross, Hauger, Schröder, Wall: Technische Mechanik 2,
    // Biegelinie): w = F·L³ / (3·E·I), σ = M·c / I with M = F·(L − x).
    const double I = kB * kH * kH * kH / 12;
    const double w = 200 * kL * kL * kL / (3 * kE * I);
    double tip = 0;
    const auto end = bend.nodesWhere([](const Vec3& p) { return near(p.x, kL); });
    for (int i : end) tip += bend.result.displacement[i].z;
    EXPECT_NEAR(-tip / end.size(), w, 0.02 * w);
    const double sigma = 200 * (kL - 100) * (kH / 2) / I;  // 60 MPa
    const auto top = bend.nodesWhere([](const Vec3& p) { return near(p.x, 100) && near(p.z, kH); });
    ASSERT_FALSE(top.empty());
    for (int i : top) EXPECT_NEAR(bend.result.vonMises[i], sigma, 0.03 * sigma) << i;

    BoxCase pull = heldBar(m, Study::Static);
    pull.study.loads.push_back(load(Load::Force, {pull.face(0, kL)}, 10000, {1, 0, 0}));
    ASSERT_TRUE(pull.solve()) << pull.result.message.toStdString();
    // Bar in tension (Hooke): σ = F / A, Δl = F·L / (E·A).
    const double A = kB * kH;
    const auto middle = pull.nodesWhere([](const Vec3& p) { return near(p.x, 100); });
    for (int i : middle) EXPECT_NEAR(pull.result.vonMises[i], 10000 / A, 0.005 * 10000 / A) << i;
    double stretch = 0;
    for (int i : end) stretch += pull.result.displacement[i].x;
    const double dl = 10000 * kL / (kE * A);
    EXPECT_NEAR(stretch / end.size(), dl, 0.01 * dl);
  }
}

// Which component dominates a mode shape: 0 = x, 1 = y, 2 = z.
int dominant(const std::vector<Vec3>& shape) {
  double s[3] = {0, 0, 0};
  for (const Vec3& v : shape) {
    s[0] += v.x * v.x;
    s[1] += v.y * v.y;
    s[2] += v.z * v.z;
  }
  return static_cast<int>(std::max_element(s, s + 3) - s);
}

TEST(SimModal, CantileverAgainstBarAndBeamVibration) {
  for (const BarMesh& m : kBarMeshes) {
    BoxCase c = heldBar(m, Study::Modal);
    c.study.modes = 8;
    ASSERT_TRUE(c.solve()) << c.result.message.toStdString();
    const auto& f = c.result.frequencies;
    ASSERT_EQ(f.size(), 8u);
    ASSERT_EQ(c.result.modeShapes.size(), f.size());
    EXPECT_TRUE(std::is_sorted(f.begin(), f.end()));
    // First of each kind: Euler–Bernoulli cantilever f = (1.8751² / (2π·L²))·√(E·I / (ρ·A))
    // (Blevins, Formulas for Natural Frequency and Mode Shape, table 8-1), and the
    // quarter-wave axial mode of a clamped-free bar f = √(E/ρ) / (4·L).
    double first[3] = {0, 0, 0};
    for (std::size_t i = 0; i < f.size(); ++i) {
      const int d = dominant(c.result.modeShapes[i]);
      if (first[d] == 0) first[d] = f[i];
    }
    auto bending = [](double h, double b) {
      return 1.875104 * 1.875104 / (2 * M_PI * kL * kL) * std::sqrt(kE * b * h * h * h / 12 / (kRho * b * h));
    };
    EXPECT_NEAR(first[2], bending(kH, kB), 0.02 * bending(kH, kB));  // 208.9 Hz
    EXPECT_NEAR(first[1], bending(kB, kH), 0.02 * bending(kB, kH));  // 417.8 Hz
    const double axial = std::sqrt(kE / kRho) / (4 * kL);            // 6465 Hz
    EXPECT_NEAR(first[0], axial, 0.01 * axial);

    // Every shape is zero at the held nodes.
    for (int i : c.nodesWhere([](const Vec3& p) { return p.x == 0; }))
      for (const auto& shape : c.result.modeShapes) {
        EXPECT_EQ(shape[i].x, 0);
        EXPECT_EQ(shape[i].y, 0);
        EXPECT_EQ(shape[i].z, 0);
      }
  }
}

TEST(SimStatic, NodalForcesAndSelfWeightAddUp) {
  BoxCase c(30, 20, 10, 3, 2, 2, Study::Static);
  const Eigen::Index n = 3 * static_cast<Eigen::Index>(c.result.mesh.nodes.size());
  auto total = [&](const Eigen::VectorXd& f) {
    Vec3 s;
    for (Eigen::Index i = 0; i < n; i += 3) s = {s.x + f[i], s.y + f[i + 1], s.z + f[i + 2]};
    return s;
  };
  // A force spread over two faces: only mid-edge nodes carry it.
  c.study.loads = {load(Load::Force, {c.face(0, 30), c.face(2, 10)}, 1234.5, {3, 0, 4})};
  Eigen::VectorXd f = Eigen::VectorXd::Zero(n);
  addStaticLoads(c.study, c.result.mesh, f);
  Vec3 s = total(f);
  EXPECT_NEAR(s.x, 1234.5 * 0.6, 1e-12 * 1234.5);
  EXPECT_NEAR(s.y, 0, 1e-12 * 1234.5);
  EXPECT_NEAR(s.z, 1234.5 * 0.8, 1e-12 * 1234.5);
  for (const auto& el : c.result.mesh.elements)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(f.segment<3>(3 * el[k]).norm(), 0);

  // Self weight: 9810 · ρ · 1e-9 · V along the direction; `dir` (0, 0, 0) is −Z.
  for (const Vec3 dir : {Vec3{1, 2, 2}, Vec3{0, 0, 0}}) {
    c.study.loads = {load(Load::Gravity, {}, 0, dir)};
    f.setZero();
    addStaticLoads(c.study, c.result.mesh, f);
    s = total(f);
    const double weight = 9810 * 7.85e-9 * 30 * 20 * 10;
    const Vec3 u = c.study.loads[0].unitDir();
    EXPECT_NEAR(s.x, weight * u.x, 1e-12 * weight);
    EXPECT_NEAR(s.y, weight * u.y, 1e-12 * weight);
    EXPECT_NEAR(s.z, weight * u.z, 1e-12 * weight);
  }

  // A pressure presses into the face: on x = 30 it pushes along −X with p·A.
  c.study.loads = {load(Load::Pressure, {c.face(0, 30)}, 2.5)};
  f.setZero();
  addStaticLoads(c.study, c.result.mesh, f);
  s = total(f);
  EXPECT_NEAR(s.x, -2.5 * 20 * 10, 1e-12 * 500);
  EXPECT_NEAR(s.y, 0, 1e-12 * 500);
  EXPECT_NEAR(s.z, 0, 1e-12 * 500);

  // A uniform pressure on the whole surface is in equilibrium.
  c.study.loads = {load(Load::Pressure, allFaces(c.study.body), 2.5)};
  f.setZero();
  addStaticLoads(c.study, c.result.mesh, f);
  s = total(f);
  EXPECT_LT(std::abs(s.x) + std::abs(s.y) + std::abs(s.z), 1e-10);
  EXPECT_GT(f.norm(), 1);
}

TEST(SimThermal, ConductionAgainstClosedForm) {
  struct Row {
    const char* name;
    double lx, lambda;
    int nx;
    std::function<void(BoxCase&)> loads;
    std::function<double(const Vec3&)> expected;
    Vec3 flux;  // expected at every node, when `checkFlux`
    bool checkFlux;
  };
  const Row rows[] = {
      // Plane wall, steady conduction (Incropera, Fundamentals of Heat and Mass Transfer, 3.1):
      // linear T, q = λ·ΔT / L.
      {"plane wall",
       250,
       15,
       10,
       [](BoxCase& c) {
         c.study.loads = {load(Load::Temperature, {c.face(0, 0)}, 80),
                          load(Load::Temperature, {c.face(0, 250)}, 20)};
       },
       [](const Vec3& p) { return 80 - 0.24 * p.x; },
       {3600, 0, 0},
       true},
      // Plane wall with uniform heat generation (Incropera 3.5): T = Ts + q̇·x·(L − x) / (2·λ);
      // q̇ = 8 W / 80 cm³ = 1e5 W/m³ gives 10 K above the ends in the middle.
      {"heat source",
       200,
       50,
       4,
       [](BoxCase& c) {
         c.study.loads = {load(Load::Temperature, {c.face(0, 0), c.face(0, 200)}, 20),
                          load(Load::HeatSource, {}, 8)};
       },
       [](const Vec3& p) { return 20 + 1e5 * (p.x / 1000) * (0.2 - p.x / 1000) / (2 * 50); },
       {},
       false},
      // The same wall heated through x = 0 by a flux into the body: T = T_L + q·(L − x) / λ.
      {"heat flux in",
       250,
       15,
       10,
       [](BoxCase& c) {
         c.study.loads = {load(Load::HeatFlux, {c.face(0, 0)}, 3600),
                          load(Load::Temperature, {c.face(0, 250)}, 20)};
       },
       [](const Vec3& p) { return 20 + 0.24 * (250 - p.x); },
       {3600, 0, 0},
       true},
      // Wall with a film at x = L (Incropera 3.1, thermal resistances in series):
      // q = ΔT / (L/λ + 1/h) = 60 / (0.25/15 + 1/60) = 1800 W/m², T = 80 − 0.12·x.
      {"film",
       250,
       15,
       10,
       [](BoxCase& c) {
         Load film = load(Load::Convection, {c.face(0, 250)}, 60);
         film.ambient = 20;
         c.study.loads = {load(Load::Temperature, {c.face(0, 0)}, 80), film};
       },
       [](const Vec3& p) { return 80 - 0.12 * p.x; },
       {1800, 0, 0},
       true},
      // Convection alone: the body takes the ambient temperature.
      {"convection",
       60,
       50,
       3,
       [](BoxCase& c) {
         Load l = load(Load::Convection, allFaces(c.study.body), 25);
         l.ambient = 35;
         c.study.loads = {l};
       },
       [](const Vec3&) { return 35.0; },
       {0, 0, 0},
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BoxCase c(row.lx, 20, 20, row.nx, 1, 1, Study::Thermal);
    c.study.conductivity = row.lambda;
    row.loads(c);
    ASSERT_TRUE(c.solve()) << c.result.message.toStdString();
    ASSERT_EQ(c.result.temperature.size(), c.result.mesh.nodes.size());
    ASSERT_EQ(c.result.heatFlux.size(), c.result.mesh.nodes.size());
    for (std::size_t i = 0; i < c.result.mesh.nodes.size(); ++i) {
      const double T = row.expected(c.result.mesh.nodes[i]);
      EXPECT_NEAR(c.result.temperature[i], T, 1e-9 * std::abs(T)) << i;
      if (!row.checkFlux) continue;
      const Vec3 q = c.result.heatFlux[i];
      EXPECT_NEAR(q.x, row.flux.x, 1e-6 * 3600);
      EXPECT_NEAR(q.y, row.flux.y, 1e-6 * 3600);
      EXPECT_NEAR(q.z, row.flux.z, 1e-6 * 3600);
    }
    if (row.name == std::string("heat source")) {
      for (int i : c.nodesWhere([](const Vec3& p) { return near(p.x, 100); }))
        EXPECT_NEAR(c.result.temperature[i], 30, 30e-9);
    }
  }

  // A heat flux alone fixes no temperature.
  BoxCase c(60, 20, 20, 3, 1, 1, Study::Thermal);
  c.study.loads = {load(Load::HeatFlux, {c.face(0, 0)}, 500), load(Load::Force, {c.face(0, 60)}, 100)};
  EXPECT_FALSE(c.solve());
  EXPECT_EQ(c.result.message, "Für Wärme mindestens eine Temperatur oder Konvektion festlegen");
  EXPECT_TRUE(c.result.temperature.empty());
}

TEST(SimThermalStress, FreeExpansionOfAHeldBar) {
  BoxCase c = heldBar(kBarMeshes[0], Study::ThermalStress);
  c.study.loads.push_back(load(Load::Temperature, {c.face(0, 0), c.face(0, kL)}, 70));
  std::vector<QString> texts;
  ASSERT_TRUE(c.solve([&](const QString& t) { texts.push_back(t); })) << c.result.message.toStdString();
  for (double T : c.result.temperature) EXPECT_NEAR(T, 70, 1e-9 * 70);
  // Free thermal expansion: Δl = α·ΔT·L = 12e-6 · 50 · 200 = 0.12 mm; a fully held
  // bar would carry E·α·ΔT = 126 MPa.
  double stretch = 0;
  const auto end = c.nodesWhere([](const Vec3& p) { return near(p.x, kL); });
  for (int i : end) stretch += c.result.displacement[i].x;
  EXPECT_NEAR(stretch / end.size(), 0.12, 0.02 * 0.12);
  for (int i : c.nodesWhere([](const Vec3& p) { return near(p.x, 150); })) EXPECT_LT(c.result.vonMises[i], 2);

  const QString n = QString::number(c.result.mesh.nodes.size());
  const std::vector<QString> expected = {
      "Gleichungssystem lösen (" + n + " Unbekannte) …", "Wärmedehnung und Spannungen …",
      "Gleichungssystem lösen (" + QString::number(3 * n.toInt()) + " Unbekannte) …"};
  EXPECT_EQ(texts, expected);

  // Without a progress function both stages still run; facet lists the run
  // found once give the same result.
  BoxCase quiet = heldBar(kBarMeshes[0], Study::ThermalStress);
  quiet.study.loads.push_back(load(Load::Temperature, {quiet.face(0, 0), quiet.face(0, kL)}, 70));
  std::vector<std::vector<int>> lists;
  for (const Load& l : quiet.study.loads) lists.push_back(mapFacesToMesh(quiet.result.mesh, l.faces));
  AnalysisContext context;
  context.facetsOfLoads = &lists;
  ASSERT_TRUE(quiet.solve({}, context));
  ASSERT_EQ(quiet.result.displacement.size(), quiet.result.mesh.nodes.size());
  for (std::size_t i = 0; i < quiet.result.mesh.nodes.size(); ++i)
    EXPECT_EQ(quiet.result.displacement[i].x, c.result.displacement[i].x);
}

// φᵀ·M·φ with the consistent mass of the mesh.
double modalMass(const Mesh& mesh, double density, const std::vector<Vec3>& phi) {
  double N[10], dN[10][3], detJ = 0, sum = 0;
  for (const auto& el : mesh.elements)
    for (const QuadPoint& q : tetRule14()) {
      if (!tet10Derivatives(mesh.nodes, el, q, N, dN, detJ)) continue;
      Vec3 u;
      for (int i = 0; i < 10; ++i)
        u = {u.x + N[i] * phi[el[i]].x, u.y + N[i] * phi[el[i]].y, u.z + N[i] * phi[el[i]].z};
      sum += q.weight * detJ * density * 1e-9 * (u.x * u.x + u.y * u.y + u.z * u.z);
    }
  return sum;
}

TEST(SimModal, BasisLimitsMassAndDeterminism) {
  // A cube of one hexahedron held on every face: only the node in its middle is free.
  struct Row {
    int modes;
    double density;
    const char* message;  // empty: success with at most `frequencies` values
    std::size_t frequencies;
  };
  const Row rows[] = {{6, 7.85, "Zu wenige freie Freiheitsgrade für die Eigenfrequenzen", 0},
                      {3, 7.85, "", 3},
                      {-3, 7.85, "", 1},
                      {1, 0, "Eigenfrequenzen: Massenmatrix ist leer", 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.modes);
    BoxCase c(10, 10, 10, 1, 1, 1, Study::Modal);
    c.study.modes = row.modes;
    c.study.density = row.density;
    c.study.loads = {load(Load::Support, allFaces(c.study.body))};
    const bool ok = c.solve();
    EXPECT_EQ(c.result.message, row.message);
    EXPECT_EQ(ok, row.message[0] == 0);
    EXPECT_LE(c.result.frequencies.size(), row.frequencies);
    EXPECT_EQ(c.result.modeShapes.size(), c.result.frequencies.size());
    if (ok) {
      EXPECT_GE(c.result.frequencies.size(), 1u);
    }
  }

  // Without supports the rigid modes come first, near 0 Hz; two runs agree
  // exactly; every shape has unit modal mass.
  BoxCase loose(40, 20, 10, 4, 2, 2, Study::Modal);
  loose.study.modes = 8;
  ASSERT_TRUE(loose.solve()) << loose.result.message.toStdString();
  ASSERT_EQ(loose.result.frequencies.size(), 8u);
  EXPECT_LT(loose.result.frequencies[0], 1);
  EXPECT_LT(loose.result.frequencies[5], 1);
  EXPECT_GT(loose.result.frequencies[6], 1000);
  for (const auto& shape : loose.result.modeShapes)
    EXPECT_NEAR(modalMass(loose.result.mesh, 7.85, shape), 1, 1e-9);
  // A budget below the Lanczos basis of 2 · n · (m + 1) doubles (and the
  // factor beside it) refuses the study before either is allocated.
  BoxCase tight(40, 20, 10, 4, 2, 2, Study::Modal);
  AnalysisContext context;
  const double n = 3.0 * tight.result.mesh.nodes.size();
  context.memoryBudget = static_cast<std::size_t>(2 * n * 61 * sizeof(double)) - 1;
  EXPECT_FALSE(tight.solve({}, context));
  EXPECT_EQ(tight.result.message, kMemoryText);
  EXPECT_TRUE(tight.result.frequencies.empty());
  context.memoryBudget = static_cast<std::size_t>(2 * n * 61 * sizeof(double)) + (1 << 24);
  EXPECT_TRUE(tight.solve({}, context));

  BoxCase again(40, 20, 10, 4, 2, 2, Study::Modal);
  again.study.modes = 8;
  ASSERT_TRUE(again.solve());
  EXPECT_EQ(again.result.frequencies, loose.result.frequencies);
  for (std::size_t m = 0; m < 8; ++m)
    for (std::size_t i = 0; i < loose.result.mesh.nodes.size(); ++i) {
      EXPECT_EQ(again.result.modeShapes[m][i].x, loose.result.modeShapes[m][i].x);
      EXPECT_EQ(again.result.modeShapes[m][i].z, loose.result.modeShapes[m][i].z);
    }
}

TEST(SimBuiltin, FailuresBecomeMessages) {
  const QString memory = "Zu wenig Arbeitsspeicher – bitte eine gröbere Elementgröße wählen";
  struct Row {
    const char* name;
    std::int32_t type;
    std::function<void(Study&)> change;
    std::function<void()> inProgress;  // thrown from the progress function
    QString message;
  };
  const Row rows[] = {
      {"type 4", 4, nullptr, nullptr, "Berechnung fehlgeschlagen"},
      {"type -1", -1, nullptr, nullptr, "Berechnung fehlgeschlagen"},
      {"allocation", Study::Static, nullptr, [] { throw std::bad_alloc(); }, memory},
      {"kernel", Study::Thermal, nullptr, [] { throw Standard_Failure("BRep_API: command not done"); },
       "Geometriefehler: BRep_API: command not done"},
      {"other", Study::Modal, nullptr, [] { throw std::runtime_error("x"); }, "Berechnung fehlgeschlagen"},
      {"E 0", Study::Static, [](Study& s) { s.youngsModulus = 0; }, nullptr,
       "Werkstoffwerte ungültig: E-Modul muss größer als 0 sein"},
      {"E NaN", Study::Modal, [](Study& s) { s.youngsModulus = std::nan(""); }, nullptr,
       "Werkstoffwerte ungültig: E-Modul muss größer als 0 sein"},
      {"nu 0.5", Study::Modal, [](Study& s) { s.poissonRatio = 0.5; }, nullptr,
       "Werkstoffwerte ungültig: Querkontraktionszahl muss zwischen −1 und 0,5 liegen"},
      {"nu -1", Study::ThermalStress, [](Study& s) { s.poissonRatio = -1; }, nullptr,
       "Werkstoffwerte ungültig: Querkontraktionszahl muss zwischen −1 und 0,5 liegen"},
      {"lambda 0", Study::Thermal, [](Study& s) { s.conductivity = 0; }, nullptr,
       "Werkstoffwerte ungültig: Wärmeleitfähigkeit muss größer als 0 sein"},
      {"lambda -2", Study::ThermalStress, [](Study& s) { s.conductivity = -2; }, nullptr,
       "Werkstoffwerte ungültig: Wärmeleitfähigkeit muss größer als 0 sein"},
      // Values a type does not use are not checked.
      {"thermal, E 0", Study::Thermal, [](Study& s) { s.youngsModulus = 0; }, nullptr, ""},
      {"static, lambda 0", Study::Static, [](Study& s) { s.conductivity = 0; }, nullptr, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BoxCase c(30, 20, 10, 3, 2, 1, row.type);
    c.study.loads = {load(Load::Support, {c.face(0, 0)}), load(Load::Force, {c.face(0, 30)}, 100),
                     load(Load::Temperature, {c.face(0, 0)}, 50),
                     load(Load::Temperature, {c.face(0, 30)}, 20)};
    if (row.change) row.change(c.study);
    const bool ok = c.solve([&](const QString&) {
      if (row.inProgress) row.inProgress();
    });
    EXPECT_EQ(ok, row.message.isEmpty());
    EXPECT_EQ(c.result.message, row.message);
    if (!ok) {
      EXPECT_TRUE(c.result.displacement.empty());
      EXPECT_TRUE(c.result.temperature.empty());
      EXPECT_TRUE(c.result.frequencies.empty());
    }
  }
  EXPECT_TRUE(checkMaterial(Study{}, nullptr));

  // A thermal stage that fails stops the thermal-stress study before its static stage.
  BoxCase c(30, 20, 10, 3, 2, 1, Study::ThermalStress);
  c.study.loads = {load(Load::Support, {c.face(0, 0)}), load(Load::HeatFlux, {c.face(0, 30)}, 100)};
  std::vector<QString> texts;
  EXPECT_FALSE(c.solve([&](const QString& t) { texts.push_back(t); }));
  EXPECT_EQ(c.result.message, "Für Wärme mindestens eine Temperatur oder Konvektion festlegen");
  EXPECT_EQ(texts.size(), 1u);
  EXPECT_TRUE(c.result.displacement.empty());
}

// Supports on faces of another body hold nothing: the system is singular and
// no result comes back.
TEST(SimBuiltin, SupportThatHoldsNothingIsSingular) {
  BoxCase c(800, 20, 20, 400, 2, 2, Study::Static);
  ASSERT_GE(c.result.mesh.nodes.size(), 20000u);
  const TopoDS_Shape other = BRepPrimAPI_MakeBox(gp_Pnt(1000, 0, 0), 20, 20, 20).Shape();
  c.study.loads = {load(Load::Support, {boxFace(other, 0, 1000)}), load(Load::Force, {c.face(0, 800)}, 100)};
  EXPECT_FALSE(c.solve());
  EXPECT_EQ(c.result.message, kSingularText);
  EXPECT_TRUE(c.result.displacement.empty());
}

// A study whose matrices and their solve do not fit the budget ends with the
// memory text before its matrices are built: no stage is reached. A budget
// of a few matrices solves it (iteratively where the factor does not fit).
TEST(SimBuiltin, RefusesAStudyTooLargeForTheMemoryBeforeAssembling) {
  for (std::int32_t type : {Study::Static, Study::Thermal, Study::Modal}) {
    SCOPED_TRACE(type);
    BoxCase c(kL, kB, kH, 20, 2, 1, type);
    c.study.loads = {load(type == Study::Thermal ? Load::Temperature : Load::Support, {c.face(0, 0)}, 50),
                     load(Load::Force, {c.face(0, kL)}, 100), load(Load::HeatFlux, {c.face(0, kL)}, 1000)};
    const int d = type == Study::Thermal ? 1 : 3;
    const double matrix = 12.0 * static_cast<double>(patternEntries(c.result.mesh, d));
    AnalysisContext context;
    context.memoryBudget = static_cast<std::size_t>(2 * matrix);
    QStringList texts;
    EXPECT_FALSE(c.solve([&](const QString& text) { texts << text; }, context));
    EXPECT_EQ(c.result.message, kMemoryText);
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    c.result.message.clear();
    context.memoryBudget = static_cast<std::size_t>(8 * matrix) + (1 << 22);
    EXPECT_TRUE(c.solve({}, context)) << c.result.message.toStdString();
  }
}

// A memory budget one byte below what the factor of the mesh's stiffness
// pattern needs: the solve takes the iterative path.
std::size_t budgetBelowTheFactor(const Mesh& mesh) {
  SparsityPattern pattern;
  buildSparsity(pattern, mesh, 3);
  SparseMatrix K;
  makeMatrix(K, pattern);
  CholeskyFactor factor;
  EXPECT_TRUE(factor.analyze(K, 3));
  return factor.predictedBytes(K) - 1;
}

// A study whose factor does not fit the budget is solved iteratively: the
// steps are reported, the answer is the direct one within the iteration's
// tolerance, and a cancel during the steps ends the run at once.
TEST(SimBuiltin, IterativePathReportsStepsAndCancels) {
  BoxCase c(40, 40, 40, 8, 8, 8, Study::Static);
  c.study.loads = {load(Load::Support, {c.face(0, 0)}), load(Load::Force, {c.face(0, 40)}, 100)};
  ASSERT_TRUE(c.solve()) << c.result.message.toStdString();
  const std::vector<Vec3> direct = c.result.displacement;

  AnalysisContext context;
  context.memoryBudget = budgetBelowTheFactor(c.result.mesh);
  QStringList texts;
  c.result.displacement.clear();
  ASSERT_TRUE(c.solve([&](const QString& text) { texts << text; }, context))
      << c.result.message.toStdString();
  const int start = static_cast<int>(texts.indexOf(iterativeStartText()));
  ASSERT_GE(start, 0) << texts.join('|').toStdString();
  ASSERT_GT(texts.size(), start + 1);
  EXPECT_TRUE(texts[start + 1].startsWith(QStringLiteral("Iterativer Löser: Schritt 1, Restfehler ")))
      << texts[start + 1].toStdString();
  double largest = 0, error = 0;
  for (std::size_t i = 0; i < direct.size(); ++i) {
    largest = std::max(largest, std::abs(direct[i].z));
    error = std::max(error, std::abs(direct[i].z - c.result.displacement[i].z));
  }
  EXPECT_LT(error, 1e-6 * largest);

  std::atomic<bool> cancel{false};
  context.cancel = &cancel;
  std::chrono::steady_clock::time_point setAt;
  BoxCase stopped(40, 40, 40, 8, 8, 8, Study::Static);
  stopped.study.loads = c.study.loads;
  const bool ok = stopped.solve(
      [&](const QString& text) {
        if (text.startsWith(QStringLiteral("Iterativer Löser: Schritt")) && !cancel) {
          setAt = std::chrono::steady_clock::now();
          cancel = true;
        }
      },
      context);
  const auto latency = std::chrono::steady_clock::now() - setAt;
  EXPECT_FALSE(ok);
  EXPECT_TRUE(cancel);
  EXPECT_EQ(stopped.result.message, kCancelledText);
  EXPECT_TRUE(stopped.result.displacement.empty());
  EXPECT_LT(latency, tvk::test::kHangGuard);
}

// The ordering, the incomplete factorisation and a solve with the factor are
// single library calls that read no flag; a cancel while one runs ends the
// analysis within a second all the same. The hook holds the call (the n-th of the analysis) as
// a slow ordering of a large mesh would; the call left behind runs to its
// end afterwards on matrices it owns with the analysis, which has freed its
// own by then, and the program may end while such a call still runs.
TEST(SimBuiltin, CancelDuringASingleLibraryCallEndsWithinASecond) {
  struct Row {
    const char* name;
    std::int32_t type;
    bool iterative;  // a budget below the factor's: the incomplete factorisation is the second call
    int held;        // the call held: 1 the ordering, 2 the next
  };
  const Row rows[] = {{"static, ordering", Study::Static, false, 1},
                      {"thermal, ordering", Study::Thermal, false, 1},
                      {"modal, ordering", Study::Modal, false, 1},
                      {"static, incomplete factorisation", Study::Static, true, 2},
                      {"static, solve with the factor", Study::Static, false, 2},
                      {"modal, first solve with the factor", Study::Modal, false, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BoxCase c(40, 40, 40, 6, 6, 6, row.type);
    c.study.loads = {load(row.type == Study::Thermal ? Load::Temperature : Load::Support, {c.face(0, 0)}, 50),
                     load(Load::Force, {c.face(0, 40)}, 100), load(Load::HeatFlux, {c.face(0, 40)}, 1000)};
    AnalysisContext context;
    if (row.iterative) context.memoryBudget = budgetBelowTheFactor(c.result.mesh);
    std::atomic<bool> cancel{false}, release{false};
    std::atomic<int> calls{0};
    std::chrono::steady_clock::time_point setAt;
    const int held = row.held;
    setWorkerCallHook([&] {
      if (++calls != held) return;
      setAt = std::chrono::steady_clock::now();
      cancel = true;
      const auto until = setAt + std::chrono::seconds(20);
      while (!release && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    context.cancel = &cancel;
    const bool ok = c.solve({}, context);
    const auto latency = std::chrono::steady_clock::now() - setAt;
    EXPECT_FALSE(ok);
    EXPECT_EQ(calls, held);
    EXPECT_EQ(c.result.message, kCancelledText);
    EXPECT_TRUE(c.result.displacement.empty() && c.result.temperature.empty() &&
                c.result.frequencies.empty());
    EXPECT_LT(latency, tvk::test::kHangGuard);
    EXPECT_EQ(workerCallsRunning(), 1);
    release = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (workerCallsRunning() > 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(workerCallsRunning(), 0);
    setWorkerCallHook({});
  }

  // Ending the program while a left call still runs ends it cleanly with its status.
  const auto endWhileACallIsLeft = [] {
    static std::atomic<bool> cancel{false};
    setWorkerCallHook([] {
      cancel = true;
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    });
    AnalysisContext context;
    context.cancel = &cancel;
    BoxCase c(40, 40, 40, 4, 4, 4, Study::Static);
    c.study.loads = {load(Load::Support, {c.face(0, 0)}), load(Load::Force, {c.face(0, 40)}, 100)};
    const bool ok = c.solve({}, context);
    std::exit(!ok && c.result.message == kCancelledText && workerCallsRunning() == 1 ? 3 : 4);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(endWhileACallIsLeft(), ::testing::ExitedWithCode(3), "");
}

TEST(SimBuiltin, Cancel) {
  // A flag set while the system of about 30 k unknowns is being solved: the
  // factorisation runs to its end, nothing after it.
  BoxCase big(100, 50, 25, 20, 10, 5, Study::Static);
  ASSERT_GT(big.result.mesh.nodes.size() * 3, 28000u);
  big.study.loads = {load(Load::Support, {big.face(0, 0)}), load(Load::Force, {big.face(0, 100)}, 100)};
  std::atomic<bool> cancel{false};
  AnalysisContext context;
  context.cancel = &cancel;
  std::thread setter;
  const bool ok = big.solve(
      [&](const QString& text) {
        if (text.startsWith("Gleichungssystem lösen"))
          setter = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            cancel = true;
          });
      },
      context);
  setter.join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(big.result.message, kCancelledText);
  EXPECT_TRUE(big.result.displacement.empty());

  // A flag set while the pattern and the matrix are built ends the analysis
  // there: a pattern cut short is never filled or solved.
  for (int delayMs : {1, 30, 120}) {
    SCOPED_TRACE(delayMs);
    cancel = false;
    std::thread late([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      cancel = true;
    });
    const bool done = big.solve({}, context);
    late.join();
    EXPECT_FALSE(done);
    EXPECT_EQ(big.result.message, kCancelledText);
  }

  // During the Lanczos steps of a modal study, and before a thermal solve.
  BoxCase modal(40, 20, 10, 4, 2, 2, Study::Modal);
  modal.study.modes = 8;
  cancel = false;
  int steps = 0;
  EXPECT_FALSE(modal.solve(
      [&](const QString& text) {
        if (text.startsWith("Eigenfrequenzen: Schritt")) ++steps, cancel = true;
      },
      context));
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(modal.result.message, kCancelledText);
  EXPECT_TRUE(modal.result.frequencies.empty());

  BoxCase thermal(40, 20, 10, 4, 2, 2, Study::ThermalStress);
  thermal.study.loads = {load(Load::Support, {thermal.face(0, 0)}),
                         load(Load::Temperature, {thermal.face(0, 0)}, 50)};
  cancel = true;
  EXPECT_FALSE(thermal.solve({}, context));
  EXPECT_EQ(thermal.result.message, kCancelledText);
}

}  // namespace
}  // namespace tvk::sim
