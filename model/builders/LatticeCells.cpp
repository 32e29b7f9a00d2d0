#include "model/builders/LatticeCells.h"

#include <Bnd_Box.hxx>

#include <algorithm>
#include <cmath>
#include <map>

namespace tvk::model {

namespace {

// Far beyond any count the feature accepts, and still exact in a double.
constexpr double kMaxCells = 1e15;

// A run of lattice points along one axis per dimension: lo … hi inclusive,
// in steps of one cell.
struct PointBlock {
  std::array<std::int64_t, 3> lo{}, hi{};
};

double coordinate(const LatticeGrid& grid, int axis, double units) {
  return grid.origin[axis] + grid.cell * units;
}

// The highest half-cell step along the axis whose coordinate the grid keeps,
// found with the very expression that places the ends; -1 when none.
std::int64_t lastHalfStep(const LatticeGrid& grid, int axis) {
  const auto kept = [&](std::int64_t h) { return coordinate(grid, axis, h / 2.0) <= grid.limit[axis]; };
  if (!kept(0)) return -1;
  std::int64_t lo = 0, hi = 2 * (grid.count[axis] + 1);
  if (kept(hi)) return hi;
  while (hi - lo > 1) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    (kept(mid) ? lo : hi) = mid;
  }
  return lo;
}

double component(const gp_XYZ& p, int axis) {
  return p.Coord(axis + 1);
}

// Points covered by at least one block: the blocks are cut at all their
// bounds, and each piece counts once when a block holds it.
double unionSize(const std::vector<PointBlock>& blocks) {
  std::array<std::vector<std::int64_t>, 3> cuts;
  for (const PointBlock& b : blocks)
    for (int a = 0; a < 3; ++a) {
      cuts[a].push_back(b.lo[a]);
      cuts[a].push_back(b.hi[a] + 1);
    }
  for (auto& c : cuts) {
    std::sort(c.begin(), c.end());
    c.erase(std::unique(c.begin(), c.end()), c.end());
  }
  double total = 0;
  for (std::size_t x = 0; x + 1 < cuts[0].size(); ++x)
    for (std::size_t y = 0; y + 1 < cuts[1].size(); ++y)
      for (std::size_t z = 0; z + 1 < cuts[2].size(); ++z) {
        const std::array<std::int64_t, 3> p{cuts[0][x], cuts[1][y], cuts[2][z]};
        const bool covered = std::any_of(blocks.begin(), blocks.end(), [&](const PointBlock& b) {
          for (int a = 0; a < 3; ++a)
            if (p[a] < b.lo[a] || p[a] > b.hi[a]) return false;
          return true;
        });
        if (covered)
          total += double(cuts[0][x + 1] - cuts[0][x]) * double(cuts[1][y + 1] - cuts[1][y]) *
                   double(cuts[2][z + 1] - cuts[2][z]);
      }
  return total;
}

}  // namespace

std::vector<LatticeSegment> unitCell(const QString& type) {
  const gp_XYZ o(0, 0, 0), x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  std::vector<LatticeSegment> cubic{{o, x}, {o, y}, {o, z}};
  if (type == QLatin1String("cubic")) return cubic;
  if (type == QLatin1String("bcc")) {
    std::vector<LatticeSegment> bcc;
    const gp_XYZ centre(0.5, 0.5, 0.5);
    for (double m : {0.0, 1.0})
      for (const gp_XYZ& end : {gp_XYZ(m, 0, 0), gp_XYZ(m, 0, 1), gp_XYZ(m, 1, 0), gp_XYZ(m, 1, 1)})
        bcc.push_back({centre, end});
    return bcc;
  }
  if (type == QLatin1String("octet")) {
    // The cube edges, then both diagonals of the three faces through the
    // origin corner.
    cubic.insert(cubic.end(), {{o, x + y}, {x, y}, {o, x + z}, {x, z}, {o, y + z}, {y, z}});
    return cubic;
  }
  return {};
}

double latticeNodeFactor(const QString& type) {
  if (type == QLatin1String("octet")) return 2.8;
  if (type == QLatin1String("bcc")) return 2.0;
  return 1.6;
}

LatticeGrid::LatticeGrid(const Bnd_Box& box, double cellSize) : cell(cellSize) {
  double lo[3], hi[3];
  box.Get(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);  // widened by the gap
  for (int a = 0; a < 3; ++a) {
    origin[a] = lo[a];
    limit[a] = hi[a] + cellSize;
    count[a] = static_cast<std::int64_t>(std::clamp(std::ceil((hi[a] - lo[a]) / cellSize), 0.0, kMaxCells));
  }
}

gp_Pnt LatticeGrid::point(const gp_XYZ& unit, std::int64_t i, std::int64_t j, std::int64_t k) const {
  return gp_Pnt(coordinate(*this, 0, unit.X() + double(i)), coordinate(*this, 1, unit.Y() + double(j)),
                coordinate(*this, 2, unit.Z() + double(k)));
}

bool LatticeGrid::inside(const gp_Pnt& p) const {
  return !(p.X() > limit[0] || p.Y() > limit[1] || p.Z() > limit[2]);
}

double latticeSolidCount(const LatticeGrid& grid, const std::vector<LatticeSegment>& segments) {
  std::array<std::int64_t, 3> last{};
  for (int a = 0; a < 3; ++a) last[a] = lastHalfStep(grid, a);
  double struts = 0;
  // Ends fall on corners, centres or face points of the cells, each set a
  // lattice of its own, told apart by which coordinates are half steps.
  std::map<std::array<int, 3>, std::vector<PointBlock>> ends;
  for (const LatticeSegment& s : segments) {
    std::array<std::int64_t, 3> cells{};  // the last cell index per axis
    bool any = true;
    for (int a = 0; a < 3; ++a) {
      const auto farEnd = std::llround(2 * std::max(component(s.from, a), component(s.to, a)));
      const std::int64_t room = last[a] - farEnd;
      any = any && room >= 0;
      cells[a] = room >= 0 ? std::min(grid.count[a], room / 2) : -1;
    }
    if (!any) continue;
    struts += double(cells[0] + 1) * double(cells[1] + 1) * double(cells[2] + 1);
    for (const gp_XYZ& end : {s.from, s.to}) {
      std::array<int, 3> halves{};
      PointBlock block;
      for (int a = 0; a < 3; ++a) {
        const auto h = std::llround(2 * component(end, a));
        halves[a] = int(h % 2);
        block.lo[a] = h / 2;
        block.hi[a] = h / 2 + cells[a];
      }
      ends[halves].push_back(block);
    }
  }
  double nodes = 0;
  for (const auto& [halves, blocks] : ends) nodes += unionSize(blocks);
  return struts + nodes;
}

}  // namespace tvk::model
