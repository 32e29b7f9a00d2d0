// Damped least-squares solving of a sketch's constraint equations, the
// degrees of freedom that remain, and the test whether a new constraint would
// contradict or repeat the others.
#pragma once

#include <Eigen/Core>

#include <cstdint>
#include <string>
#include <vector>

namespace tvk::sketch {

class Sketch;
struct Constraint;

struct SolveOptions {
  std::vector<std::int32_t> held;  // parameter indices that keep their values (a dragged point)
};

struct SolveResult {
  bool ok = false;              // largest residual at most 1e-7
  std::int32_t iterations = 0;  // accepted steps, at most 200
  double maxResidual = 0;
  std::int32_t dof = 0;                // after the solve
  std::vector<std::int32_t> violated;  // constraint ids still off, only when not ok
};

struct DofReport {
  std::int32_t dof = 0;
};

// Writes the parameters only when the result is ok.
SolveResult solveSketch(Sketch& sketch, const SolveOptions& options = {});
// True when the sketch is, in every byte a solve reads, what a solve left
// that solving again would not change. The key the test built, when it built
// one, is handed out through key.
bool isSolvedAsIs(const Sketch& sketch, std::string* key = nullptr);
// With determined given, it is sized to the parameter count and a set flag
// means that the parameter cannot move any more.
DofReport analyzeDof(const Sketch& sketch, std::vector<bool>* determined = nullptr);
std::int32_t matrixRank(const Eigen::MatrixXd& matrix);
// The candidate is not part of the sketch; the sketch is not changed.
bool wouldOverconstrain(const Sketch& sketch, const Constraint& candidate);

}  // namespace tvk::sketch
