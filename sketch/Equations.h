// The constraints of a sketch as residual rows on its parameter vector,
// grouped per constraint (and per arc for the implicit radius row), evaluated
// at trial vectors for the solver and the degree-of-freedom analysis.
#pragma once

#include <Eigen/Core>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "sketch/Sketch.h"

namespace tvk::sketch {

// Parameter index to its column among the unknowns.
using ColumnLookup = std::unordered_map<std::int32_t, std::int32_t>;

// How a block's rows are read. The most common constraints read their rows
// straight from parameter indices found when the block is built, with the
// arithmetic of their general evaluation, so that the difference quotients
// do not look their entities up again for every value.
enum class RowForm : std::uint8_t {
  General,      // through the constraint's kind and entities
  Differences,  // row i: x[at[2i]] − x[at[2i + 1]]
  Extent,       // |x[at[0]] − x[at[1]]| − value
  Length,       // |(x[at[0]] − x[at[1]], x[at[2]] − x[at[3]])| − value
};

struct EquationBlock {
  std::int32_t id = -1;                    // the constraint's id; -1 for an arc's implicit row
  const Constraint* constraint = nullptr;  // not owned; none for an arc block
  const Entity* entity = nullptr;          // the arc of an implicit row
  std::vector<std::int32_t> params;        // parameter indices the rows depend on, ascending
  std::int32_t firstRow = 0;
  std::int32_t rowCount = 0;
  RowForm form = RowForm::General;
  std::array<std::int32_t, 4> at{};  // the parameter indices a form other than General reads
};

class EquationSystem {
 public:
  // The workspace reads the sketch, which must not change while it is used.
  explicit EquationSystem(const Sketch& sketch);

  const Sketch& sketch;
  std::span<const double> params;  // the parameter view: the sketch's own vector or a trial vector
  std::vector<EquationBlock> blocks;
  std::int32_t rowCount = 0;

  // Rebuilds the blocks from the sketch's constraints, then the extra ones
  // (which must outlive the system), then one implicit row per arc.
  void build(const std::vector<Constraint>& extra = {});
  // Appends a block for a constraint, or for the arc when no constraint is given, when it has rows.
  void addBlock(const Constraint* constraint, const Entity* arc = nullptr);
  std::vector<std::int32_t> constraintParameters(const Constraint& constraint) const;
  std::vector<std::int32_t> freeParameters(const std::vector<std::int32_t>& held) const;

  // Both leave the trial vector exactly as it was handed in.
  Eigen::VectorXd residuals(const std::vector<double>& trial);
  Eigen::MatrixXd jacobian(std::vector<double>& trial, const std::vector<std::int32_t>& unknowns,
                           const ColumnLookup& columns);
  // The Jacobian entries of one block by central differences, structural zeros
  // included, for callers that keep the matrix in pieces. blockColumns holds the
  // column of each of the block's parameters in their order (-1 for one that is
  // no unknown); emit(i, k, value) receives the entry of the block's row i and
  // its parameter k.
  template <class Emit>
  void differentiateBlock(std::vector<double>& trial, const EquationBlock& block,
                          std::span<const std::int32_t> blockColumns, Emit&& emit);

  static void arcResidual(const EquationSystem& system, const Entity& arc, std::vector<double>& rows);

  // The first entity with the id, or null; constant time for the equations.
  const Entity* entity(std::int32_t id) const {
    if (id >= 0 && std::size_t(id) < byIndex_.size()) return byIndex_[std::size_t(id)];
    return byId_.empty() ? nullptr : farEntity(id);
  }
  Vec2 point(std::int32_t id) const { return pointAt(params, entity(id)); }
  std::vector<std::int32_t> entityParams(std::int32_t id) const;

  // The rows of one block at the present view. No constraint kind has more
  // than two; further values are counted but not kept.
  struct Rows {
    static constexpr std::size_t kCapacity = 2;
    double values[kCapacity];
    std::size_t count = 0;
    void push(double r) {
      if (count < kCapacity) values[count] = r;
      ++count;
    }
  };
  void blockRows(const EquationBlock& block, Rows& rows) const {
    // Trial vectors have the sketch's parameter count; any other view takes
    // the general path, which reads indices beyond it as zero.
    if (block.form == RowForm::General || params.size() != sketch.params.size())
      return generalRows(block, rows);
    const double* x = params.data();
    const auto& at = block.at;
    switch (block.form) {
      case RowForm::Differences:
        rows.push(x[at[0]] - x[at[1]]);
        if (block.rowCount > 1) rows.push(x[at[2]] - x[at[3]]);
        break;
      case RowForm::Extent:
        rows.push(std::abs(x[at[0]] - x[at[1]]) - block.constraint->value);
        break;
      case RowForm::Length:
        rows.push(Vec2{x[at[0]] - x[at[1]], x[at[2]] - x[at[3]]}.length() - block.constraint->value);
        break;
      case RowForm::General:
        break;
    }
  }

 private:
  // Ids are mostly handed out in sequence, so a table indexed by id serves the
  // lookups that every residual evaluation makes; the map takes the rest.
  std::vector<const Entity*> byIndex_;
  std::unordered_map<std::int32_t, const Entity*> byId_;

  const Entity* farEntity(std::int32_t id) const;
  void generalRows(const EquationBlock& block, Rows& rows) const;
  // Chooses a block's form from its constraint, when one applies.
  void chooseForm(EquationBlock& block) const;
};

void constraintResidual(const EquationSystem& system, const Constraint& constraint,
                        std::vector<double>& rows);

// The present value of the constraint's quantity (length, distance, radius, angle …).
double measureConstraint(const Sketch& sketch, const Constraint& constraint);

// Central difference step of a parameter.
inline double differenceStep(double x) {
  return std::abs(x) > 1 ? 1e-7 * std::abs(x) : 1e-7;
}

template <class Emit>
void EquationSystem::differentiateBlock(std::vector<double>& trial, const EquationBlock& block,
                                        std::span<const std::int32_t> blockColumns, Emit&& emit) {
  const std::span<const double> saved = params;
  params = trial;
  for (std::size_t k = 0; k < block.params.size(); ++k) {
    if (blockColumns[k] < 0) continue;
    const std::int32_t p = block.params[k];
    const double x0 = trial[p];
    const double h = differenceStep(x0);
    Rows plus, minus;
    trial[p] = x0 + h;
    blockRows(block, plus);
    trial[p] = x0 - h;
    blockRows(block, minus);
    trial[p] = x0;
    const std::size_t n = std::min({plus.count, minus.count, std::size_t(block.rowCount), Rows::kCapacity});
    for (std::size_t i = 0; i < n; ++i) emit(i, k, (plus.values[i] - minus.values[i]) / (2 * h));
  }
  params = saved;
}

}  // namespace tvk::sketch
