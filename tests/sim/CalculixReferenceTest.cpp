// The built-in element, assembly and solve against CalculiX's own reference
// output: the example deck beam10p (a C3D10 cantilever of 90 nodes under
// nodal forces) and its displacements as CalculiX printed them.
#include "sim/LinearSolve.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <map>

namespace tvk::sim {
namespace {

const QString kExamples = "/usr/share/doc/calculix-ccx-test/examples/test/";

QString gunzip(const QString& path) {
  QProcess p;
  p.start("gzip", {"-dc", path});
  p.waitForFinished(10000);
  return QString::fromLatin1(p.readAllStandardOutput());
}

// Only what beam10p uses: nodes, C3D10 elements (continued lines), node sets,
// *BOUNDARY of nodes or sets, *ELASTIC and *CLOAD on sets.
struct Deck {
  std::map<int, int> nodeIndex;
  Mesh mesh;
  std::map<QString, std::vector<int>> sets;
  std::vector<std::tuple<QString, int, int>> boundaries;  // node or set, first, last component
  std::vector<std::tuple<QString, int, double>> cloads;
  double E = 0, nu = 0;
};

std::vector<int> nodesOf(const Deck& d, const QString& target) {
  bool isNumber = false;
  const int n = target.toInt(&isNumber);
  if (isNumber) return {n};
  return d.sets.at(target.toUpper());
}

Deck readDeck(const QString& text) {
  Deck d;
  QString keyword, setName;
  QStringList pending;
  for (QString line : text.split('\n')) {
    line = line.trimmed();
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
      d.nodeIndex[fields[0].toInt()] = static_cast<int>(d.mesh.nodes.size());
      d.mesh.nodes.push_back({fields.value(1).toDouble(), fields.value(2).toDouble(), fields.value(3).toDouble()});
    } else if (keyword == "*ELEMENT") {
      pending += fields;
      if (pending.size() < 11) continue;
      std::array<std::int32_t, 10> el{};
      for (int k = 0; k < 10; ++k) el[k] = d.nodeIndex.at(pending[1 + k].toInt());
      d.mesh.elements.push_back(el);
      pending.clear();
    } else if (keyword == "*NSET") {
      for (const QString& f : fields) d.sets[setName].push_back(f.toInt());
    } else if (keyword == "*BOUNDARY") {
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
  assembleStiffness(d.E / 1000, d.nu, d.mesh, K);
  const Eigen::Index n = K.rows();
  Eigen::VectorXd f = Eigen::VectorXd::Zero(n);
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
    if (inDisplacements && line.contains("forces")) break;
    const QStringList f = line.split(' ', Qt::SkipEmptyParts);
    if (inDisplacements && f.size() == 4) expected[f[0].toInt()] = {f[1].toDouble(), f[2].toDouble(), f[3].toDouble()};
  }
  ASSERT_EQ(expected.size(), 90u);
  double largest = 0;
  for (const auto& [node, u] : expected) largest = std::max({largest, std::abs(u.x), std::abs(u.y), std::abs(u.z)});
  for (const auto& [node, u] : expected) {
    const int i = d.nodeIndex.at(node);
    EXPECT_NEAR(x[3 * i], u.x, 1e-5 * largest) << node;
    EXPECT_NEAR(x[3 * i + 1], u.y, 1e-5 * largest) << node;
    EXPECT_NEAR(x[3 * i + 2], u.z, 1e-5 * largest) << node;
  }
}

}  // namespace
}  // namespace tvk::sim
