// Voxel topology optimisation: grid and voxel model, element matrix, the
// density loop with its failures and cancels, the result surface and body.
#include "io/BoundedMesh.h"
#include "io/ShapeBlob.h"
#include "model/builders/MeshToSolid.h"
#include "sim/GridThreads.h"
#include "sim/TopOptSimp.h"
#include "tests/sim/SimTestSupport.h"
#include "tests/sim/StudyFixtures.h"
#include "tests/support/HangGuard.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>

#include <Eigen/Eigenvalues>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>
#include <tuple>

namespace tvk::sim {
namespace {

using test::FaceBox;
using test::facesWhere;

TopoDS_Shape box(double x, double y, double z, gp_Pnt at = gp_Pnt(0, 0, 0)) {
  return BRepPrimAPI_MakeBox(at, x, y, z).Shape();
}

std::vector<TopoDS_Shape> faceAtX(const TopoDS_Shape& body, double x) {
  // Both x bounds have to lie near x, which selects faces lying flat in that plane. Side faces
  // that merely touch it span a range of x and drop out.
  return facesWhere(body,
                    [x](const FaceBox& b) { return std::abs(b.x0 - x) < 1e-3 && std::abs(b.x1 - x) < 1e-3; });
}

// The cantilever of the checks: fixed at x = 0, pulled down at x = length.
TopOptParams cantilever(double length, double height, double depth, int resolution, double force) {
  // The force acts along Y, so a negative value pulls down. Settings not named here, such as
  // volume fraction and iterations, keep their defaults until a test changes them.
  TopOptParams p;
  p.designSpace = box(length, height, depth);
  p.fixedFaces = faceAtX(p.designSpace, 0);
  p.loads = {{faceAtX(p.designSpace, length), {0, force, 0}}};
  p.resolution = resolution;
  return p;
}

TEST(TopOptModel, GridSizesAndInsideCells) {
  struct Case {
    TopoDS_Shape body;
    int resolution;
    int nx, ny, nz;
    double h;
  };
  const TopoDS_Shape bar = box(100, 30, 10);
  // The cell size is the longest side over the resolution, and the other counts round up. At 20
  // the bar gets 100 / 20 = 5 and 20 × 6 × 2 cells; at 8 it gets 12.5, where 30 / 12.5 = 2.4
  // becomes 3. The request for 500 is held to 80.
  const Case cases[] = {{bar, 20, 20, 6, 2, 5.0},
                        {bar, 3, 8, 3, 1, 12.5},  // resolution raised to 8
                        {bar, 500, 80, 24, 8, 1.25},
                        {box(90, 45, 45), 10, 10, 5, 5, 9.0},
                        {box(80, 80, 80), 80, 80, 80, 80, 1.0}};
  for (const Case& c : cases) {
    TopOptParams params;
    params.designSpace = c.body;
    params.resolution = c.resolution;
    VoxelModel model;
    TopOptResult result;
    // Without fixtures the model stops after classifying, grid and cells filled.
    EXPECT_FALSE(buildVoxelModel(params, model, result));
    EXPECT_EQ(result.message, "Einspannung trifft keine Gitterknoten – Auflösung erhöhen");
    EXPECT_EQ(result.grid.nx, c.nx) << c.resolution;
    EXPECT_EQ(result.grid.ny, c.ny) << c.resolution;
    EXPECT_EQ(result.grid.nz, c.nz) << c.resolution;
    EXPECT_NEAR(result.grid.cellSize, c.h, 1e-9);
    EXPECT_EQ(result.inside.size(), std::size_t(c.nx) * c.ny * c.nz);
  }

  // A cylinder ⌀40 × 100 along Z: its volume in cells.
  TopOptParams params;
  params.designSpace = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, 0), gp::DZ()), 20, 100).Shape();
  params.resolution = 20;
  VoxelModel model;
  TopOptResult result;
  // The return value is ignored: with no fixture the call fails as above, but the grid and the
  // cells are already filled in.
  buildVoxelModel(params, model, result);
  EXPECT_EQ(result.grid.nx, 8);
  EXPECT_EQ(result.grid.ny, 8);
  EXPECT_EQ(result.grid.nz, 20);
  const double inside = double(std::count(result.inside.begin(), result.inside.end(), 1));
  // About 1005.3 cells of 5³ = 125. In each layer 52 of the 64 cell centres lie within the circle,
  // which makes 1040 over 20 layers, some 3.4 % more; the 5 % tolerance has to leave room for that
  // stair-step error.
  const double expected = M_PI * 20 * 20 * 100 / 125.0;
  EXPECT_NEAR(inside, expected, 0.05 * expected);
}

// The cells are classified line by line; every centre must get what the
// solid classifier says of it, also on grid lines that run along faces and
// through edges (the block's sides lie on cell boundaries and centres).
TEST(TopOptModel, InsideCellsAreTheClassifiersAnswer) {
  TopoDS_Shape block = box(60, 40, 30);
  // The drill runs from z = -1 to 31 and so overshoots the 30 high block at both ends. The cut
  // then has no coincident end faces to resolve.
  block =
      BRepAlgoAPI_Cut(block, BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(30, 20, -1), gp::DZ()), 10, 32).Shape());
  // Centred on the face x = 60, the sphere bulges out to x = 72. With the small cube added next,
  // which starts at x = -10, the longest side is 82, so the cell size is about 9.11 at resolution
  // 9.
  block = BRepAlgoAPI_Fuse(block, BRepPrimAPI_MakeSphere(gp_Pnt(60, 20, 15), 12).Shape());
  block = BRepAlgoAPI_Fuse(block, box(10, 10, 10, gp_Pnt(-10, 15, 10)));
  for (const int resolution : {9, 24}) {
    TopOptParams params;
    params.designSpace = block;
    params.resolution = resolution;
    VoxelModel model;
    TopOptResult result;
    buildVoxelModel(params, model, result);
    const TopOptGrid& g = result.grid;
    BRepClass3d_SolidClassifier classifier(block);
    int mismatches = 0, insideCount = 0;
    for (int k = 0; k < g.nz; ++k)
      for (int j = 0; j < g.ny; ++j)
        for (int i = 0; i < g.nx; ++i) {
          const double h = g.cellSize;
          classifier.Perform(gp_Pnt(g.x0 + (i + 0.5) * h, g.y0 + (j + 0.5) * h, g.z0 + (k + 0.5) * h), 1e-7);
          // A centre that the classifier reports as lying on the boundary counts as outside, and
          // the voxel model has to follow the same convention.
          const bool in = classifier.State() == TopAbs_IN;
          insideCount += in;
          mismatches += in != bool(result.inside[std::size_t(g.cell(i, j, k))]);
        }
    EXPECT_EQ(mismatches, 0) << resolution;
    // Without this, a body classified as empty on both sides would pass with no mismatches.
    EXPECT_GT(insideCount, 0);
  }
}

TEST(TopOptModel, LoadsShareTheirForceAmongTheFreeNodes) {
  // 40 × 40 × 10 at resolution 8: h 5, the loaded face x = 40 holds 9 × 3 nodes.
  TopOptParams params = cantilever(40, 40, 10, 8, 0);
  // Two loads on the same face, so their shares have to add up at the same nodes instead of the
  // second replacing the first.
  params.loads = {{faceAtX(params.designSpace, 40), {0, 0, -270}},
                  {faceAtX(params.designSpace, 40), {27, 0, 0}}};
  VoxelModel model;
  TopOptResult result;
  ASSERT_TRUE(buildVoxelModel(params, model, result)) << result.message.toStdString();
  // 243 nodes less the 27 on the fixed face leave 216 free ones with three unknowns each, 648 in
  // all.
  EXPECT_EQ(model.freeDofs, 3 * (9 * 9 * 3 - 9 * 3));
  const TopOptGrid& g = model.grid;
  // dof gives the index of a node's x unknown, with y and z right behind it. The check for a
  // negative index has to come first, since the value is used to index the load vector.
  const std::int32_t d = model.dof[std::size_t(g.node(8, 4, 1))];
  ASSERT_GE(d, 0);
  EXPECT_DOUBLE_EQ(model.load[d], 1.0);
  // Equal shares: -270 over 27 nodes is -10. A split by area would give this inner node 25 of 400
  // mm², or -16.875, so the line also pins down the method of sharing.
  EXPECT_DOUBLE_EQ(model.load[d + 2], -10.0);
  EXPECT_NEAR(model.load.sum(), 27 - 270, 1e-9);
  // The cells at the fixed and the loaded end are passive, the rest not.
  EXPECT_EQ(std::count(model.passive.begin(), model.passive.end(), 1), 2 * 8 * 2);
}

TEST(TopOptSimp, BrickMatrixHasTheRigidMotionsAsItsOnlyNullSpace) {
  const BrickMatrix& K = brickStiffness();
  EXPECT_NEAR((K - K.transpose()).cwiseAbs().maxCoeff(), 0, 1e-15);
  // A row sum is the force that results when every node moves by (1, 1, 1). Such a translation
  // strains nothing, so it must vanish.
  EXPECT_NEAR(K.rowwise().sum().cwiseAbs().maxCoeff(), 0, 1e-14);
  for (int d = 0; d < 24; ++d) EXPECT_NEAR(K(d, d), 55.0 / 234.0, 1e-14);
  const Eigen::SelfAdjointEigenSolver<BrickMatrix> eigen(K);
  const auto& values = eigen.eigenvalues();  // ascending
  // Three translations and three rotations cost no energy. A seventh value near zero would mean
  // that the brick can deform without resistance, and the global system could then become singular
  // or badly conditioned.
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(values[i], 0, 1e-12);
  EXPECT_GT(values[6], 1e-3);
}

TEST(TopOptRun, FailuresInTheirOrder) {
  const TopoDS_Shape cube = box(20, 20, 20);
  const TopoDS_Shape other = box(10, 10, 10, gp_Pnt(70, 0, 0));
  struct Case {
    TopOptParams params;
    const char* message;
  };
  // Each case gets past the checks that stop the ones before it, so the list also fixes the order
  // in which the conditions are tested.
  std::vector<Case> cases;
  cases.push_back({TopOptParams{}, "Kein Bauraum"});
  TopOptParams noFixture;
  noFixture.designSpace = cube;
  cases.push_back({noFixture, "Mindestens eine Einspannung festlegen"});
  TopOptParams noLoad = noFixture;
  noLoad.fixedFaces = faceAtX(cube, 0);
  cases.push_back({noLoad, "Mindestens eine Last festlegen"});
  // At resolution 8 the cells are 100 / 8 = 12.5 wide against a section of 2 × 2, so the grid is
  // too coarse to catch the rod.
  TopOptParams rod = cantilever(100, 2, 2, 8, -10);
  cases.push_back({rod, "Bauraum zu klein für das Gitter – Auflösung erhöhen"});
  TopOptParams farFixture = cantilever(20, 20, 20, 8, -10);
  // The face comes from a body at x = 70, far beyond the cube's end at x = 20, so no grid node can
  // lie on it.
  farFixture.fixedFaces = faceAtX(other, 70);
  cases.push_back({farFixture, "Einspannung trifft keine Gitterknoten – Auflösung erhöhen"});
  TopOptParams loadOnFixture = cantilever(20, 20, 20, 8, -10);
  // The nodes on this face are all fixed, which leaves the force without a free unknown to act on.
  loadOnFixture.loads[0].faces = loadOnFixture.fixedFaces;
  cases.push_back({loadOnFixture, "Last trifft keine freien Gitterknoten (liegt sie auf der Einspannung?)"});
  // A quarter of the cells are passive: 0.05 of the cube cannot hold them.
  TopOptParams smallFraction = cantilever(20, 20, 20, 8, -10);
  // The grid has 8³ = 512 cells, and the two end layers hold 2 × 64 = 128 passive ones. A fraction
  // of 0.05 allows only 25.6 cells' worth of material.
  smallFraction.volumeFraction = 0.05;
  cases.push_back(
      {smallFraction, "Volumenanteil zu klein für die festen Bereiche an Lasten und Einspannung"});
  for (const Case& c : cases) {
    const TopOptResult result = optimizeTopology(c.params);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message.toStdString(), c.message);
    // A failed run hands back neither a body nor densities nor a history, so a caller cannot
    // mistake a partial state for a result.
    EXPECT_TRUE(result.shape.IsNull());
    EXPECT_TRUE(result.density.empty());
    EXPECT_TRUE(result.compliance.empty());
  }
}

// Checks 4 and 5: the cantilever at resolution 36, with a small and a huge
// force; the mended bisection holds the fraction at both.
TEST(TopOptRun, CantileverKeepsItsFractionAndBuildsAValidBody) {
  // The forces differ by a factor of 10⁴, and compliance grows with the square of the force, so it
  // differs by 10⁸ for the same layout. The volume fraction must not depend on that scale.
  for (const double force : {-500.0, -5e6}) {
    TopOptParams params = cantilever(120, 40, 10, 36, force);
    params.volumeFraction = 0.4;
    params.iterations = 30;
    // The huge force runs smoothed: its body keeps every triangle as a face.
    params.smooth = force != -500.0;
    std::vector<double> fractions;
    // Returning true lets the loop go on. The lambda writes to fractions by reference, so the
    // vector has to outlive the call to optimizeTopology.
    params.progress = [&](std::int32_t, double, double fraction) {
      fractions.push_back(fraction);
      return true;
    };
    const TopOptResult result = optimizeTopology(params);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    ASSERT_FALSE(fractions.empty());
    EXPECT_EQ(fractions.size(), result.compliance.size());
    const double allowed = force == -500.0 ? 0.005 : 0.01;
    for (double f : fractions) EXPECT_NEAR(f, 0.4, allowed) << force;
    EXPECT_LT(result.compliance.back(), 0.5 * result.compliance.front());
    // The cell size is 120 / 36 = 3.33, which divides 40 into 12 and 10 into 3 cells.
    EXPECT_EQ(result.density.size(), std::size_t(36 * 12 * 3));
    const test::ShapeMeasure body = test::measure(result.shape);
    EXPECT_TRUE(body.valid) << force;  // BRepCheck_Analyzer
    EXPECT_EQ(body.solids, 1);
    // What follows holds for the unsmoothed body alone: smoothing moves vertices off the grid
    // planes, so its faces need not be parallel to the axes.
    if (force != -500.0) continue;

    EXPECT_GT(body.volume, 0);
    for (const double x : {0.0, 120.0}) {
      // A distance of practically zero shows that material reaches both the fixed and the loaded
      // end.
      BRepExtrema_DistShapeShape touch(result.shape, faceAtX(params.designSpace, x).front());
      EXPECT_LT(touch.Value(), 1e-6) << x;
    }
    for (TopExp_Explorer e(result.shape, TopAbs_FACE); e.More(); e.Next()) {
      const BRepAdaptor_Surface surface(TopoDS::Face(e.Current()));
      // ASSERT rather than EXPECT, because asking the adaptor for its plane throws when the
      // surface is of another type.
      ASSERT_EQ(surface.GetType(), GeomAbs_Plane);
      const gp_Dir n = surface.Plane().Axis().Direction();
      // The largest component of a unit vector is 1 only if it points along an axis, as the
      // normals of voxel sides do.
      EXPECT_NEAR(std::max({std::abs(n.X()), std::abs(n.Y()), std::abs(n.Z())}), 1.0, 1e-9);
    }
  }
}

// The fast solve against Eigen's conjugate gradients on the assembled
// matrix (the plain method), and against itself on one and on three threads.
TEST(TopOptSimp, MultigridAgreesWithAssembledSolveOnAnyThreadCount) {
  TopOptParams params = cantilever(120, 40, 20, 30, -500);
  params.volumeFraction = 0.4;
  params.iterations = 8;
  VoxelModel model;
  TopOptResult built;
  ASSERT_TRUE(buildVoxelModel(params, model, built));
  // Runs the same density loop on the same model, so differences can come only from the solver or
  // the thread count. The variable is set first, so that it covers both building the solver and
  // running it.
  const auto history = [&](bool plain, const char* threads) {
    test::ScopedEnv env("OMP_NUM_THREADS", QByteArray(threads));
    const std::unique_ptr<TopOptSolver> solver =
        plain ? makeTripletSolver(model, nullptr) : makeMultigridSolver(model, nullptr);
    TopOptResult result;
    EXPECT_TRUE(runSimp(model, params, *solver, result)) << result.message.toStdString();
    return result.compliance;
  };
  const std::vector<double> plain = history(true, "1");
  const std::vector<double> one = history(false, "1");
  const std::vector<double> three = history(false, "3");
  ASSERT_EQ(plain.size(), one.size());
  // The two solvers approach the solution by different routes, so they are compared with a
  // relative tolerance.
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_NEAR(one[i], plain[i], 1e-4 * plain[i]) << i;
  // Exact equality is intended. Floating-point addition depends on its order, so the parallel sums
  // have to be grouped the same way whatever the number of threads.
  EXPECT_EQ(one, three);
}

TEST(TopOptSimp, FilterRadiusAtOrBelowZeroActsLikeOne) {
  TopOptParams params = cantilever(40, 20, 10, 12, -100);
  params.iterations = 5;
  VoxelModel model;
  TopOptResult built;
  ASSERT_TRUE(buildVoxelModel(params, model, built));
  std::vector<std::vector<double>> densities;
  for (const double radius : {1.0, 0.0, -2.0}) {
    params.filterRadius = radius;
    // A new solver for each radius, so no state from the previous run can influence the
    // comparison.
    const std::unique_ptr<TopOptSolver> solver = makeMultigridSolver(model, nullptr);
    TopOptResult result;
    ASSERT_TRUE(runSimp(model, params, *solver, result));
    for (double d : result.density) ASSERT_TRUE(std::isfinite(d));
    densities.push_back(result.density);
  }
  // The run with radius 1 is the reference. Bitwise equality shows that the other radii take the
  // same path and are not merely close to it.
  EXPECT_EQ(densities[0], densities[1]);
  EXPECT_EQ(densities[0], densities[2]);
}

TEST(TopOptRun, CancelByCallbackAndByFlag) {
  TopOptParams params = cantilever(60, 20, 10, 12, -100);
  // Iterations count from 1 and the compliance is recorded before the callback is asked, so
  // refusing at the third leaves three values in the history.
  params.progress = [](std::int32_t iteration, double, double) { return iteration < 3; };
  const TopOptResult byCallback = optimizeTopology(params);
  EXPECT_FALSE(byCallback.ok);
  EXPECT_EQ(byCallback.message, "Abgebrochen");
  EXPECT_EQ(byCallback.compliance.size(), 3u);
  EXPECT_GT(byCallback.fraction, 0);
  EXPECT_TRUE(byCallback.density.empty());

  // The flag set while the first system is being solved, on the largest
  // grid this test affords (a 100 mm cube at resolution 64: 262 144 cells).
  struct Announcing final : TopOptSolver {
    std::unique_ptr<TopOptSolver> inner;
    // Written by the solving thread and polled by the watcher, hence atomic.
    std::atomic<bool> started{false};
    SolveOutcome solve(const std::vector<double>& modulus, Eigen::VectorXd& U) override {
      started = true;
      return inner->solve(modulus, U);
    }
  };
  std::atomic<bool> cancel{false};
  TopOptParams cube = cantilever(100, 100, 100, 64, -1000);
  cube.cancel = &cancel;
  VoxelModel model;
  TopOptResult flagged;
  ASSERT_TRUE(buildVoxelModel(cube, model, flagged));
  Announcing solver;
  // The solver gets the same flag as the parameters, which lets it stop in the middle of a solve
  // and not only between iterations.
  solver.inner = makeMultigridSolver(model, &cancel);
  using Clock = std::chrono::steady_clock;
  // Written by the watcher and read here after join(), which orders the two accesses; a plain
  // variable is enough.
  Clock::time_point setAt;
  std::thread watcher([&] {
    while (!solver.started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The delay puts the cancel inside the first solve. The grid therefore has to stay large
    // enough for that solve to last longer than 300 ms, or the checks for an empty history below
    // would fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Taken before the flag is raised, so the measured span cannot come out shorter than the real
    // reaction time.
    setAt = Clock::now();
    cancel = true;
  });
  // This must not become an ASSERT: returning before join() would destroy a thread that is still
  // joinable, which ends the program.
  EXPECT_FALSE(runSimp(model, cube, solver, flagged));
  const auto ended = Clock::now();
  watcher.join();
  EXPECT_EQ(flagged.message, "Abgebrochen");
  EXPECT_TRUE(flagged.compliance.empty());
  EXPECT_TRUE(flagged.density.empty());
  // A user's cancel takes effect within a second on a quiet machine; here it
  // only must not hang.
  EXPECT_LT(ended - setAt, tvk::test::kHangGuard);
}

// Check 6: meshes of a few cells, closed and outward, with their bodies.
TEST(TopOptSurface, ClosedOutwardMeshesAndTheirBodies) {
  struct Case {
    const char* name;
    std::vector<std::array<int, 3>> cells;
    // Two triangles per exposed cell side, with vertices shared. The L has 3 × 6 - 2 × 2 = 14
    // sides and so 28 triangles, and 16 - 28 / 2 = 2 is Euler's number for a closed surface
    // without holes.
    std::size_t vertices, triangles;
    int faces;  // of the unsmoothed body
  };
  const Case cases[] = {
      {"one cell", {{0, 0, 0}}, 8, 12, 6},
      {"two cells", {{0, 0, 0}, {1, 0, 0}}, 12, 20, 6},
      {"block",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}},
       26,
       48,
       6},
      {"L", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 16, 28, 8}};
  TopOptGrid g;
  g.nx = g.ny = g.nz = 3;
  // A cell size other than 1 and an origin away from zero make an error in either show up in the
  // signed volume or the positions. The cells used touch the lower grid border, where the surface
  // has to close as well.
  g.cellSize = 2.5;
  g.x0 = -1;
  g.y0 = 2;
  g.z0 = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> solid(std::size_t(g.cellCount()), 0);
    for (const auto& cell : c.cells) solid[std::size_t(g.cell(cell[0], cell[1], cell[2]))] = 1;
    const VoxelSurface plain = voxelSurface(g, solid, false);
    EXPECT_EQ(plain.positions.size(), c.vertices);
    EXPECT_EQ(plain.triangles.size(), c.triangles);
    // Closed: every edge in exactly two triangles, once each way.
    std::map<std::pair<int, int>, int> directed;
    // Counts each side of a triangle in its own direction. Neighbours with the same winding run
    // along their common edge in opposite directions, so a repeated direction means a flipped
    // triangle or a contact of more than two.
    for (const auto& t : plain.triangles)
      for (int l = 0; l < 3; ++l) ++directed[{t[std::size_t(l)], t[std::size_t((l + 1) % 3)]}];
    for (const auto& [edge, count] : directed) {
      EXPECT_EQ(count, 1);
      EXPECT_EQ(directed.count({edge.second, edge.first}), 1u);
    }
    // Outward: the signed volume is the cells' volume.
    double volume = 0;
    for (const auto& t : plain.triangles) {
      const auto& a = plain.positions[std::size_t(t[0])];
      const auto& b = plain.positions[std::size_t(t[1])];
      const auto& d = plain.positions[std::size_t(t[2])];
      // Adds the signed tetrahedra between the origin and each triangle. On a closed surface the
      // parts outside the body cancel, wherever the origin lies; inward triangles would make the
      // sum negative. One cell gives 15.625.
      volume += (a[0] * (b[1] * d[2] - b[2] * d[1]) - a[1] * (b[0] * d[2] - b[2] * d[0]) +
                 a[2] * (b[0] * d[1] - b[1] * d[0])) /
                6;
    }
    EXPECT_NEAR(volume, double(c.cells.size()) * 2.5 * 2.5 * 2.5, 1e-9);

    std::vector<gp_Pnt> points;
    for (const auto& p : plain.positions) points.emplace_back(p[0], p[1], p[2]);
    std::vector<tvk::model::MeshTriangle> triangles(plain.triangles.begin(), plain.triangles.end());
    const TopoDS_Shape body = tvk::model::meshToSolid(points, triangles, true, nullptr);
    // Coplanar triangles are merged into one face here, so the 48 triangles of the block leave
    // just 6 faces.
    EXPECT_EQ(test::measure(body).faces, c.faces);
    EXPECT_NEAR(test::measure(body).volume, volume, 1e-6);

    const VoxelSurface smooth = voxelSurface(g, solid, true);
    // Smoothing may move the vertices but has to leave the connectivity alone, which keeps the
    // closedness checked above valid for the smoothed surface too.
    EXPECT_EQ(smooth.triangles, plain.triangles);
    EXPECT_NE(smooth.positions, plain.positions);
  }
}

// Islands and enclosed voids of a result: two pieces become two solids, a
// void inside a block the block's inner shell; both valid, with the cells'
// volume.
TEST(TopOptSurface, PiecesAndCavitiesBecomeValidBodies) {
  TopOptGrid g;
  g.nx = g.ny = g.nz = 5;
  g.cellSize = 1;
  struct Case {
    bool cavity;
    int solids, shells;
    double volume;
  };
  // Two separate cells give two solids with one shell each. The hollow block is one solid with an
  // outer and an inner shell and a volume of 125 - 1 = 124.
  for (const Case& c : {Case{false, 2, 2, 2.0}, Case{true, 1, 2, 124.0}}) {
    std::vector<std::uint8_t> solid(125, c.cavity ? 1 : 0);
    if (c.cavity) {
      solid[std::size_t(g.cell(2, 2, 2))] = 0;
    } else {
      solid[std::size_t(g.cell(0, 0, 0))] = 1;
      // Far enough from the first cell that the two share no corner or edge; such a contact would
      // make the surface non-manifold.
      solid[std::size_t(g.cell(3, 3, 3))] = 1;
    }
    const VoxelSurface surface = voxelSurface(g, solid, false);
    std::vector<gp_Pnt> points;
    for (const auto& p : surface.positions) points.emplace_back(p[0], p[1], p[2]);
    const std::vector<tvk::model::MeshTriangle> triangles(surface.triangles.begin(), surface.triangles.end());
    const test::ShapeMeasure body = test::measure(tvk::model::meshToSolid(points, triangles, true, nullptr));
    EXPECT_TRUE(body.valid) << c.cavity;
    EXPECT_EQ(body.solids, c.solids);
    EXPECT_EQ(body.shells, c.shells);
    EXPECT_NEAR(body.volume, c.volume, 1e-9);
  }
}

// The triangles handed on with a smoothed result are the ones the kernel's
// own mesher makes for its faces (same corners, same side facing out); the
// mesher and the display's bounded meshing keep them, and so does the
// document's packing. Faces of more than three sides are left alone.
TEST(TopOptSurface, FaceTrianglesAreTheMeshersOwn) {
  TopOptGrid g;
  g.nx = g.ny = g.nz = 3;
  g.cellSize = 2.5;
  g.x0 = -1;
  std::vector<std::uint8_t> solid(std::size_t(g.cellCount()), 0);
  for (const auto& cell : {std::array<int, 3>{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 1}})
    solid[std::size_t(g.cell(cell[0], cell[1], cell[2]))] = 1;
  const auto bodyOf = [&](bool smooth) {
    const VoxelSurface surface = voxelSurface(g, solid, smooth);
    std::vector<gp_Pnt> points;
    for (const auto& p : surface.positions) points.emplace_back(p[0], p[1], p[2]);
    const std::vector<tvk::model::MeshTriangle> triangles(surface.triangles.begin(), surface.triangles.end());
    // Only the plain surface has its coplanar triangles merged. The smoothed one keeps a face per
    // triangle, which attachFaceTriangles relies on.
    return tvk::model::meshToSolid(points, triangles, !smooth, nullptr);
  };
  const TopoDS_Shape unified = bodyOf(false);
  EXPECT_EQ(attachFaceTriangles(unified), 0);
  EXPECT_FALSE(BRepTools::Triangulation(unified, 1e-3));

  const TopoDS_Shape body = bodyOf(true);
  const int faces = test::measure(body).faces;
  // Four cells joined at three sides expose 24 - 6 = 18 sides, or 36 triangles. A count near that
  // shows that the faces were not merged.
  ASSERT_GT(faces, 20);
  EXPECT_EQ(attachFaceTriangles(body), faces);
  EXPECT_EQ(attachFaceTriangles(body), 0);  // given once
  // True only if the faces carry triangles with a recorded deflection within the limit. Planar
  // triangles are exact, so even 1e-9 has to be met.
  EXPECT_TRUE(BRepTools::Triangulation(body, 1e-9, Standard_True));

  // Copies the geometry but not the triangles, so that the mesher has to make its own for the
  // reference instead of keeping the attached ones.
  const TopoDS_Shape reference = BRepBuilderAPI_Copy(body, Standard_True, Standard_False).Shape();
  ASSERT_FALSE(BRepTools::Triangulation(reference, 1e-3));
  BRepMesh_IncrementalMesh(reference, 0.01, Standard_False, 0.2);
  // The outward normal of a face's triangles and their corners, as the
  // display reads them.
  const auto triangleOf = [](const TopoDS_Shape& shape) {
    const TopoDS_Face face = TopoDS::Face(shape);
    TopLoc_Location location;
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(face, location);
    std::vector<gp_Pnt> corners;
    gp_Vec normal;
    if (mesh.IsNull() || mesh->NbTriangles() != 1) return std::make_pair(corners, normal);
    int a, b, c;
    mesh->Triangle(1).Get(a, b, c);
    for (int n : {a, b, c}) corners.push_back(mesh->Node(n));
    // Computed before the corners are sorted, because sorting destroys the winding. A reversed
    // face stores its triangles against its outward side, hence the flip below.
    normal = gp_Vec(corners[0], corners[1]).Crossed(gp_Vec(corners[0], corners[2]));
    if (face.Orientation() == TopAbs_REVERSED) normal.Reverse();
    // The mesher may start a triangle at another corner. Sorting by coordinates lets the corners
    // be compared pair by pair.
    std::sort(corners.begin(), corners.end(), [](const gp_Pnt& p, const gp_Pnt& q) {
      return std::make_tuple(p.X(), p.Y(), p.Z()) < std::make_tuple(q.X(), q.Y(), q.Z());
    });
    return std::make_pair(corners, normal);
  };
  std::vector<const Poly_Triangulation*> given;
  int compared = 0;
  // The copy keeps the order of the faces, so both explorers can advance together. The loop ends
  // with the shorter one, which is why the count is checked afterwards.
  for (TopExp_Explorer ours(body, TopAbs_FACE), theirs(reference, TopAbs_FACE); ours.More() && theirs.More();
       ours.Next(), theirs.Next(), ++compared) {
    const auto [corners, normal] = triangleOf(ours.Current());
    const auto [kernelCorners, kernelNormal] = triangleOf(theirs.Current());
    ASSERT_EQ(corners.size(), 3u);
    ASSERT_EQ(kernelCorners.size(), 3u) << "the mesher made more than one triangle";
    for (int n = 0; n < 3; ++n)
      EXPECT_LT(corners[std::size_t(n)].Distance(kernelCorners[std::size_t(n)]), 1e-12);
    EXPECT_GT(normal.Dot(kernelNormal), 0);
    TopLoc_Location location;
    given.push_back(BRep_Tool::Triangulation(TopoDS::Face(ours.Current()), location).get());
  }
  EXPECT_EQ(compared, faces);

  // Counts the faces that still hold the very same triangulation object. Comparing pointers also
  // catches a mesh that was replaced by an equal one.
  const auto kept = [&](const TopoDS_Shape& shape) {
    std::size_t n = 0, same = 0;
    for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next(), ++n) {
      TopLoc_Location location;
      same +=
          n < given.size() && BRep_Tool::Triangulation(TopoDS::Face(e.Current()), location).get() == given[n];
    }
    return same;
  };
  BRepMesh_IncrementalMesh(body, 0.01, Standard_False, 0.2);
  EXPECT_EQ(kept(body), given.size());
  EXPECT_TRUE(tvk::io::meshWithinBudget(body, 0.01, 0.2).isEmpty());
  EXPECT_EQ(kept(body), given.size());
  // Blob and back yields a new shape, so pointers no longer serve; the strict deflection shows
  // that the triangles survived.
  EXPECT_TRUE(
      BRepTools::Triangulation(tvk::io::shapeFromBlob(tvk::io::shapeToBlob(body)), 1e-9, Standard_True));
}

TEST(TopOptSurface, RepairFillsEdgeAndCornerContacts) {
  TopOptGrid g;
  g.nx = g.ny = g.nz = 2;
  g.cellSize = 1;
  struct Case {
    std::vector<std::array<int, 3>> cells, added;
  };
  // An edge contact takes one extra cell, a corner contact two, after which a path leads across
  // full sides: (0,0,0), (1,0,0), (1,0,1), (1,1,1). Other cells would join them too, so the cases
  // also fix which ones are chosen.
  const Case cases[] = {{{{0, 0, 0}, {1, 1, 0}}, {{0, 1, 0}}},
                        {{{0, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {1, 0, 1}}}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> solid(8, 0), expected(8, 0);
    for (const auto& cell : c.cells) solid[std::size_t(g.cell(cell[0], cell[1], cell[2]))] = 1;
    // Starts from the given cells, so a repair that removed one of them would fail as well.
    expected = solid;
    for (const auto& cell : c.added) expected[std::size_t(g.cell(cell[0], cell[1], cell[2]))] = 1;
    repairContacts(g, solid);
    EXPECT_EQ(solid, expected);
  }
}

// A failure inside a worker's task reaches the caller instead of ending the
// program, and the pool stays usable.
TEST(GridThreads, TaskFailureReachesTheCaller) {
  GridThreads threads(3);
  EXPECT_THROW(threads.run(64,
                           [](std::int64_t t) {
                             // A single task out of 64 throws, so the exception has to get past
                             // workers that finish normally.
                             if (t == 37) throw std::bad_alloc();
                           }),
               std::bad_alloc);
  // Uses the same pool after the failure. Each range returns its own length, so the total is right
  // only if the ranges add up to the full count.
  EXPECT_DOUBLE_EQ(threads.sum(100000, [](std::int64_t b, std::int64_t e) { return double(e - b); }),
                   100000.0);
}

}  // namespace
}  // namespace tvk::sim
