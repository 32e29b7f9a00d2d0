// The mate solver's pieces: mate sides reduced to planes, axes and points, the
// placement of a free component for the solver's variables, and the residual
// equations of each mate type.
#pragma once

#include <gp_Trsf.hxx>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace tvk::model {

struct Component;
struct Mate;

// One mate side as geometry, in the component's own coordinates.
struct MateGeom {
  enum Kind : int32_t { Plane = 0, Axis = 1, Point = 2 };

  const Component* component = nullptr;  // null until resolved
  int32_t kind = Point;
  std::array<double, 3> point{0, 0, 0};      // on the plane or axis, or the point itself (mm)
  std::array<double, 3> direction{1, 0, 0};  // unit normal or axis direction; a point keeps (1, 0, 0)
};

// An active mate whose sides were found, ready for solving.
struct ResolvedMate {
  Mate* mate = nullptr;
  MateGeom a;
  MateGeom b;
  double value = 0;  // the value expression's result, 0 when it fails
};

// What the residuals need besides the variables; lives for one solve.
struct MateSolveContext {
  std::map<int, int> offsets;  // component id → first of its six variables
  // By free component, in the order of their variables (offset / 6):
  std::vector<std::array<double, 3>> pivots;  // rotation centre in assembly coordinates
  std::vector<gp_Trsf> bases;                 // placement at the start of the solve
};

// The placement of a component for the variables x: its base rotated by the
// rotation vector about its pivot, then translated. Components without
// variables keep their stored placement.
gp_Trsf placedTrsf(const MateSolveContext& context, const Component& component, const std::vector<double>& x);

// Appends the residuals of one mate at x to `out`. How many depends only on
// the mate's type and the kinds of its sides; a pair the type cannot relate
// gives none and sets the mate's error.
void mateResidual(const MateSolveContext& context, const ResolvedMate& mate, const std::vector<double>& x,
                  std::vector<double>& out);

}  // namespace tvk::model
