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
  // With withProduct, also those that hold no J·Jᵀ: every group then holds
  // what differentiate would have given.
  void refresh(EquationSystem& system, std::vector<double>& x, bool withProduct = false);

  // Drops every Jacobian taken so far, keeping the storage and layouts: the
  // groups are as new for the next solve of the same equations.
  void forget();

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

  // The ordering and elimination tree of a sparse group's J·Jᵀ, worked out once:
  // every Jacobian of the group has the same pattern (structural zeros are
  // kept), so every damped or shifted product has it too. Kept per thread for
  // the next solve of the same sketch.
  struct Factorisation;
  // The patterns of a sparse group's J and J·Jᵀ and where the entries go,
  // worked out once per group structure and kept per thread as well.
  struct Layout;

 private:
  using SparseLdlt =
      Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower, Eigen::AMDOrdering<int>>;

  struct Group {
    std::vector<std::int32_t> blocks;
    std::vector<std::int32_t> rows;
    std::vector<std::int32_t> cols;
    bool sparse = false;
    bool current = false;
    bool differentiated = false;
    bool product = false;                  // a holds j·jᵀ of the present j
    std::vector<double> at;                // the values of cols at which j or js was taken
    std::shared_ptr<const Layout> layout;  // of a sparse group, once differentiated
    Eigen::MatrixXd j, a;
    Eigen::SparseMatrix<double> js, as;
    std::vector<std::int32_t>
        productSlots;                    // per pair of entries in one column of js, its product's place in as
    std::vector<std::int32_t> diagonal;  // the diagonal's places in as; empty when one is not stored
    mutable Eigen::SparseMatrix<double> damped;            // the step's as + λ·(diag(as) + 1)
    mutable std::shared_ptr<Factorisation> factorisation;  // made by the first factorisation
  };

  // Factorises m, of the pattern of the group's J·Jᵀ, as P·L·D·Lᵀ·Pᵀ into the
  // group's factorisation; false when it fails.
  static bool factorise(const Group& g, const Eigen::SparseMatrix<double>& m);

  void differentiateGroup(Group& g, EquationSystem& system, std::vector<double>& x, bool withProduct);
  // J·Jᵀ of a sparse group into the pattern laid out for it.
  static void formProduct(Group& g);
  // Lays out the pattern of a sparse group's Jacobian and the slots its entries go to.
  void layOut(Group& g) const;
  static void layOut(Layout& layout, std::vector<std::int32_t> key);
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

struct CoupledBlocks::Layout {
  std::vector<std::int32_t> key;       // the group's size and each entry's row and column, in visiting order
  Eigen::SparseMatrix<double> js, as;  // the patterns of J and J·Jᵀ, all values zero
  std::vector<std::int32_t> slots;     // a block's row and parameter to its place in js; -1 for none
  std::vector<std::int32_t>
      productSlots;                    // per pair of entries in one column of js, its product's place in as
  std::vector<std::int32_t> diagonal;  // the diagonal's places in as; empty when one is not stored
};

struct CoupledBlocks::Factorisation {
  SparseLdlt ldlt;
  std::vector<int> outer, inner;  // the pattern it was analysed for
};

}  // namespace tvk::sketch
