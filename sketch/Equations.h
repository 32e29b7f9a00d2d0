// The constraints of a sketch as residual rows on its parameter vector,
// grouped per constraint (and per arc for the implicit radius row), evaluated
// at trial vectors for the solver and the degree-of-freedom analysis.
#pragma once

#include <Eigen/Core>

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "sketch/Sketch.h"

namespace tvk::sketch {

// Parameter index to its column among the unknowns.
using ColumnLookup = std::unordered_map<std::int32_t, std::int32_t>;

struct EquationBlock {
  std::int32_t id = -1;                    // the constraint's id; -1 for an arc's implicit row
  const Constraint* constraint = nullptr;  // not owned; none for an arc block
  const Entity* entity = nullptr;          // the arc of an implicit row
  std::vector<std::int32_t> params;        // parameter indices the rows depend on, ascending
  std::int32_t firstRow = 0;
  std::int32_t rowCount = 0;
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
  // included, for callers that keep the matrix in pieces: emit(row, column, value).
  template <class Emit>
  void differentiateBlock(std::vector<double>& trial, const EquationBlock& block, const ColumnLookup& columns,
                          Emit&& emit);
  // The same with the column of each of the block's parameters given in their
  // order (-1 for one that is no unknown), for callers that differentiate often.
  template <class Emit>
  void differentiateBlock(std::vector<double>& trial, const EquationBlock& block,
                          std::span<const std::int32_t> blockColumns, Emit&& emit);

  static void arcResidual(const EquationSystem& system, const Entity& arc, std::vector<double>& rows);

  // The first entity with the id, or null; constant time for the equations.
  const Entity* entity(std::int32_t id) const;
  Vec2 point(std::int32_t id) const { return pointAt(params, entity(id)); }
  std::vector<std::int32_t> entityParams(std::int32_t id) const;

  // Evaluates one block's rows at the present view.
  void blockRows(const EquationBlock& block, std::vector<double>& rows) const;

 private:
  // Ids are mostly handed out in sequence, so a table indexed by id serves the
  // lookups that every residual evaluation makes; the map takes the rest.
  std::vector<const Entity*> byIndex_;
  std::unordered_map<std::int32_t, const Entity*> byId_;
  std::vector<double> plus_, minus_;  // rows of one block at a parameter's two difference points

  template <class ColumnOf, class Emit>
  void differentiateColumns(std::vector<double>& trial, const EquationBlock& block, ColumnOf&& columnOf,
                            Emit&& emit);
};

void constraintResidual(const EquationSystem& system, const Constraint& constraint,
                        std::vector<double>& rows);

// The present value of the constraint's quantity (length, distance, radius, angle …).
double measureConstraint(const Sketch& sketch, const Constraint& constraint);

// Central difference step of a parameter.
inline double differenceStep(double x) {
  return std::abs(x) > 1 ? 1e-7 * std::abs(x) : 1e-7;
}

template <class ColumnOf, class Emit>
void EquationSystem::differentiateColumns(std::vector<double>& trial, const EquationBlock& block,
                                          ColumnOf&& columnOf, Emit&& emit) {
  const std::span<const double> saved = params;
  params = trial;
  for (std::size_t k = 0; k < block.params.size(); ++k) {
    const std::int32_t column = columnOf(k);
    if (column < 0) continue;
    const std::int32_t p = block.params[k];
    const double x0 = trial[p];
    const double h = differenceStep(x0);
    plus_.clear();
    minus_.clear();
    trial[p] = x0 + h;
    blockRows(block, plus_);
    trial[p] = x0 - h;
    blockRows(block, minus_);
    trial[p] = x0;
    const std::size_t n = std::min({plus_.size(), minus_.size(), std::size_t(block.rowCount)});
    for (std::size_t i = 0; i < n; ++i)
      emit(block.firstRow + std::int32_t(i), column, (plus_[i] - minus_[i]) / (2 * h));
  }
  params = saved;
}

template <class Emit>
void EquationSystem::differentiateBlock(std::vector<double>& trial, const EquationBlock& block,
                                        const ColumnLookup& columns, Emit&& emit) {
  differentiateColumns(
      trial, block,
      [&](std::size_t k) {
        const auto it = columns.find(block.params[k]);
        return it == columns.end() ? std::int32_t(-1) : it->second;
      },
      emit);
}

template <class Emit>
void EquationSystem::differentiateBlock(std::vector<double>& trial, const EquationBlock& block,
                                        std::span<const std::int32_t> blockColumns, Emit&& emit) {
  differentiateColumns(
      trial, block, [&](std::size_t k) { return blockColumns[k]; }, emit);
}

}  // namespace tvk::sketch
