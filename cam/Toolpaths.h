// Toolpaths of one milling operation for a vertical tool axis: face milling,
// contours, pockets and drilling, with their lengths and run-time estimate.
#pragma once

#include <QString>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pnt.hxx>

#include <cstddef>
#include <functional>
#include <vector>

#include "cam/Records.h"

namespace tvk::cam {

// Writes the moves of one toolpath and sums their lengths and feed time.
struct PathWriter {
  // More moves than a control or the preview can take in reasonable time;
  // a set-up that asks for more is refused.
  static constexpr std::size_t maxMoves = 2'000'000;

  Toolpath toolpath;
  double safeZ = 0;
  gp_Pnt last;
  bool hasLast = false;

  void rapid(const gp_Pnt& p);
  void feed(const gp_Pnt& p, double f);

 private:
  void append(int mode, const gp_Pnt& p, double f);
};

// The cutting heights from below `top` down to `floor`, in equal steps of at
// most `stepdown` (at least 0.01); the last is the floor, the top never one.
// Throws std::runtime_error (German) when more than maxDepthLevels would come out.
std::vector<double> depthLevels(double top, double floor, double stepdown);
constexpr int maxDepthLevels = 100'000;

// The toolpath of one operation; every failure ends as its `error`, the moves
// written before it kept.
Toolpath computeToolpaths(const Setup& setup, const Operation& op, const TopoDS_Shape& body);

// What a drilling operation made from `picked` elements of the 3D selection,
// of which these faces were taken, says when it drills fewer holes than were
// picked (edges, planar or tilted faces, two faces of one hole); empty when
// each pick is a hole of its own.
QString drillShortfall(int picked, const std::vector<TopoDS_Face>& faces);

// True for a horizontal planar face; z its height, up whether its outward normal points to +Z.
bool horizontalPlane(const TopoDS_Face& face, double& z, bool& up);

// The face moved down by z onto the XY plane, its holes kept.
TopoDS_Face flattenFace(const TopoDS_Face& face, double z);

// The wires of a planar offset with arc joins (a face offsets its outer and
// inner wires together); empty when the kernel finds none or fails.
std::vector<TopoDS_Wire> offsetWire(const TopoDS_Shape& shape, double offset);

// The wire as points at height z, in connection order, without repeats.
std::vector<gp_Pnt> sampleWire(const TopoDS_Wire& wire, double z);

// Cuts the points as one pass at height z: down from the safe plane to 1 mm
// above `materialTop` (the height of the material still standing at the
// entry) at rapid, then plunging, along the points, and up again.
void cutPass(PathWriter& writer, const std::vector<gp_Pnt>& points, double z, const Tool& tool,
             double materialTop);

// For tests: called at the start of every flattenFace (empty: none).
void setFlattenFaceHook(std::function<void()> hook);

namespace detail {
struct Heights {
  StockBox stock;
  double stockTop = 0;
  double modelTop = 0;
  double r = 0;
};
void contourPaths(PathWriter& writer, const Operation& op, const TopoDS_Shape& body, const Heights& h);
void pocketPaths(PathWriter& writer, const Operation& op, const Heights& h);
}  // namespace detail

}  // namespace tvk::cam
