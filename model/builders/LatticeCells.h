// The unit cells of the lattice feature, the grid of cells laid over a body's
// box, and the number of struts and nodes the grid yields, counted without
// making any of them.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include <gp_Pnt.hxx>
#include <gp_XYZ.hxx>

class Bnd_Box;

namespace tvk::model {

// One strut of a unit cell, its ends in cell units (0, 0.5 or 1).
struct LatticeSegment {
  gp_XYZ from;
  gp_XYZ to;
};

// The struts of "cubic", "bcc" or "octet"; empty for any other text.
std::vector<LatticeSegment> unitCell(const QString& type);

// Node sphere radius over strut radius: larger where more struts meet.
double latticeNodeFactor(const QString& type);

// Cells of edge `cell` from the box minimum; cells 0 … count are visited along
// each axis, and ends beyond `limit` (the box maximum plus one cell) dropped.
struct LatticeGrid {
  std::array<double, 3> origin{};
  std::array<double, 3> limit{};
  std::array<std::int64_t, 3> count{};
  double cell = 0;

  LatticeGrid(const Bnd_Box& box, double cell);
  // The point `unit` (cell units) of cell (i, j, k).
  gp_Pnt point(const gp_XYZ& unit, std::int64_t i, std::int64_t j, std::int64_t k) const;
  bool inside(const gp_Pnt& p) const;
};

// Struts plus node spheres that visiting the grid with these segments makes:
// every segment instance whose ends stay inside, and every distinct end of
// them. A double, as a fine cell on a large body exceeds any integer.
double latticeSolidCount(const LatticeGrid& grid, const std::vector<LatticeSegment>& segments);

}  // namespace tvk::model
