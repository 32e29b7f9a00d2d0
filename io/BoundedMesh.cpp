#include "io/BoundedMesh.h"
#include "io/Allocator.h"

#include "io/KernelGuard.h"
#include "io/KernelStream.h"
#include "io/ProgressBridge.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepMesh_Context.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepMesh_MeshAlgoFactory.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <IMeshData_Face.hxx>
#include <IMeshData_Model.hxx>
#include <IMeshTools_MeshAlgo.hxx>
#include <IMeshTools_ModelAlgo.hxx>
#include <Message_ProgressIndicator.hxx>
#include <Message_ProgressScope.hxx>
#include <OSD_Parallel.hxx>
#include <OSD_ThreadPool.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Vec.hxx>

#include <QLocale>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <latch>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(TVK_KERNEL_TBB)
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/task_arena.h>
#endif

namespace tvk::io {
namespace {

constexpr qint64 kMeshBudget = qint64(1) << 30;
// The mesher's working set per triangle made on one thread: on spheres and
// tori about 1.7 to 2.9 KB at the peak, the process's own memory included;
// the kernel's sample hammer grows the address space by 0.9 KB a triangle
// (854 MB at the peak for 946 856 triangles).
constexpr qint64 kBytesPerTriangle = 1024;
// Samples per parameter direction of a face; B-spline faces get two per
// knot span up to the most.
constexpr int kFewestSamples = 8;
constexpr int kMostSamples = 128;
constexpr int kEdgeSamples = 16;
// The kernel's meshes of spheres and tori come out at about four triangles
// per pair of segments along the two directions.
constexpr double kTrianglesPerCell = 4.0;
// Triangles per cell of the refinement's size on faces refined point by
// point: on the kernel's sample hammer its faces came out at 2 to 20 per
// cell, 8 at the median.
constexpr double kRefinedTrianglesPerCell = 8.0;
// Meshing faces in parallel, every thread holds a large face's working set
// and reserves memory of its own besides; a long swept face took five times
// the memory per triangle assumed above. A face whose estimate comes near
// this share of the budget is never meshed beside another such face: they
// go one after the other on one thread while the rest are meshed in
// parallel on the others. Several at once failed under the budget and were
// meshed again; after the rest they made the whole run wait for them.
constexpr qint64 kParallelShare = 16;

// Segments per millimetre that a curvature asks for: the chord of a segment
// of length h on a curvature k deviates by k·h²/8, and turns by k·h.
double segmentsPerLength(double curvature, double linear, double angular) {
  if (!(curvature > 0)) return 0;
  return std::max(std::sqrt(curvature / (8 * linear)), curvature / angular);
}

double edgeSegments(const TopoDS_Edge& edge, double linear, double angular) {
  if (BRep_Tool::Degenerated(edge)) return 0;
  BRepAdaptor_Curve curve(edge);
  const double first = curve.FirstParameter();
  const double last = curve.LastParameter();
  if (!std::isfinite(first) || !std::isfinite(last) || last <= first) return 1;
  const double step = (last - first) / kEdgeSamples;
  double segments = 1;
  for (int i = 0; i < kEdgeSamples; ++i) {
    gp_Pnt p;
    gp_Vec d1, d2;
    curve.D2(first + (i + 0.5) * step, p, d1, d2);
    const double speed = d1.Magnitude();
    if (speed < 1e-12) continue;
    const double curvature = d1.Crossed(d2).Magnitude() / (speed * speed * speed);
    segments += speed * step * segmentsPerLength(curvature, linear, angular);
  }
  return segments;
}

int samplesFor(int intervals) {
  return std::clamp(2 * intervals, kFewestSamples, kMostSamples);
}

// The deflection the mesher holds inside a face: never finer than twice the
// largest tolerance of the face, its edges and vertices, as the kernel's
// mesher takes it. A file written with loose tolerances is meshed far more
// coarsely inside its faces than the deflection asked for.
double interiorDeflection(const TopoDS_Face& face, double linear) {
  double tolerance = BRep_Tool::Tolerance(face);
  for (TopExp_Explorer it(face, TopAbs_EDGE); it.More(); it.Next())
    tolerance = std::max(tolerance, BRep_Tool::Tolerance(TopoDS::Edge(it.Current())));
  for (TopExp_Explorer it(face, TopAbs_VERTEX); it.More(); it.Next())
    tolerance = std::max(tolerance, BRep_Tool::Tolerance(TopoDS::Vertex(it.Current())));
  return std::max(linear, 2 * tolerance);
}

// The faces the mesher refines point by point until the surface between the
// points keeps to the deflection; the analytic ones it meshes on a grid of
// their own.
bool refinedPointByPoint(GeomAbs_SurfaceType type) {
  switch (type) {
    case GeomAbs_Plane:
    case GeomAbs_Cylinder:
    case GeomAbs_Cone:
    case GeomAbs_Sphere:
    case GeomAbs_Torus:
      return false;
    default:
      return true;
  }
}

// Lengths of a face along its parameter directions as the mesher measures
// them to scale its parameter plane: the mean of three iso-lines (the two
// edges of the box and its middle), twenty chords each.
void meshedLengths(const BRepAdaptor_Surface& surface, double u0, double u1, double v0, double v1,
                   double& lengthU, double& lengthV) {
  constexpr int kChords = 20;
  lengthU = lengthV = 0;
  for (int line = 0; line < 3; ++line) {
    const double u = u0 + (u1 - u0) * line / 2;
    const double v = v0 + (v1 - v0) * line / 2;
    gp_Pnt previousU = surface.Value(u0, v), previousV = surface.Value(u, v0);
    for (int i = 1; i <= kChords; ++i) {
      const gp_Pnt pointU = surface.Value(u0 + (u1 - u0) * i / kChords, v);
      const gp_Pnt pointV = surface.Value(u, v0 + (v1 - v0) * i / kChords);
      lengthU += previousU.Distance(pointU);
      lengthV += previousV.Distance(pointV);
      previousU = pointU;
      previousV = pointV;
    }
  }
  lengthU /= 3;
  lengthV /= 3;
}

// Cells per square millimetre the mesher's refinement asks for at a point.
// It tests the surface point at the middle of a triangle's side (in its
// scaled parameter plane) against the side's chord, so what bends the
// parametrisation counts as much as what bends the surface. `even`: the
// points it adds leave triangles of about even sides, as small as the worst
// direction asks for; otherwise cells as long as each direction allows.
double refinementDensity(const gp_Vec& su, const gp_Vec& sv, const gp_Vec& suu, const gp_Vec& svv,
                         const gp_Vec& suv, double scaleU, double scaleV, bool even, double deflection) {
  // What bends a side along `along` away from its chord, per squared length:
  // a side of length h deviates by about that times h²/8.
  const auto bend = [](const gp_Vec& second, const gp_Vec& along) {
    const double length = along.Magnitude();
    if (length < 1e-12) return 0.0;
    const gp_Vec unit = along / length;
    return (second - unit * second.Dot(unit)).Magnitude() / (length * length);
  };
  const gp_Vec sx = su * scaleU, sy = sv * scaleV;
  const gp_Vec sxx = suu * (scaleU * scaleU), syy = svv * (scaleV * scaleV), sxy = suv * (scaleU * scaleV);
  const double mx = bend(sxx, sx);
  const double my = bend(syy, sy);
  // Along the diagonals the mixed term joins in.
  const double mxy = std::max(bend(sxx + sxy * 2 + syy, sx + sy), bend(sxx - sxy * 2 + syy, sx - sy));
  const double worst = even ? std::max({mx, my, mxy}) : std::max(std::sqrt(mx * my), mxy);
  return worst / (8 * deflection);
}

// Segments the face needs along each of its parameter directions, the most
// any row or column of samples asks for; on faces the mesher refines point
// by point, also the triangles that refinement comes to.
double curvatureTriangles(const TopoDS_Face& face, double linear, double angular) {
  BRepAdaptor_Surface surface(face, Standard_False);
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  BRepTools::UVBounds(face, u0, u1, v0, v1);
  if (!std::isfinite(u0) || !std::isfinite(u1) || !std::isfinite(v0) || !std::isfinite(v1)) return 0;
  const GeomAbs_SurfaceType type = surface.GetType();
  const bool planar = type == GeomAbs_Plane;
  const bool refined = refinedPointByPoint(type);
  const double inside = interiorDeflection(face, linear);
  const int nu = planar ? 1 : samplesFor(surface.NbUIntervals(GeomAbs_C2));
  const int nv = planar ? 1 : samplesFor(surface.NbVIntervals(GeomAbs_C2));
  const double du = (u1 - u0) / nu;
  const double dv = (v1 - v0) / nv;
  double lengthU = 0, lengthV = 0;
  if (refined) meshedLengths(surface, u0, u1, v0, v1, lengthU, lengthV);
  // Parameter per millimetre of the mesher's scaled plane.
  const double scaleU = lengthU > 1e-12 ? (u1 - u0) / lengthU : 0;
  const double scaleV = lengthV > 1e-12 ? (v1 - v0) / lengthV : 0;
  // A spline face of one span of degree 1 along a direction: straight
  // rulings with no grid line of the mesher between the face's ends.
  const bool spline = type == GeomAbs_BSplineSurface || type == GeomAbs_BezierSurface;
  const bool ruledU =
      spline && surface.UDegree() == 1 && (type == GeomAbs_BezierSurface || surface.NbUKnots() == 2);
  const bool ruledV =
      spline && surface.VDegree() == 1 && (type == GeomAbs_BezierSurface || surface.NbVKnots() == 2);
  std::vector<double> alongU(std::size_t(nv), 0.0);  // per row of fixed v
  std::vector<double> alongV(std::size_t(nu), 0.0);  // per column of fixed u
  // Straight along one direction with parallel rulings (an extrusion): the
  // mesher lays strips along the rulings and refines nothing across them.
  bool stripsAlongU = true, stripsAlongV = true;
  // Rulings that spread apart or turn against each other: the long thin
  // triangles the mesher first lays along them miss their chords, and the
  // points added to mend them leave triangles of even sides.
  bool spreading = false;
  // The derivatives at each sample and the area it stands for, until it is
  // known whether the rulings spread.
  struct Sample {
    gp_Vec su, sv, suu, svv, suv;
    double area;
  };
  std::vector<Sample> samples;
  if (!planar) {
    for (int j = 0; j < nv; ++j) {
      for (int i = 0; i < nu; ++i) {
        gp_Pnt p;
        gp_Vec su, sv, suu, svv, suv;
        surface.D2(u0 + (i + 0.5) * du, v0 + (j + 0.5) * dv, p, su, sv, suu, svv, suv);
        const gp_Vec normal = su.Crossed(sv);
        const double area = normal.Magnitude();
        if (area < 1e-12) continue;
        const gp_Vec n = normal / area;
        const double lu = su.Magnitude();
        const double lv = sv.Magnitude();
        // Normal curvatures along the two parameter directions.
        const double ku = lu > 1e-12 ? std::abs(suu.Dot(n)) / (lu * lu) : 0;
        const double kv = lv > 1e-12 ? std::abs(svv.Dot(n)) / (lv * lv) : 0;
        alongU[std::size_t(j)] += lu * du * segmentsPerLength(ku, inside, angular);
        alongV[std::size_t(i)] += lv * dv * segmentsPerLength(kv, inside, angular);
        if (!refined || scaleU <= 0 || scaleV <= 0) continue;
        // How far the tangent across each direction turns or stretches from
        // one end of the face to the other, against its length.
        const double turnAlongU = suv.Magnitude() * (u1 - u0) / lv;
        const double turnAlongV = suv.Magnitude() * (v1 - v0) / lu;
        constexpr double kStraight = 1e-9;
        stripsAlongU =
            stripsAlongU && suu.Magnitude() * (u1 - u0) <= kStraight * lu && turnAlongU <= kStraight;
        stripsAlongV =
            stripsAlongV && svv.Magnitude() * (v1 - v0) <= kStraight * lv && turnAlongV <= kStraight;
        constexpr double kSpreading = 0.01;
        spreading = spreading || (ruledU && turnAlongU > kSpreading) || (ruledV && turnAlongV > kSpreading);
        samples.push_back({su, sv, suu, svv, suv, area * du * dv});
      }
    }
  }
  double cells = 0;
  for (const Sample& s : samples)
    cells += s.area * refinementDensity(s.su, s.sv, s.suu, s.svv, s.suv, scaleU, scaleV, spreading, inside);
  const double segmentsU = std::max(1.0, *std::max_element(alongU.begin(), alongU.end()));
  const double segmentsV = std::max(1.0, *std::max_element(alongV.begin(), alongV.end()));
  double boundary = 0;
  for (TopExp_Explorer it(face, TopAbs_EDGE); it.More(); it.Next())
    boundary += edgeSegments(TopoDS::Edge(it.Current()), linear, angular);
  double interior = kTrianglesPerCell * segmentsU * segmentsV;
  if (refined && !stripsAlongU && !stripsAlongV)
    interior = std::max(interior, kRefinedTrianglesPerCell * cells);
  return interior + 2 * boundary;
}

double faceTriangles(const TopoDS_Face& face, double linear, double angular) {
  const double triangles = curvatureTriangles(face, linear, angular);
  // The mesher puts points on every knot line of a B-spline face, whatever
  // the deflection asks for.
  const BRepAdaptor_Surface surface(face, Standard_False);
  if (surface.GetType() != GeomAbs_BSplineSurface) return triangles;
  return std::max(triangles, double(surface.NbUKnots() - 1) * double(surface.NbVKnots() - 1));
}

// Whole triangles, capped far above any limit so that sums stay finite.
qint64 wholeTriangles(double triangles) {
  constexpr double kCap = 1e15;
  return qint64(std::min(std::ceil(triangles), kCap));
}

// The mesher's face stage, as the kernel's own (BRepMesh_FaceDiscret) runs
// it, with the faces split by their estimate: the large ones one at a time on
// one thread, the small ones in parallel beside them. Each face is
// triangulated by the same algorithm from the same edge polygons either way,
// so the triangles are those of a run on one thread.
class LargeFacesAlone : public IMeshTools_ModelAlgo {
 public:
  explicit LargeFacesAlone(TopTools_MapOfShape large) : myLarge(std::move(large)) {}

 protected:
  Standard_Boolean performInternal(const Handle(IMeshData_Model) & model,
                                   const IMeshTools_Parameters& parameters,
                                   const Message_ProgressRange& range) override {
    if (model.IsNull()) return Standard_False;
    std::vector<int> small, large;
    for (int i = 0; i < model->FacesNb(); ++i)
      (myLarge.Contains(model->GetFace(i)->GetFace()) ? large : small).push_back(i);
    Message_ProgressScope scope(range, "Face Discret", model->FacesNb());
    std::vector<Message_ProgressRange> ranges;
    ranges.reserve(std::size_t(model->FacesNb()));
    for (int i = 0; i < model->FacesNb(); ++i) ranges.push_back(scope.Next());
    const auto mesh = [&](int index) {
      if (!scope.More()) return;
      Message_ProgressScope step(ranges[std::size_t(index)], nullptr, 1);
      meshFace(model->GetFace(index), parameters, step.Next());
    };
    // The large faces one after the other on one thread, the first task to
    // be taken; the small ones beside them on the other threads.
    const int first = large.empty() ? 0 : 1;
    const int tasks = first + int(small.size());
    OSD_Parallel::For(
        0, tasks,
        [&](int task) {
          if (task < first) {
            for (const int index : large) mesh(index);
          } else {
            mesh(small[std::size_t(task - first)]);
          }
        },
        !(parameters.InParallel && tasks > 1));
    return scope.More();
  }

 private:
  void meshFace(const IMeshData::IFaceHandle& face, const IMeshTools_Parameters& parameters,
                const Message_ProgressRange& range) const {
    if (face->IsSet(IMeshData_Failure) || face->IsSet(IMeshData_Reused)) return;
    try {
      OCC_CATCH_SIGNALS
      const Handle(IMeshTools_MeshAlgo) algorithm =
          myFactory->GetAlgo(face->GetSurface()->GetType(), parameters);
      if (algorithm.IsNull()) {
        face->SetStatus(IMeshData_Failure);
        return;
      }
      if (!range.More()) {
        face->SetStatus(IMeshData_UserBreak);
        return;
      }
      algorithm->Perform(face, parameters, range);
    } catch (const Standard_Failure&) {
      face->SetStatus(IMeshData_Failure);
    }
  }

  const Handle(IMeshTools_MeshAlgoFactory) myFactory = new BRepMesh_MeshAlgoFactory;
  const TopTools_MapOfShape myLarge;
};

// The kernel's threads reserve address space when they first allocate: an
// allocator arena each (64 MB with glibc on 64-bit), most of it never
// touched. Reserved inside the budget, it took half of the room of a first
// run in a fresh process, and sound shapes failed there that a run
// afterwards meshed. The C library hands the arena of a thread that has
// ended to the next new thread, and the kernel starts its worker threads
// anew for each run; so arenas for as many threads as the kernel runs at
// once are made once per process, by threads of this function's own that
// all allocate before any of them ends. Nothing waits here for a thread the
// kernel may never give: these threads are sure to come.
void reserveThreadArenas() {
  static std::once_flag once;
  std::call_once(once, [] {
    const int threads = kernelThreads();
    if (threads < 2) return;
#if defined(TVK_KERNEL_TBB)
    // TBB ends its worker threads when the last thread that ran a loop has
    // ended, and each mesh runs on a thread of its own: an arena kept for the
    // process keeps them, so that a mesh does not start them anew.
    static tbb::task_arena kept;
    kept.initialize();
#endif
    std::latch allocated(threads);
    std::vector<std::thread> started;
    started.reserve(std::size_t(threads));
    try {
      for (int i = 0; i < threads; ++i)
        started.emplace_back([&allocated] {
          Standard::Free(Standard::Allocate(64));
          allocated.arrive_and_wait();
        });
    } catch (const std::system_error&) {
      // Fewer threads than asked for: their arenas serve as far as they go.
      allocated.count_down(threads - std::ptrdiff_t(started.size()));
    }
    for (std::thread& thread : started) thread.join();
  });
}

// A run in parallel holds, besides the working set of the faces, what each
// thread's allocator arena keeps of what its faces freed, which the arenas
// of the other threads cannot use: the sample hammer grows the address space
// by 1.7 to 1.8 GB in parallel on 8 threads whose arenas were made before,
// against 0.85 GB on one thread: about 115 MB more a thread. So each thread
// the kernel runs adds what its arena keeps to the room; its stack (a few
// megabytes, made with the thread inside the budget) fits in that, too.
qint64 runBudget(bool inParallel) {
  if (!inParallel) return kMeshBudget;
  return kMeshBudget + qint64(kernelThreads()) * kFreedMemoryKept;
}

}  // namespace

qint64 meshBudget() {
  return kMeshBudget;
}

int kernelThreads() {
  int threads = 0;
  if (OSD_Parallel::ToUseOcctThreads()) {
    threads = OSD_ThreadPool::DefaultPool()->NbDefaultThreadsToLaunch();
  } else {
#if defined(TVK_KERNEL_TBB)
    // What a loop started outside any arena gets: the processors the
    // process may use, within a limit the program may have set.
    threads = int(std::min<std::size_t>(
        std::size_t(std::max(1, tbb::info::default_concurrency())),
        tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism)));
#else
    threads = OSD_Parallel::NbLogicalProcessors();
#endif
  }
  return std::max(1, threads);
}

qint64 meshTriangleLimit() {
  return kMeshBudget / kBytesPerTriangle;
}

namespace {

// The shape's estimate, the sum of its faces'; the faces that come to
// `largeFrom` or more go into `large`.
qint64 faceEstimates(const TopoDS_Shape& shape, double linearDeflection, double angularDeflection,
                     double largeFrom, TopTools_MapOfShape& large) {
  if (shape.IsNull() || !(linearDeflection > 0) || !(angularDeflection > 0)) return 0;
  double total = 0;
  try {
    guarded([&] {
      for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
        const TopoDS_Face& face = TopoDS::Face(it.Current());
        const double triangles = faceTriangles(face, linearDeflection, angularDeflection);
        if (triangles >= largeFrom) large.Add(face);
        total += triangles;
        if (total > 1e15) break;
      }
    });
  } catch (const Standard_Failure&) {
    // A face the estimate cannot evaluate is left to the mesher and its budget.
  }
  return wholeTriangles(total);
}

}  // namespace

qint64 estimatedTriangles(const TopoDS_Shape& shape, double linearDeflection, double angularDeflection) {
  TopTools_MapOfShape large;
  return faceEstimates(shape, linearDeflection, angularDeflection, HUGE_VAL, large);
}

qint64 estimatedCurvedFaceTriangles(const TopoDS_Face& face, double linearDeflection,
                                    double angularDeflection) {
  if (face.IsNull() || !(linearDeflection > 0) || !(angularDeflection > 0)) return 0;
  double total = 0;
  try {
    guarded([&] { total = curvatureTriangles(face, linearDeflection, angularDeflection); });
  } catch (const Standard_Failure&) {
    return 0;
  }
  return wholeTriangles(total);
}

QString meshTooFineMessage(qint64 estimated) {
  const QLocale german(QLocale::German, QLocale::Germany);
  return QStringLiteral(
             "Netz zu fein für dieses Modell (etwa %1 Dreiecke, höchstens %2) – bitte eine gröbere "
             "Netzqualität wählen")
      .arg(german.toString(estimated), german.toString(meshTriangleLimit()));
}

std::vector<TopoDS_Face> facesWithoutMesh(const TopoDS_Shape& shape) {
  std::vector<TopoDS_Face> bare;
  TopTools_MapOfShape seen;
  for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
    const TopoDS_Face& face = TopoDS::Face(it.Current());
    if (!seen.Add(face.Located(TopLoc_Location()))) continue;
    TopLoc_Location location;
    if (BRep_Tool::Surface(face, location).IsNull()) continue;  // a mesh face keeps what it holds
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(face, location);
    if (mesh.IsNull() || mesh->NbTriangles() == 0) bare.push_back(face);
  }
  return bare;
}

QString meshWithinBudget(const TopoDS_Shape& shape, double linearDeflection, double angularDeflection,
                         const ProgressCallback& progress, const std::function<bool()>& cancelled) {
  if (shape.IsNull()) return {};
  if (!(linearDeflection > 0) || !(angularDeflection > 0))
    return QStringLiteral("Die Netzqualität muss größer als null sein");
  // Every face already triangulated at least this finely, with its edges'
  // polygons on it: the mesher would keep it all, after building its whole
  // model of the shape to find that out (a second for a body of thousands
  // of triangles).
  if (BRepTools::Triangulation(shape, linearDeflection, Standard_True)) return {};
  TopTools_MapOfShape large;
  const qint64 estimated = faceEstimates(shape, linearDeflection, angularDeflection,
                                         double(meshTriangleLimit() / kParallelShare), large);
  if (estimated > meshTriangleLimit()) return meshTooFineMessage(estimated);
  std::atomic<int> percent{-1};
  std::atomic<bool> stopped{false};
  int shown = -1;
  const Handle(Message_ProgressIndicator) bridge =
      newProgressBridge([&](int value, const QString&) { percent = value; },
                        [&] {
                          if (cancelled && cancelled()) stopped = true;
                          return bool(stopped);
                        });
  // One run of the mesher on the target under the budget; empty, or why the
  // run as a whole failed. A face it fails on it leaves bare and still
  // reports success.
  const auto run = [&](const TopoDS_Shape& target, const IMeshTools_Parameters& parameters) -> QString {
    bool done = false;
    try {
      const KernelRead outcome = runKernelTask(
          runBudget(parameters.InParallel),
          [&] {
            const Handle(IMeshTools_Context) context = new BRepMesh_Context(parameters.MeshAlgo);
            context->SetFaceDiscret(new LargeFacesAlone(large));
            BRepMesh_IncrementalMesh mesher;
            mesher.SetShape(target);
            mesher.ChangeParameters() = parameters;
            mesher.Perform(context, bridge->Start());
            done = mesher.IsDone();
          },
          [&] {
            const int value = percent;
            if (!progress || value < 0 || value == shown) return;
            shown = value;
            progress(value, QString());
          },
          [&] {
            if (parameters.InParallel) reserveThreadArenas();
          });
      if (outcome == KernelRead::OverBudget) return meshTooFineMessage(estimated);
      if (outcome != KernelRead::Done) return QStringLiteral("Vernetzung fehlgeschlagen");
    } catch (const Standard_Failure& error) {
      return QStringLiteral("Vernetzung fehlgeschlagen: %1").arg(failureText(error));
    }
    if (stopped) return QStringLiteral("Vernetzung abgebrochen");
    if (!done) return QStringLiteral("Vernetzung fehlgeschlagen");
    return {};
  };
  IMeshTools_Parameters parameters;
  parameters.Deflection = linearDeflection;
  parameters.Angle = angularDeflection;
  parameters.InParallel = Standard_True;
  QString failure = run(shape, parameters);
  if (!failure.isEmpty()) return failure;
  std::vector<TopoDS_Face> bare = facesWithoutMesh(shape);
  if (bare.empty()) return {};
  // Faces the parallel run failed on within its room (a shape whose threads
  // kept more than the allowance): the whole shape once more on one thread
  // meshes just the faces left bare, exactly as a run without that failure
  // would have: the faces already meshed and the polygons of their edges are
  // kept.
  parameters.InParallel = Standard_False;
  failure = run(shape, parameters);
  if (!failure.isEmpty()) return failure;
  bare = facesWithoutMesh(shape);
  // What still fails is meshed face by face, first as it was, then with
  // other parameters: without the surface check that refines curved faces
  // point by point, then coarser as well. The faces around keep their edges'
  // polygons, so the face still meets them.
  IMeshTools_Parameters plain = parameters;
  plain.ControlSurfaceDeflection = Standard_False;
  IMeshTools_Parameters coarser = plain;
  coarser.Deflection = 4 * linearDeflection;
  coarser.Angle = std::max(angularDeflection, 0.5);
  for (const TopoDS_Face& face : bare) {
    for (const IMeshTools_Parameters* attempt : {&parameters, &plain, &coarser}) {
      failure = run(face, *attempt);
      if (stopped) return failure;
      if (failure.isEmpty() && facesWithoutMesh(face).empty()) break;
    }
  }
  return {};
}

}  // namespace tvk::io
