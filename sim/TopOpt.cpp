// The voxel model of a topology optimisation run and the entry point that
// runs model, density loop and body in order.
#include "sim/TopOptSimp.h"

#include "io/KernelGuard.h"
#include "sim/GridThreads.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <Bnd_Box.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Lin.hxx>

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

namespace tvk::sim {

namespace {

// Grid lines classified per chunk; each chunk loads its own intersector, so
// that the threads share nothing but the (read-only) design space.
constexpr std::int64_t kClassifyLines = 64;
// Node distances to a face measured per chunk.
constexpr std::int64_t kDistanceChunk = 256;

bool fail(TopOptResult& result, const QString& message) {
  result.message = message;
  return false;
}

// Cells are cubes whose edge is the longest side divided by n; the other sides are rounded up so
// that the grid covers the box. A box of 100 × 50 × 22 at resolution 30 gives an edge of 3.33 and
// 30 × 15 × 7 cells.
TopOptGrid sizeGrid(const TopoDS_Shape& shape, int resolution) {
  Bnd_Box box;
  // The two false flags ask for a box from the exact geometry, without triangulation or tolerance
  // gap, because its corner becomes the grid origin.
  BRepBndLib::AddOptimal(shape, box, Standard_False, Standard_False);
  double xmin, ymin, zmin, xmax, ymax, zmax;
  box.Get(xmin, ymin, zmin, xmax, ymax, zmax);
  const double dx = xmax - xmin, dy = ymax - ymin, dz = zmax - zmin;
  const int n = std::clamp(resolution, 8, 80);
  TopOptGrid grid;
  grid.cellSize = std::max({dx, dy, dz}) / n;
  // The 1e-9 keeps rounding noise in an exact quotient from adding a whole layer; a very thin side
  // still gets one cell.
  const auto count = [&](double d) { return std::max(1, int(std::ceil(d / grid.cellSize - 1e-9))); };
  grid.nx = count(dx);
  grid.ny = count(dy);
  grid.nz = count(dz);
  grid.x0 = xmin;
  grid.y0 = ymin;
  grid.z0 = zmin;
  return grid;
}

// Cells are classified line by line along x: the line through the centres
// is cut with the faces once, and a centre lies inside when an odd number
// of crossings precede it. Lines that touch an edge or graze a face, and
// centres next to a crossing, ask the solid classifier as every centre
// would otherwise, so the outcome is the classifier's at a fraction of its
// cost.
void classify(const TopoDS_Shape& shape, const TopOptGrid& grid, std::vector<std::uint8_t>& inside,
              const std::atomic<bool>* cancel) {
  // Sized before the threads start: each line writes only its own nx entries, so chunks need no
  // lock. Chunks skipped by a cancel leave zeros that look like outside cells.
  inside.assign(std::size_t(grid.cellCount()), 0);
  const double h = grid.cellSize;
  const double margin = std::max(1e-6, 1e-6 * h);
  GridThreads threads;
  threads.forRange(
      std::int64_t(grid.ny) * grid.nz, kClassifyLines, [&](std::int64_t begin, std::int64_t end) {
        if (cancel && cancel->load()) return;
        IntCurvesFace_ShapeIntersector crossings;
        crossings.Load(shape, 1e-7);
        // Built at the first doubtful centre of a chunk, so chunks with only clear lines never pay
        // for it.
        std::optional<BRepClass3d_SolidClassifier> classifier;
        const auto centre = [&](int i, int j, int k) {
          return gp_Pnt(grid.x0 + (i + 0.5) * h, grid.y0 + (j + 0.5) * h, grid.z0 + (k + 0.5) * h);
        };
        const auto classified = [&](int i, int j, int k) {
          if (!classifier) classifier.emplace(shape);
          classifier->Perform(centre(i, j, k), 1e-7);
          return classifier->State() == TopAbs_IN;
        };
        std::vector<double> hits;
        for (std::int64_t line = begin; line < end; ++line) {
          const int j = int(line % grid.ny), k = int(line / grid.ny);
          const std::size_t first = std::size_t(grid.cell(0, j, k));
          // The line starts at the centre of cell 0, so the centre of cell i has parameter i·h.
          // The range reaches past both ends of the grid, since a crossing left out would flip the
          // parity of the cells behind it.
          crossings.Perform(gp_Lin(centre(0, j, k), gp::DX()), -(grid.nx + 2) * h, 2.0 * (grid.nx + 2) * h);
          bool clean = crossings.IsDone();
          hits.clear();
          for (int n = 1; clean && n <= crossings.NbPnt(); ++n) {
            // Any state but IN means the hit is on the face's boundary, where neighbouring faces
            // may report it twice or not at all. The loop ends at the first such hit; the
            // incomplete list does no harm, as the whole line then goes to the classifier.
            clean = crossings.State(n) == TopAbs_IN && crossings.Transition(n) != IntCurveSurface_Tangent;
            hits.push_back(crossings.WParameter(n));
          }
          std::sort(hits.begin(), hits.end());
          // A line that starts and ends outside a closed solid crosses it an even number of times.
          // An odd count means that a hit is missing or doubled, and so may two hits closer than
          // the margin.
          clean = clean && hits.size() % 2 == 0;
          for (std::size_t n = 1; clean && n < hits.size(); ++n) clean = hits[n] - hits[n - 1] > margin;
          for (int i = 0; i < grid.nx; ++i) {
            const double t = i * h;
            bool in;
            // The position of the first hit at or after t is the number of hits before it. With h
            // = 1 and hits at 2.5 and 7.5, cell 2 has none before it and is outside, cells 3 to 7
            // have one and are inside, cell 8 has two and is outside.
            const auto after = std::lower_bound(hits.begin(), hits.end(), t);
            const bool near = (after != hits.end() && *after - t <= margin) ||
                              (after != hits.begin() && t - *(after - 1) <= margin);
            if (!clean || near)
              in = classified(i, j, k);
            else
              in = (after - hits.begin()) % 2 == 1;
            inside[first + std::size_t(i)] = in ? 1 : 0;
          }
        }
      });
}

}  // namespace

// Each face is handled in two steps: its enlarged bounding box picks candidate nodes cheaply, then
// the exact distance to the bounded face decides.
std::vector<std::int32_t> gridNodesOnFaces(const TopOptGrid& grid, const std::vector<std::uint8_t>& usedNodes,
                                           const std::vector<TopoDS_Shape>& faces) {
  std::vector<std::int32_t> nodes;
  const double h = grid.cellSize;
  for (const TopoDS_Shape& face : faces) {
    if (face.IsNull()) continue;
    Bnd_Box box;
    BRepBndLib::Add(face, box);
    if (box.IsVoid()) continue;
    // One cell width is more than the 0.75·h accepted below, so the box drops no node that the
    // distance test would keep.
    box.Enlarge(h);
    double xmin, ymin, zmin, xmax, ymax, zmax;
    box.Get(xmin, ymin, zmin, xmax, ymax, zmax);
    // The bounds stay doubles until they are clamped, so a face far from the grid cannot overflow
    // an int. Such a face ends up with an upper bound below the lower one and is skipped.
    const auto lower = [h](double v, double o) { return std::max(0.0, std::floor((v - o) / h)); };
    const auto upper = [h](double v, double o, int n) { return std::min(double(n), std::ceil((v - o) / h)); };
    const double i0 = lower(xmin, grid.x0), i1 = upper(xmax, grid.x0, grid.nx);
    const double j0 = lower(ymin, grid.y0), j1 = upper(ymax, grid.y0, grid.ny);
    const double k0 = lower(zmin, grid.z0), k1 = upper(zmax, grid.z0, grid.nz);
    if (i1 < i0 || j1 < j0 || k1 < k0) continue;
    std::vector<std::int32_t> candidates;
    for (int k = int(k0); k <= int(k1); ++k)
      for (int j = int(j0); j <= int(j1); ++j)
        for (int i = int(i0); i <= int(i1); ++i)
          if (usedNodes[std::size_t(grid.node(i, j, k))]) candidates.push_back(grid.node(i, j, k));
    // The distances are independent of each other: measured in parallel,
    // each chunk with its own copy of nothing but the read-only face.
    std::vector<std::uint8_t> near(candidates.size(), 0);
    GridThreads threads;
    threads.forRange(
        std::int64_t(candidates.size()), kDistanceChunk, [&](std::int64_t begin, std::int64_t end) {
          for (std::int64_t c = begin; c < end; ++c) {
            const std::int32_t n = candidates[std::size_t(c)];
            // Inverse of grid.node: with nx = ny = 10, node 146 is i = 146 % 11 = 3, j = 13 % 11 =
            // 2 and k = 146 / 121 = 1.
            const int i = n % (grid.nx + 1), j = (n / (grid.nx + 1)) % (grid.ny + 1),
                      k = n / ((grid.nx + 1) * (grid.ny + 1));
            const TopoDS_Vertex vertex =
                BRepBuilderAPI_MakeVertex(gp_Pnt(grid.x0 + i * h, grid.y0 + j * h, grid.z0 + k * h)).Vertex();
            BRepExtrema_DistShapeShape distance(vertex, face);
            // A face parallel to the grid layers is at most h/2 from the nearest one, so this
            // reach does not fall between two layers. For h = 4 it is 3: a face 1.5 from one layer
            // and 2.5 from the next takes nodes of both, one at 0.5 and 3.5 only of the first.
            near[std::size_t(c)] = distance.IsDone() && distance.Value() <= 0.75 * h;
          }
        });
    for (std::size_t c = 0; c < candidates.size(); ++c)
      if (near[c]) nodes.push_back(candidates[c]);
  }
  // A node on an edge between two faces is collected twice. The duplicate has to go, because the
  // caller divides a load by the number of nodes.
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  return nodes;
}

// Entries of `passive` are only set, never cleared, so calls for the fixtures and for each load
// add up.
void markFixedCells(const TopOptGrid& grid, const std::vector<std::uint8_t>& inside,
                    const std::vector<std::int32_t>& nodes, std::vector<std::uint8_t>& passive) {
  std::vector<std::uint8_t> marked(std::size_t(grid.nodeCount()), 0);
  for (std::int32_t n : nodes) marked[std::size_t(n)] = 1;
  for (int k = 0; k < grid.nz; ++k)
    for (int j = 0; j < grid.ny; ++j)
      for (int i = 0; i < grid.nx; ++i) {
        const std::int32_t c = grid.cell(i, j, k);
        if (!inside[std::size_t(c)]) continue;
        bool hit = false;
        // The bits of `corner` are the offsets in x, y and z: corner 5 is binary 101, one step in
        // x and one in z. The loop stops at the first marked corner.
        for (int corner = 0; corner < 8 && !hit; ++corner)
          hit = marked[std::size_t(grid.node(i + (corner & 1), j + ((corner >> 1) & 1), k + (corner >> 2)))];
        if (hit) passive[std::size_t(c)] = 1;
      }
}

// The order matters: loads need the unknowns' numbering, which needs the fixtures, which need the
// nodes of the inside cells. On failure the model is left half filled and only `result` carries
// the message.
bool buildVoxelModel(const TopOptParams& params, VoxelModel& model, TopOptResult& result) {
  model.grid = sizeGrid(params.designSpace, params.resolution);
  result.grid = model.grid;
  const TopOptGrid& grid = model.grid;

  classify(params.designSpace, grid, result.inside, params.cancel);
  // Checked before the cells are counted, as a cancelled classification would otherwise be
  // reported as a design space that is too small.
  if (params.cancel && params.cancel->load()) return fail(result, kTopOptCancelled);
  model.inside = result.inside;
  if (std::count(model.inside.begin(), model.inside.end(), std::uint8_t(1)) < 8)
    return fail(result, QStringLiteral("Bauraum zu klein für das Gitter – Auflösung erhöhen"));

  // Only nodes with at least one inside cell take part. Any other node would have no stiffness and
  // make the system singular.
  std::vector<std::uint8_t> used(std::size_t(grid.nodeCount()), 0);
  for (int k = 0; k < grid.nz; ++k)
    for (int j = 0; j < grid.ny; ++j)
      for (int i = 0; i < grid.nx; ++i)
        if (model.inside[std::size_t(grid.cell(i, j, k))])
          for (int corner = 0; corner < 8; ++corner)
            used[std::size_t(grid.node(i + (corner & 1), j + ((corner >> 1) & 1), k + (corner >> 2)))] = 1;

  const std::vector<std::int32_t> fixedNodes = gridNodesOnFaces(grid, used, params.fixedFaces);
  if (fixedNodes.empty())
    return fail(result, QStringLiteral("Einspannung trifft keine Gitterknoten – Auflösung erhöhen"));
  model.fixed.assign(used.size(), 0);
  for (std::int32_t n : fixedNodes) model.fixed[std::size_t(n)] = 1;

  // Holds the first of a node's three consecutive unknowns, or −1 where the node is unused or
  // held. If node 0 is held and nodes 1 and 2 are free, the entries are −1, 0 and 3, and freeDofs
  // is 6.
  model.dof.assign(used.size(), -1);
  std::int32_t next = 0;
  for (std::size_t n = 0; n < used.size(); ++n)
    if (used[n] && !model.fixed[n]) {
      model.dof[n] = next;
      next += 3;
    }
  model.freeDofs = next;
  model.load = Eigen::VectorXd::Zero(next);

  model.passive.assign(model.inside.size(), 0);
  markFixedCells(grid, model.inside, fixedNodes, model.passive);

  for (const TopOptLoad& load : params.loads) {
    std::vector<std::int32_t> nodes = gridNodesOnFaces(grid, used, load.faces);
    // Held nodes have no unknown to put a force on. They are removed before the share is computed,
    // so the full force still arrives: 100 N on 25 nodes, 5 of them held, gives 5 N to each of the
    // other 20.
    std::erase_if(nodes, [&](std::int32_t n) { return model.dof[std::size_t(n)] < 0; });
    if (nodes.empty())
      return fail(result,
                  QStringLiteral("Last trifft keine freien Gitterknoten (liegt sie auf der Einspannung?)"));
    const double share = 1.0 / double(nodes.size());
    // Forces are added, not assigned, since the faces of two loads may share nodes.
    for (std::int32_t n : nodes)
      for (int a = 0; a < 3; ++a)
        model.load[model.dof[std::size_t(n)] + a] += load.force[std::size_t(a)] * share;
    markFixedCells(grid, model.inside, nodes, model.passive);
  }
  return true;
}

TopOptResult optimizeTopology(const TopOptParams& params) {
  TopOptResult result;
  try {
    if (params.designSpace.IsNull()) {
      result.message = QStringLiteral("Kein Bauraum");
      return result;
    }
    if (params.fixedFaces.empty()) {
      result.message = QStringLiteral("Mindestens eine Einspannung festlegen");
      return result;
    }
    if (params.loads.empty()) {
      result.message = QStringLiteral("Mindestens eine Last festlegen");
      return result;
    }
    // Declared before the solver, which keeps a reference to it and must be destroyed first. It
    // also has to be complete by then, because the solver's constructor reads the grid, the
    // fixtures, the numbering and the load.
    VoxelModel model;
    if (!buildVoxelModel(params, model, result)) return result;
    const std::unique_ptr<TopOptSolver> solver = makeMultigridSolver(model, params.cancel);
    if (!runSimp(model, params, *solver, result)) return result;
    buildResultBody(model, params, result);
  } catch (const Standard_Failure& failure) {
    // The exception may come from any stage, so the success flag and a partly built shape are
    // reset; the other fields keep what was filled so far.
    result.ok = false;
    result.shape.Nullify();
    result.message = QStringLiteral("Geometriefehler: %1").arg(QString::fromUtf8(failure.GetMessageString()));
  } catch (const std::bad_alloc&) {
    result.ok = false;
    result.shape.Nullify();
    // The advice fits because the cell count grows with the cube of the resolution: going from 30
    // to 60 means up to eight times as many cells.
    result.message = QStringLiteral("Zu wenig Arbeitsspeicher – bitte eine kleinere Auflösung wählen");
  } catch (...) {
    io::logFailure("Topologieoptimierung");  // the user hears the plain failure; the log keeps its cause
    result.ok = false;
    result.shape.Nullify();
    result.message = QStringLiteral("Berechnung fehlgeschlagen");
  }
  return result;
}

}  // namespace tvk::sim
