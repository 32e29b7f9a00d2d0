#include "sketch/Solver.h"

#include <Eigen/SVD>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "sketch/CoupledBlocks.h"
#include "sketch/Equations.h"
#include "sketch/Sketch.h"

namespace tvk::sketch {

namespace {

constexpr int kMaxIterations = 200;
constexpr int kMaxTries = 12;
// Residuals the iteration leaves alone.
constexpr double kSettled = 1e-9;

// The equations of a sketch with their unknowns, built once per solve or analysis.
struct Workspace {
  EquationSystem system;
  std::vector<Constraint> extra;
  std::vector<std::int32_t> unknowns;
  ColumnLookup columns;

  Workspace(const Sketch& sketch, const std::vector<std::int32_t>& held,
            std::vector<Constraint> extraConstraints = {})
      : system(sketch), extra(std::move(extraConstraints)) {
    system.build(extra);
    unknowns = system.freeParameters(held);
    columns.reserve(unknowns.size());
    for (std::size_t i = 0; i < unknowns.size(); ++i) columns.emplace(unknowns[i], std::int32_t(i));
  }

  // Rank of the Jacobian at the sketch's parameters; unknownDetermined, when
  // given, receives one flag per unknown.
  std::int32_t rank(std::vector<bool>* unknownDetermined) {
    std::vector<double> x = system.sketch.params;
    CoupledBlocks blocks(system, columns, unknowns.size());
    blocks.differentiate(system, x);
    if (unknownDetermined) unknownDetermined->assign(unknowns.size(), true);
    return blocks.rank(unknownDetermined);
  }
};

// A row that is not a number counts as infinitely far off, never as met.
double largestMagnitude(const Eigen::VectorXd& r) {
  if (!r.allFinite()) return std::numeric_limits<double>::infinity();
  return r.size() ? r.cwiseAbs().maxCoeff() : 0.0;
}

// Everything the count of degrees of freedom depends on, as bytes: every
// parameter's value, the entities and the constraints' types, references,
// values and whether they are driven. Names, expressions and label places
// play no part.
// The bytes of the entities and constraints alone.
std::size_t structureKeySize(const Sketch& sketch) {
  constexpr std::size_t kEntityBytes = 7 * sizeof(std::int32_t) + 2 * sizeof(bool) + sizeof(std::size_t);
  constexpr std::size_t kConstraintBytes = 5 * sizeof(std::int32_t) + sizeof(double) + sizeof(bool);
  std::size_t size = 2 * sizeof(std::size_t) + kEntityBytes * sketch.entities.size() +
                     kConstraintBytes * sketch.constraints.size();
  for (const Entity& e : sketch.entities) size += sizeof(e.splinePoints[0]) * e.splinePoints.size();
  return size;
}

std::size_t analysisKeySize(const Sketch& sketch) {
  return sizeof(std::size_t) + sizeof(double) * sketch.params.size() + structureKeySize(sketch);
}

// Writes the parameters (with their count) when withValues is set, else only
// their count, then the entities and constraints.
void writeKey(const Sketch& sketch, bool withValues, std::string& key) {
  // Sized first and written in place: the key is as long as the sketch, and
  // a fresh solve builds it every time.
  key.resize(withValues ? analysisKeySize(sketch) : sizeof(std::size_t) + structureKeySize(sketch));
  char* out = key.data();
  const auto put = [&out](const auto& v) {
    std::memcpy(out, &v, sizeof v);
    out += sizeof v;
  };
  const auto putAll = [&out, &put](const auto& values) {
    put(values.size());
    if (values.empty()) return;
    std::memcpy(out, values.data(), sizeof(values[0]) * values.size());
    out += sizeof(values[0]) * values.size();
  };
  if (withValues)
    putAll(sketch.params);
  else
    put(sketch.params.size());
  put(sketch.entities.size());
  for (const Entity& e : sketch.entities) {
    for (const std::int32_t v : {e.id, e.kind, e.point0, e.point1, e.point2, e.param0, e.param1}) put(v);
    for (const bool b : {e.construction, e.closed}) put(b);
    putAll(e.splinePoints);
  }
  put(sketch.constraints.size());
  for (const Constraint& c : sketch.constraints) {
    for (const std::int32_t v : {c.id, c.type, c.a, c.b, c.c}) put(v);
    put(c.value);
    put(c.driven);
  }
  assert(out == key.data() + key.size());
}

std::string analysisKey(const Sketch& sketch) {
  std::string key;
  writeKey(sketch, true, key);
  return key;
}

// The counts of the sketches a thread analysed last. Recompute solves every
// sketch again, mostly where it already stood: the count of a sketch whose
// equations and parameters are what they were is the one found then.
class KnownCounts {
 public:
  // Keys of other sketches differ in length or early on, in the parameters,
  // so comparing them costs less than hashing the key would.
  std::optional<std::int32_t> find(const std::string& key) const {
    for (const Entry& e : entries_)
      if (e.key == key) return e.dof;
    return std::nullopt;
  }
  void remember(std::string key, std::int32_t dof) {
    entries_.push_back({std::move(key), dof});
    if (entries_.size() > kRemembered) entries_.pop_front();
  }

 private:
  static constexpr std::size_t kRemembered = 16;
  struct Entry {
    std::string key;
    std::int32_t dof;
  };
  std::deque<Entry> entries_;
};

thread_local KnownCounts knownCounts;

// The equations and coupled groups of a sketch a thread solved or analysed
// lately. A drag solves the same sketch at every mouse move and counts its
// degrees of freedom after each: building the equations and groups again cost
// more than solving the group that moved, and of the count only the groups
// that moved need their Jacobians again.
struct KeptSystem {
  // The equations point into the sketch: the same sketch object and buffers,
  // holding the same entities and constraints, give the very same equations.
  const Sketch* sketch = nullptr;
  const Entity* entities = nullptr;
  const Constraint* constraints = nullptr;
  std::vector<std::int32_t> held;
  std::string structure;
  std::unique_ptr<Workspace> ws;
  std::optional<CoupledBlocks> blocks;
  // Parameters that are no unknowns, with the values the groups' Jacobians
  // were taken at: rows read them, and they may have changed between uses.
  std::vector<std::int32_t> others;
  std::vector<double> othersAt;

  // The groups, holding Jacobians only where they are still those at x; none when fresh is set.
  CoupledBlocks& groups(const std::vector<double>& x, bool fresh) {
    bool moved = false;
    for (std::size_t i = 0; i < others.size(); ++i) {
      moved = moved || othersAt[i] != x[std::size_t(others[i])];
      othersAt[i] = x[std::size_t(others[i])];
    }
    if (!blocks)
      blocks.emplace(ws->system, ws->columns, ws->unknowns.size());
    else if (fresh || moved)
      blocks->forget();
    return *blocks;
  }
};

constexpr std::size_t kKeptSystems = 4;
thread_local std::vector<std::shared_ptr<KeptSystem>> keptSystems;  // newest last

std::shared_ptr<KeptSystem> keptSystem(const Sketch& sketch, const std::vector<std::int32_t>& held) {
  thread_local std::string structure;
  writeKey(sketch, false, structure);
  for (auto it = keptSystems.begin(); it != keptSystems.end(); ++it) {
    const KeptSystem& k = **it;
    if (k.sketch != &sketch || k.entities != sketch.entities.data() ||
        k.constraints != sketch.constraints.data() || k.held != held || k.structure != structure)
      continue;
    std::shared_ptr<KeptSystem> found = *it;
    keptSystems.erase(it);
    keptSystems.push_back(found);
    // The parameter vector may have been assigned anew since.
    found->ws->system.params = sketch.params;
    return found;
  }
  auto made = std::make_shared<KeptSystem>();
  made->sketch = &sketch;
  made->entities = sketch.entities.data();
  made->constraints = sketch.constraints.data();
  made->held = held;
  made->structure = structure;
  made->ws = std::make_unique<Workspace>(sketch, held);
  for (std::size_t p = 0; p < sketch.params.size(); ++p)
    if (!made->ws->columns.contains(std::int32_t(p))) made->others.push_back(std::int32_t(p));
  made->othersAt.resize(made->others.size());
  if (keptSystems.size() == kKeptSystems) keptSystems.erase(keptSystems.begin());
  keptSystems.push_back(made);
  return made;
}

}  // namespace

SolveResult solveSketch(Sketch& sketch, const SolveOptions& options) {
  SolveResult result;
  // The editor solves after each change and the recompute right after it
  // again: a sketch that is byte for byte what a finished solve left needs
  // no second one. Held parameters make another problem and never match.
  std::string key;
  if (options.held.empty() && isSolvedAsIs(sketch, &key)) {
    result.ok = true;
    result.maxResidual = sketch.solved.maxResidual;
    result.dof = sketch.solved.dof;
    return result;
  }
  const std::shared_ptr<KeptSystem> kept = keptSystem(sketch, options.held);
  Workspace& ws = *kept->ws;
  EquationSystem& system = ws.system;
  CoupledBlocks* blocks = nullptr;
  {
    std::vector<double> x = sketch.params;
    Eigen::VectorXd r = system.residuals(x);
    double f = r.squaredNorm();
    double lambda = 1e-10;
    int k = 0;
    if (system.rowCount > 0) {
      blocks = &kept->groups(x, true);
      Eigen::VectorXd delta;
      std::vector<double> trial;
      while (largestMagnitude(r) > kSettled && !ws.unknowns.empty()) {
        blocks->differentiate(system, x, &r);
        bool accepted = false;
        for (int attempt = 0; attempt < kMaxTries && !accepted; ++attempt) {
          if (!blocks->step(r, lambda, delta) || !delta.allFinite()) {
            lambda *= 10;
            continue;
          }
          trial = x;
          for (std::size_t i = 0; i < ws.unknowns.size(); ++i)
            trial[ws.unknowns[i]] += delta[Eigen::Index(i)];
          Eigen::VectorXd rTrial = system.residuals(trial);
          const double fTrial = rTrial.squaredNorm();
          if (f > fTrial || fTrial < 1e-18) {
            x.swap(trial);
            r = std::move(rTrial);
            f = fTrial;
            lambda = std::max(1e-14, 0.1 * lambda);
            accepted = true;
          } else {
            lambda *= 10;
          }
        }
        if (!accepted || ++k >= kMaxIterations) break;
      }
    }
    result.iterations = k;
    result.maxResidual = largestMagnitude(r);
    result.ok = result.maxResidual <= 1e-7;
    if (result.ok) {
      sketch.params = x;
    } else {
      for (const EquationBlock& block : system.blocks) {
        if (block.id < 0 || !block.constraint) continue;
        if (largestMagnitude(r.segment(block.firstRow, block.rowCount)) > 1e-6)
          result.violated.push_back(block.id);
      }
    }
  }
  // Without an accepted step the parameters are those the key was taken of.
  if (key.empty() || (result.ok && result.iterations > 0)) key = analysisKey(sketch);
  // A free solve from here would take no step and report just this; one
  // that stopped short of the bound may still move. Held parameters hide
  // unknowns a free solve would have.
  const bool settled =
      result.ok && (result.maxResidual <= kSettled || (options.held.empty() && ws.unknowns.empty()));
  const auto mark = [&sketch, &result, settled](const std::string& state) {
    if (settled)
      sketch.solved = {state, result.maxResidual, result.dof};
    else
      sketch.solved = {};
  };
  if (const std::optional<std::int32_t> known = knownCounts.find(key)) {
    result.dof = *known;
    mark(key);
    return result;
  }
  // Without held parameters the solve's unknowns, equations and groups are
  // those of the analysis, and the Jacobians it took where the geometry
  // ended up need not be taken again.
  if (options.held.empty() && blocks && !ws.unknowns.empty()) {
    std::vector<double> at = sketch.params;
    blocks->refresh(system, at);
    result.dof = std::int32_t(ws.unknowns.size()) - blocks->rank(nullptr);
  } else {
    result.dof = analyzeDof(sketch).dof;
  }
  mark(key);
  knownCounts.remember(std::move(key), result.dof);
  return result;
}

bool isSolvedAsIs(const Sketch& sketch, std::string* key) {
  const std::string& state = sketch.solved.state;
  // Sizes first: most edits change them, and then the key need not be built.
  if (state.empty() || state.size() != analysisKeySize(sketch)) return false;
  std::string now = analysisKey(sketch);
  const bool same = now == state;
  if (key) *key = std::move(now);
  return same;
}

DofReport analyzeDof(const Sketch& sketch, std::vector<bool>* determined) {
  const std::shared_ptr<KeptSystem> kept = keptSystem(sketch, {});
  Workspace& ws = *kept->ws;
  if (determined) determined->assign(sketch.params.size(), true);
  const auto n = std::int32_t(ws.unknowns.size());
  if (n == 0) return {0};
  if (ws.system.rowCount == 0) {
    if (determined)
      for (std::int32_t p : ws.unknowns) (*determined)[p] = false;
    return {n};
  }
  std::vector<bool> unknownDetermined;
  // Groups whose unknowns kept their values since the last count keep their
  // Jacobians: what differentiating all of them again would give.
  std::vector<double> x = sketch.params;
  CoupledBlocks& blocks = kept->groups(x, false);
  blocks.refresh(ws.system, x, true);
  if (determined) unknownDetermined.assign(ws.unknowns.size(), true);
  const std::int32_t rank = blocks.rank(determined ? &unknownDetermined : nullptr);
  if (determined)
    for (std::size_t i = 0; i < ws.unknowns.size(); ++i)
      if (!unknownDetermined[i]) (*determined)[ws.unknowns[i]] = false;
  return {n - rank};
}

std::int32_t matrixRank(const Eigen::MatrixXd& matrix) {
  if (matrix.rows() == 0 || matrix.cols() == 0) return 0;
  const Eigen::JacobiSVD<Eigen::MatrixXd> svd(finiteEntries(matrix));
  const Eigen::VectorXd& s = svd.singularValues();
  return std::int32_t((s.array() > rankThreshold(s[0])).count());
}

bool wouldOverconstrain(const Sketch& sketch, const Constraint& candidate) {
  if (candidate.type == Fixed) {
    std::vector<bool> determined;
    analyzeDof(sketch, &determined);
    for (std::int32_t p : sketch.paramIndices(candidate.a))
      if (p >= 0 && std::size_t(p) < determined.size() && !determined[p]) return false;
    return true;
  }
  Workspace before(sketch, {});
  Workspace after(sketch, {}, {candidate});
  const std::int32_t added = after.system.rowCount - before.system.rowCount;
  if (added == 0) return false;
  // Some new row depends on the others at the present geometry, met or not.
  return after.rank(nullptr) - before.rank(nullptr) < added;
}

bool Sketch::dragPoint(std::int32_t id, Vec2 position) {
  const Entity* e = findEntity(id);
  if (!e || e->kind != Point) return false;
  // Fixing a curve fixes its points too, so the point is refused whenever a
  // fixed entity holds one of its parameters, not only when it is fixed itself.
  for (const Constraint& k : constraints) {
    if (k.type != Fixed) continue;
    for (std::int32_t p : paramIndices(k.a))
      if (p >= 0 && (p == e->param0 || p == e->param1)) return false;
  }
  const std::vector<double> saved = params;
  SolveOptions holdPoint;
  holdPoint.held = {e->param0, e->param1};
  setPointPos(id, position);
  if (solveSketch(*this, holdPoint).ok) return true;
  // The point may not reach the position; let the solver find the nearest solution.
  params = saved;
  setPointPos(id, position);
  if (solveSketch(*this).ok) return true;
  params = saved;
  return false;
}

}  // namespace tvk::sketch
