// A material-removal simulator for checking milling programs from outside the
// generator: a height field over the stock, lowered by every cutting move with
// the cutter's footprint, and every rapid checked against the material left.
// It knows nothing of the milling library's records: callers hand it plain
// moves, from toolpaths or from programs read back.
#pragma once

#include <TopoDS_Shape.hxx>

#include <limits>
#include <string>
#include <vector>

namespace tvk::test {

struct SimMove {
  bool rapid = false;
  double x = 0, y = 0, z = 0;
};

struct SimCutter {
  double d = 6;
  bool drill = false;  // a drill with a 118° point; else a flat end mill
};

class MillSimulator {
 public:
  // Raw stock over [xmin, xmax] × [ymin, ymax] up to ztop, in square cells of
  // `cell` mm. Throws std::runtime_error for more than 64 M cells.
  MillSimulator(double xmin, double ymin, double xmax, double ymax, double ztop, double cell = 0.25);

  // Cuts the moves with the cutter. The first move starts where it ends.
  // Rapids whose footprint meets material are recorded, not cut.
  void run(const SimCutter& cutter, const std::vector<SimMove>& moves);

  // One line per rapid that met material: the move's index, target and the depth of the collision.
  const std::vector<std::string>& rapidHits() const { return hits_; }

  int nx() const { return nx_; }
  int ny() const { return ny_; }
  double cell() const { return cell_; }
  double centreX(int i) const { return xmin_ + (i + 0.5) * cell_; }
  double centreY(int j) const { return ymin_ + (j + 0.5) * cell_; }
  double height(int i, int j) const { return h_[static_cast<std::size_t>(j) * nx_ + i]; }
  // The height of the cell holding (x, y); −infinity outside the stock.
  double heightAt(double x, double y) const;

 private:
  double xmin_, ymin_, cell_;
  int nx_ = 0, ny_ = 0;
  std::vector<double> h_;
  std::vector<std::string> hits_;
};

// The body's highest point above every cell centre of the grid (from a fine
// triangulation of a copy of the body); −infinity where no body lies below.
std::vector<double> bodyTopField(const TopoDS_Shape& body, const MillSimulator& grid);

constexpr double noBody = -std::numeric_limits<double>::infinity();

}  // namespace tvk::test
