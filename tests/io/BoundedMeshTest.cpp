// Meshing within the meshing budget: a quality too fine for a face is refused
// before the mesher runs, a run stops when asked, and sound parts mesh exactly
// as the kernel's mesher meshes them.
#include "tests/io/Fixtures.h"
#include "tests/support/ChildRun.h"
#include "tests/support/HangGuard.h"
#include "tests/support/HostileFiles.h"

#include "io/BoundedMesh.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_BSplineSurface.hxx>
#include <OSD_Parallel.hxx>
#include <Poly_Triangulation.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Trsf.hxx>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include <sched.h>
#include <sys/resource.h>

namespace {

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A long spline face ruled along its length between two quarter circles of
// the given radii, one at each end: of one span, degree 1 along the rulings.
TopoDS_Face ruledFace(double length, double radiusAtStart, double radiusAtEnd) {
  TColgp_Array2OfPnt poles(1, 2, 1, 3);
  const double radii[2] = {radiusAtStart, radiusAtEnd};
  for (int i = 0; i < 2; ++i) {
    const double x = i * length, r = radii[i];
    poles(i + 1, 1) = gp_Pnt(x, r, 0);
    poles(i + 1, 2) = gp_Pnt(x, r, r);
    poles(i + 1, 3) = gp_Pnt(x, 0, r);
  }
  TColStd_Array1OfReal knots(1, 2);
  knots(1) = 0;
  knots(2) = 1;
  TColStd_Array1OfInteger alongLength(1, 2), across(1, 2);
  alongLength.Init(2);
  across.Init(3);
  return BRepBuilderAPI_MakeFace(new Geom_BSplineSurface(poles, knots, knots, alongLength, across, 1, 2),
                                 1e-7)
      .Face();
}

// The same shapes meshed by the bare kernel call and within the budget give the
// same triangles; the estimate lies at or above them, within a small factor.
// The ruled faces: between unlike ends the mesher refines the long thin
// triangles it first lays along the rulings into even ones, some ten
// thousand where their curvature alone asks for a few hundred; between like
// ends (an extrusion) it keeps them.
TEST(BoundedMesh, SoundPartsMeshAsTheKernelMeshesThem) {
  struct Case {
    const char* name;
    TopoDS_Shape shape;
    double deflection;
  };
  const Case cases[] = {
      {"box", BRepPrimAPI_MakeBox(10, 20, 30).Shape(), 0.02},
      {"cylinder", BRepPrimAPI_MakeCylinder(10, 100).Shape(), 0.02},
      {"sphere", BRepPrimAPI_MakeSphere(10).Shape(), 0.02},
      {"torus", BRepPrimAPI_MakeTorus(20, 5).Shape(), 0.02},
      {"ruled face, unlike ends", ruledFace(200, 20, 30), 0.02},
      {"ruled face, like ends", ruledFace(200, 20, 20), 0.02},
  };
  for (const Case& c : cases) {
    const TopoDS_Shape bare = BRepBuilderAPI_Copy(c.shape, Standard_True, Standard_False).Shape();
    BRepMesh_IncrementalMesh(bare, c.deflection, Standard_False, 0.3, Standard_True);
    const TopoDS_Shape bounded = BRepBuilderAPI_Copy(c.shape, Standard_True, Standard_False).Shape();
    EXPECT_EQ(tvk::io::meshWithinBudget(bounded, c.deflection, 0.3), QString()) << c.name;
    EXPECT_EQ(tvk::test::meshTriangles(bounded), tvk::test::meshTriangles(bare)) << c.name;
    const qint64 estimate = tvk::io::estimatedTriangles(c.shape, c.deflection, 0.3);
    EXPECT_GE(estimate * 3 / 2, tvk::test::meshTriangles(bare)) << c.name;
    EXPECT_LE(estimate, 10 * tvk::test::meshTriangles(bare) + 200) << c.name;
  }
}

// A face that needs millions of triangles is refused within moments, in
// little memory, and with the remedy named.
TEST(BoundedMesh, TooFineQualityIsRefusedBeforeMeshing) {
  const TopoDS_Face face = tvk::test::wavyFace();
  const long before = peakKilobytes();
  QElapsedTimer clock;
  clock.start();
  const QString error = tvk::io::meshWithinBudget(face, 0.02, 0.3);
  EXPECT_LT(clock.elapsed(), tvk::test::kHangGuardMs);
  EXPECT_LT(peakKilobytes() - before, 200 * 1024);
  EXPECT_TRUE(error.startsWith(QStringLiteral("Netz zu fein für dieses Modell (etwa ")))
      << error.toStdString();
  EXPECT_TRUE(error.endsWith(QStringLiteral(" – bitte eine gröbere Netzqualität wählen")))
      << error.toStdString();
  EXPECT_EQ(tvk::test::meshTriangles(face), 0);
}

// The kernel asks whether to stop between its steps; many faces give it many.
TEST(BoundedMesh, CancelStopsTheMesher) {
  BRep_Builder builder;
  TopoDS_Compound spheres;
  builder.MakeCompound(spheres);
  for (int i = 0; i < 150; ++i) {
    gp_Trsf shift;
    shift.SetTranslation(gp_Vec(30.0 * i, 0, 0));
    builder.Add(spheres, BRepPrimAPI_MakeSphere(10).Shape().Moved(TopLoc_Location(shift)));
  }
  // Each sphere its own geometry, so that each is meshed.
  const TopoDS_Shape shape = BRepBuilderAPI_Copy(spheres, Standard_True, Standard_False).Shape();
  ASSERT_LT(tvk::io::estimatedTriangles(shape, 0.02, 0.3), tvk::io::meshTriangleLimit());
  std::atomic<bool> cancel{false};
  QElapsedTimer clock;
  clock.start();
  std::thread user([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel = true;
  });
  const QString error = tvk::io::meshWithinBudget(shape, 0.02, 0.3, {}, [&] { return bool(cancel); });
  user.join();
  EXPECT_EQ(error, QStringLiteral("Vernetzung abgebrochen"));
  EXPECT_LT(clock.elapsed(), tvk::test::kHangGuardMs);
  // Stopped well before all faces were meshed.
  EXPECT_LT(tvk::test::meshTriangles(shape), tvk::io::estimatedTriangles(shape, 0.02, 0.3) / 2);
}

// Held to fewer processors than the machine has (a processor set, taskset,
// a container's limit), the kernel's loops run on fewer threads: the mesher
// counts those, not the machine's, and meshes there as everywhere.
TEST(BoundedMesh, CountsTheThreadsTheProcessMayUse) {
  if (!tvk::test::inChildRun()) {
    tvk::test::rerunCurrentTest({}, 2);
    return;
  }
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  const int mayUse = CPU_COUNT(&allowed);
  ASSERT_LE(mayUse, 2);
  EXPECT_EQ(tvk::io::kernelThreads(), mayUse);
  std::mutex mutex;
  std::set<std::thread::id> seen;
  OSD_Parallel::For(0, 200, [&](int) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    const std::lock_guard<std::mutex> lock(mutex);
    seen.insert(std::this_thread::get_id());
  });
  EXPECT_LE(int(seen.size()), tvk::io::kernelThreads());
  // Twice: the second run finds what the first made for the threads.
  for (int run = 0; run < 2; ++run) {
    const TopoDS_Shape shape = BRepPrimAPI_MakeCylinder(10, 100).Shape();
    const TopoDS_Shape bare = BRepBuilderAPI_Copy(shape, Standard_True, Standard_False).Shape();
    BRepMesh_IncrementalMesh(bare, 0.02, Standard_False, 0.3, Standard_True);
    EXPECT_EQ(tvk::io::meshWithinBudget(shape, 0.02, 0.3), QString());
    EXPECT_EQ(tvk::test::meshTriangles(shape), tvk::test::meshTriangles(bare));
  }
}

}  // namespace
