// The equations of a sketch split into groups that share no unknowns. The
// Jacobian is block diagonal over these groups, and so are J·Jᵀ, its damped
// factorisation and the singular value decomposition, so each group is solved
// and analysed on its own: the cost follows the largest group, not the sketch.
// Small groups use dense matrices; large ones stay sparse.
#pragma once

#include <Eigen/Core>
#include <Eigen/SparseCore>

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCholesky>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "sketch/Equations.h"

namespace tvk::sketch {

// Singular values above this count towards the rank.
double rankThreshold(double largestSingularValue);

// The matrix with every entry that is not a finite number replaced by zero.
// Such a derivative (of a far-off or undefined value) says nothing about how
// the rows depend on each other, and the decompositions give no singular
// values at all for a matrix that holds one.
Eigen::MatrixXd finiteEntries(const Eigen::MatrixXd& m);
Eigen::SparseMatrix<double> finiteEntries(const Eigen::SparseMatrix<double>& m);

class CoupledBlocks {
 public:
  CoupledBlocks(const EquationSystem& system, const ColumnLookup& columns, std::size_t unknownCount);

  // Differentiates the groups at x: all of them, or only those with a non-zero
  // residual when one is given (the others would not move).
  void differentiate(EquationSystem& system, std::vector<double>& x,
                     const Eigen::VectorXd* residual = nullptr);

  // Differentiates at x the groups whose Jacobian was not taken at these
  // values of their unknowns, so that all of them hold the Jacobian at x.
  void refresh(EquationSystem& system, std::vector<double>& x);

  // The damped minimum-norm step −Jᵀ·(J·Jᵀ + λ·(diag(J·Jᵀ) + 1))⁻¹·r over all
  // unknowns; false when a sparse factorisation fails.
  bool step(const Eigen::VectorXd& residual, double lambda, Eigen::VectorXd& delta) const;

  // Numerical rank of the whole Jacobian (after differentiate on all groups).
  // With determined given (one flag per unknown, all set on entry), clears the
  // flag of every unknown that some null-space motion moves.
  std::int32_t rank(std::vector<bool>* determined) const;

  // Groups with more rows or unknowns than this stay sparse; below it the dense
  // decompositions are faster and the singular values decide the rank.
  static constexpr std::int64_t kDenseLimit = 64;

 private:
  using SparseLdlt =
      Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower, Eigen::AMDOrdering<int>>;

  // The ordering and elimination tree of a sparse group's J·Jᵀ, worked out once:
  // every Jacobian of the group has the same pattern (structural zeros are
  // kept), so every damped or shifted product has it too.
  struct Factorisation {
    SparseLdlt ldlt;
    std::vector<int> outer, inner;  // the pattern it was analysed for
  };

  struct Group {
    std::vector<std::int32_t> blocks;
    std::vector<std::int32_t> rows;
    std::vector<std::int32_t> cols;
    bool sparse = false;
    bool current = false;
    bool differentiated = false;
    bool product = false;             // a holds j·jᵀ of the present j
    std::vector<double> at;           // the values of cols at which j or js was taken
    std::vector<std::int32_t> slots;  // a sparse group's place in js of each block's row and parameter
    Eigen::MatrixXd j, a;
    Eigen::SparseMatrix<double> js, as;
    mutable std::shared_ptr<Factorisation> factorisation;  // made by the first factorisation
  };

  // Factorises m, of the pattern of the group's J·Jᵀ, as P·L·D·Lᵀ·Pᵀ into the
  // group's factorisation; false when it fails.
  static bool factorise(const Group& g, const Eigen::SparseMatrix<double>& m);

  void differentiateGroup(Group& g, EquationSystem& system, std::vector<double>& x, bool withProduct);
  // Lays out the pattern of a sparse group's Jacobian and the slots its entries go to.
  void layOut(Group& g) const;
  std::span<const std::int32_t> columnsOf(std::int32_t block) const;
  std::optional<std::int32_t> rankWhenEveryGroupIsFull() const;
  bool takenAt(const Group& g, const std::vector<double>& x) const;

  const EquationSystem& system_;
  std::size_t unknownCount_;
  std::vector<Group> groups_;
  std::vector<std::int32_t> localRow_;      // global row to its row in its group
  std::vector<std::int32_t> localCol_;      // unknown column to its column in its group
  std::vector<std::int32_t> paramOf_;       // unknown column to its parameter
  std::vector<std::int32_t> blockColumns_;  // each block's parameters' columns in turn, -1 for none
  std::vector<std::int32_t> localColumns_;  // the same, as columns in the block's group
  std::vector<std::int32_t> columnStart_;   // block to its first entry there, and the end
};

}  // namespace tvk::sketch
