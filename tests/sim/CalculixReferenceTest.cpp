// The built-in element, assembly and solve against CalculiX's own reference
// output: the example deck beam10p (a C3D10 cantilever of 90 nodes under
// nodal forces) and its displacements as CalculiX printed them; and the
// built-in analyses against CalculiX run on the same mesh.
#include "sim/BuiltinSolver.h"
#include "sim/LinearSolve.h"
#include "sim/Programs.h"

#include "tests/support/TestSupport.h"
#include "tests/support/TetBoxMesh.h"

#include <BRepBndLib.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <Bnd_Box.hxx>
#include <TopExp_Explorer.hxx>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>

namespace tvk::sim {
namespace {

const QString kExamples = "/usr/share/doc/calculix-ccx-test/examples/test/";

// Gives an empty string when gzip or the file is not there, which the caller checks before it
// parses anything.
QString gunzip(const QString& path) {
  QProcess p;
  p.start("gzip", {"-dc", path});
  p.waitForFinished(10000);
  return QString::fromLatin1(p.readAllStandardOutput());
}

// Only what beam10p uses: nodes, C3D10 elements (continued lines), node sets,
// *BOUNDARY of nodes or sets, *ELASTIC and *CLOAD on sets.
struct Deck {
  // Maps the deck's node numbers to positions in mesh.nodes. Sets, boundaries and loads keep deck
  // numbers and are translated only when they are used.
  std::map<int, int> nodeIndex;
  Mesh mesh;
  std::map<QString, std::vector<int>> sets;
  std::vector<std::tuple<QString, int, int>> boundaries;  // node or set, first, last component
  std::vector<std::tuple<QString, int, double>> cloads;
  double E = 0, nu = 0;
};

// A target made of digits is one node, anything else a set name, compared in upper case as
// readDeck stores it. An unknown set throws from `at` and so fails the test.
std::vector<int> nodesOf(const Deck& d, const QString& target) {
  bool isNumber = false;
  const int n = target.toInt(&isNumber);
  if (isNumber) return {n};
  return d.sets.at(target.toUpper());
}

// Reads line by line: a line with one star sets the keyword, and the data lines after it belong to
// that keyword until the next one. Keywords are compared whole, so the lines below *NODE FILE or
// *NODE PRINT are not taken for nodes.
Deck readDeck(const QString& text) {
  Deck d;
  QString keyword, setName;
  QStringList pending;
  for (QString line : text.split('\n')) {
    line = line.trimmed();
    // Comments start with two stars and have to be dropped before the test for one star, or they
    // would end the current card.
    if (line.isEmpty() || line.startsWith("**")) continue;
    if (line.startsWith('*')) {
      const QStringList parts = line.split(',');
      keyword = parts[0].trimmed().toUpper();
      setName.clear();
      for (const QString& p : parts)
        if (p.trimmed().toUpper().startsWith("NSET=")) setName = p.trimmed().mid(5).toUpper();
      continue;
    }
    QStringList fields = line.split(',', Qt::SkipEmptyParts);
    for (QString& f : fields) f = f.trimmed();
    if (keyword == "*NODE") {
      // The size is read before the push_back below, so it is the index the new node is about to
      // get.
      d.nodeIndex[fields[0].toInt()] = static_cast<int>(d.mesh.nodes.size());
      d.mesh.nodes.push_back({fields.value(1).toDouble(), fields.value(2).toDouble(), fields.value(3).toDouble()});
    } else if (keyword == "*ELEMENT") {
      pending += fields;
      // An element has 11 fields, its own number and ten nodes, which may be spread over several
      // lines; they are collected until complete.
      if (pending.size() < 11) continue;
      std::array<std::int32_t, 10> el{};
      for (int k = 0; k < 10; ++k) el[k] = d.nodeIndex.at(pending[1 + k].toInt());
      d.mesh.elements.push_back(el);
      pending.clear();
    } else if (keyword == "*NSET") {
      for (const QString& f : fields) d.sets[setName].push_back(f.toInt());
    } else if (keyword == "*BOUNDARY") {
      // A line without a last component holds only the first: "5, 2" means components 2 to 2.
      d.boundaries.emplace_back(fields[0], fields[1].toInt(), fields.value(2, fields[1]).toInt());
    } else if (keyword == "*ELASTIC") {
      d.E = fields[0].toDouble();
      d.nu = fields[1].toDouble();
    } else if (keyword == "*CLOAD") {
      d.cloads.emplace_back(fields[0], fields[1].toInt(), fields[2].toDouble());
    }
  }
  return d;
}

TEST(SimCalculixReference, Beam10pDisplacements) {
  const QString deckText = gunzip(kExamples + "beam10p.inp.gz");
  const QString reference = gunzip(kExamples + "beam10p.dat.ref.gz");
  ASSERT_FALSE(deckText.isEmpty()) << "calculix-ccx-test is not installed";
  const Deck d = readDeck(deckText);
  ASSERT_EQ(d.mesh.nodes.size(), 90u);

  SparsityPattern p;
  buildSparsity(p, d.mesh, 3);
  SparseMatrix K;
  makeMatrix(K, p);
  // The deck gives the modulus in N/mm², assembleStiffness expects a thousandth of it: 210000
  // there is 210 here.
  assembleStiffness(d.E / 1000, d.nu, d.mesh, K);
  const Eigen::Index n = K.rows();
  Eigen::VectorXd f = Eigen::VectorXd::Zero(n);
  // Deck components count from 1, hence the - 1. The force is added, not set, because a node may
  // be loaded by more than one line.
  for (const auto& [target, dof, value] : d.cloads)
    for (int node : nodesOf(d, target)) f[3 * d.nodeIndex.at(node) + dof - 1] += value;
  std::vector<std::uint8_t> mask(n, 0);
  for (const auto& [target, first, last] : d.boundaries)
    for (int node : nodesOf(d, target))
      for (int c = first; c <= last; ++c) mask[3 * d.nodeIndex.at(node) + c - 1] = 1;
  applyFixedValues(K, f, n, mask, std::vector<double>(n, 0.0));
  Eigen::VectorXd x;
  QString message;
  ASSERT_TRUE(solveLinearSystem(K, f, x, &message)) << message.toStdString();

  std::map<int, Vec3> expected;
  bool inDisplacements = false;
  for (const QString& line : reference.split('\n')) {
    if (line.contains("displacements")) {
      inDisplacements = true;
      continue;
    }
    // Without this stop the force rows, which could also have four fields, would overwrite the
    // displacements of the same nodes.
    if (inDisplacements && line.contains("forces")) break;
    const QStringList f = line.split(' ', Qt::SkipEmptyParts);
    if (inDisplacements && f.size() == 4) expected[f[0].toInt()] = {f[1].toDouble(), f[2].toDouble(), f[3].toDouble()};
  }
  ASSERT_EQ(expected.size(), 90u);
  double largest = 0;
  // The tolerance is relative to the largest component of all nodes, since components near zero
  // have no useful scale of their own.
  for (const auto& [node, u] : expected) largest = std::max({largest, std::abs(u.x), std::abs(u.y), std::abs(u.z)});
  for (const auto& [node, u] : expected) {
    const int i = d.nodeIndex.at(node);
    EXPECT_NEAR(x[3 * i], u.x, 1e-5 * largest) << node;
    EXPECT_NEAR(x[3 * i + 1], u.y, 1e-5 * largest) << node;
    EXPECT_NEAR(x[3 * i + 2], u.z, 1e-5 * largest) << node;
  }
}

// A deck of the mesh with the nodes at x = 0 held, steel, and `step`.
QString barDeck(const Mesh& mesh, const QString& step) {
  // `step` is placed directly before *END STEP and has to end with a line break. The support
  // stands before *STEP, so it holds for the static and the frequency step alike.
  QString d = "*NODE, NSET=NALL\n";
  for (std::size_t i = 0; i < mesh.nodes.size(); ++i)
    d += QString("%1, %2, %3, %4\n").arg(i + 1).arg(mesh.nodes[i].x, 0, 'g', 15).arg(mesh.nodes[i].y, 0, 'g', 15)
             .arg(mesh.nodes[i].z, 0, 'g', 15);
  d += "*ELEMENT, TYPE=C3D10, ELSET=EALL\n";
  for (std::size_t e = 0; e < mesh.elements.size(); ++e) {
    d += QString::number(e + 1);
    // The nodes are written in mesh order without any swap, because the elements already have the
    // C3D10 order.
    for (std::int32_t n : mesh.elements[e]) d += ", " + QString::number(n + 1);
    d += "\n";
  }
  d += "*NSET, NSET=FIX\n";
  for (std::size_t i = 0; i < mesh.nodes.size(); ++i)
    if (mesh.nodes[i].x == 0) d += QString::number(i + 1) + ",\n";
  d += "*MATERIAL, NAME=STEEL\n*ELASTIC\n210000, 0.3\n*DENSITY\n7.85e-9\n"
       "*SOLID SECTION, ELSET=EALL, MATERIAL=STEEL\n*BOUNDARY\nFIX, 1, 3\n*STEP\n" +
       step + "*END STEP\n";
  return d;
}

// One thread: the small deck is done in a second, while the machine's full
// thread count spins for many beside other tests.
QString runCcx(const test::TempDir& dir, const QString& deck) {
  // Returns an empty string both without ccx and after a failed run; only the failed run adds
  // ccx's last output as a test failure. The callers must therefore check what they get.
  const QString ccx = findTool("ccx");
  if (ccx.isEmpty()) return {};
  dir.write("job.inp", deck.toUtf8());
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("OMP_NUM_THREADS", "1");
  env.insert("CCX_NPROC_EQUATION_SOLVER", "1");
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(dir.path());
  p.setProcessChannelMode(QProcess::MergedChannels);
  // ccx takes the job name without its extension, reads job.inp in the working directory and
  // writes job.dat beside it.
  p.start(ccx, {"-i", "job"});
  if (!p.waitForFinished(120000) || p.exitCode() != 0) {
    ADD_FAILURE() << p.readAll().right(1500).toStdString();
    return {};
  }
  return QString::fromLatin1(test::readAll(dir.file("job.dat")));
}

// Both solvers on the same structured mesh of a steel bar 200 × 20 × 10 held
// at x = 0: displacements under the built-in solver's own nodal forces, and
// the first eight eigenfrequencies.
TEST(SimCalculixReference, BarOnTheSameMesh) {
  const TopoDS_Shape body = BRepPrimAPI_MakeBox(200, 20, 10).Shape();
  Study study;
  study.body = body;
  Result result;
  // The mesh is set before the solve and both solvers use it, so node i here is node i + 1 in
  // CalculiX and results can be compared node by node.
  result.mesh = test::tetBoxMesh(200, 20, 10, 20, 2, 1);
  const Mesh& mesh = result.mesh;
  Load held, pull;
  held.kind = Load::Support;
  pull.kind = Load::Pressure;
  // Pressure pushes onto the face, so a negative value pulls the bar along +X.
  pull.value = -3;
  for (TopExp_Explorer ex(body, TopAbs_FACE); ex.More(); ex.Next()) {
    Bnd_Box box;
    BRepBndLib::Add(ex.Current(), box);
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    // Faces are picked by their bounding boxes. These are slightly larger than the face, hence the
    // margin of 1e-3 instead of a comparison with 0.
    if (x1 < 1e-3) held.faces.push_back(ex.Current());
    if (x0 > 200 - 1e-3) pull.faces.push_back(ex.Current());
  }
  ASSERT_EQ(held.faces.size(), 1u);
  ASSERT_EQ(pull.faces.size(), 1u);
  Load weight;
  weight.kind = Load::Gravity;
  // Gravity acts across the bar in both Y and Z, so it bends about both axes besides the pull;
  // only the direction counts, not the length √2.
  weight.dir = {0, 1, -1};
  study.loads = {held, pull, weight};
  ASSERT_TRUE(solveBuiltin(study, result, {})) << result.message.toStdString();

  // The nodal forces the built-in solver applies, handed to CalculiX as they are.
  Eigen::VectorXd f = Eigen::VectorXd::Zero(3 * mesh.nodes.size());
  addStaticLoads(study, mesh, f);
  QString cload = "*STATIC\n*CLOAD\n";
  // f holds three entries per node: i = 7 is node 7 / 3 + 1 = 3 and component 7 % 3 + 1 = 2.
  // Forces that are only rounding noise against the largest one are left out.
  for (Eigen::Index i = 0; i < f.size(); ++i)
    if (std::abs(f[i]) > 1e-12 * f.cwiseAbs().maxCoeff()) cload += QString("%1, %2, %3\n").arg(i / 3 + 1).arg(i % 3 + 1).arg(f[i], 0, 'g', 13);
  test::TempDir dir;
  const QString dat = runCcx(dir, barDeck(mesh, cload + "*NODE PRINT, NSET=NALL\nU\n"));
  ASSERT_FALSE(dat.isEmpty()) << "ccx failed";
  std::map<int, Vec3> ccxU;
  for (const QString& line : dat.split('\n')) {
    const QStringList p = line.split(' ', Qt::SkipEmptyParts);
    if (p.size() == 4) ccxU[p[0].toInt()] = {p[1].toDouble(), p[2].toDouble(), p[3].toDouble()};
  }
  // Rows are recognised only by their four fields, so the count has to show that each node was
  // found.
  ASSERT_EQ(ccxU.size(), mesh.nodes.size());
  const double largest = result.maxDisplacement();
  ASSERT_GT(largest, 0);
  for (std::size_t i = 0; i < mesh.nodes.size(); ++i) {
    const Vec3 a = result.displacement[i], b = ccxU[static_cast<int>(i) + 1];
    EXPECT_NEAR(a.x, b.x, 1e-5 * largest) << i;
    EXPECT_NEAR(a.y, b.y, 1e-5 * largest) << i;
    EXPECT_NEAR(a.z, b.z, 1e-5 * largest) << i;
  }

  // Study and result are used again, with the same mesh. The deck for this part carries no forces,
  // only the support and the density.
  study.type = Study::Modal;
  study.modes = 8;
  ASSERT_TRUE(solveBuiltin(study, result, {})) << result.message.toStdString();
  test::TempDir modalDir;
  const QString modal = runCcx(modalDir, barDeck(mesh, "*FREQUENCY\n8\n"));
  std::vector<double> ccxF;
  bool inTable = false;
  for (const QString& line : modal.split('\n')) {
    if (line.contains("E I G E N V A L U E   O U T P U T")) inTable = true;
    if (line.contains("P A R T I C I P A T I O N")) break;
    const QStringList p = line.split(' ', Qt::SkipEmptyParts);
    // A row counts only if it has five fields and the next expected mode number, which passes over
    // the headings. Field 3 is the frequency in cycles per time, the same unit as
    // result.frequencies.
    if (inTable && p.size() == 5 && p[0].toInt() == static_cast<int>(ccxF.size()) + 1) ccxF.push_back(p[3].toDouble());
  }
  ASSERT_EQ(ccxF.size(), 8u) << modal.left(2000).toStdString();
  ASSERT_EQ(result.frequencies.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(result.frequencies[i], ccxF[i], 1e-4 * ccxF[i]) << i;
}

}  // namespace
}  // namespace tvk::sim
