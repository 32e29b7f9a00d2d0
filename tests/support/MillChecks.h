// Cutting milling toolpaths in the material-removal simulator and judging the
// result: rapids into material, gouges below the body's top surface, moves
// outside the stock. Shared by the milling tests and the example-model tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cam/Records.h"
#include "tests/support/MillSimulator.h"

namespace tvk::test {

inline std::vector<SimMove> simMoves(const cam::Toolpath& path) {
  std::vector<SimMove> out;
  out.reserve(path.moves.size());
  for (const cam::Move& m : path.moves) out.push_back({m.mode == cam::Move::Rapid, m.x, m.y, m.z});
  return out;
}

inline SimCutter simCutter(const cam::Tool& tool) {
  return {tool.d, tool.type == 1};
}

struct MillFindings {
  std::vector<std::string> rapidHits;
  std::vector<std::string> gouges;   // first few cells cut deeper than 0.1 mm below the body's top
  std::vector<std::string> outside;  // first few moves beyond the stock grown by r + 1 mm sideways
};

// Cuts the toolpaths one after the other into the simulator (whose grid
// covers the stock) and compares the finished field with the body.
inline MillFindings machine(MillSimulator& sim, const TopoDS_Shape& body, const cam::StockBox& stock,
                            const std::vector<cam::Operation>& ops, const std::vector<cam::Toolpath>& paths) {
  MillFindings f;
  char line[200];
  for (std::size_t k = 0; k < ops.size() && k < paths.size(); ++k) {
    sim.run(simCutter(ops[k].tool), simMoves(paths[k]));
    const double grow = ops[k].tool.d / 2 + 1 + 1e-9;
    for (const cam::Move& m : paths[k].moves)
      if ((m.x < stock.xmin - grow || m.x > stock.xmax + grow || m.y < stock.ymin - grow ||
           m.y > stock.ymax + grow) &&
          f.outside.size() < 5) {
        std::snprintf(line, sizeof line, "operation %zu: move to (%.3f, %.3f, %.3f)", k, m.x, m.y, m.z);
        f.outside.push_back(line);
      }
  }
  f.rapidHits = sim.rapidHits();
  const std::vector<double> top = bodyTopField(body, sim);
  for (int j = 0; j < sim.ny(); ++j)
    for (int i = 0; i < sim.nx(); ++i) {
      const double t = top[static_cast<std::size_t>(j) * sim.nx() + i];
      if (t != noBody && sim.height(i, j) < t - 0.1 && f.gouges.size() < 5) {
        std::snprintf(line, sizeof line, "cell (%.3f, %.3f) cut to %.3f below the body's top %.3f",
                      sim.centreX(i), sim.centreY(j), sim.height(i, j), t);
        f.gouges.push_back(line);
      }
    }
  return f;
}

inline std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace tvk::test
