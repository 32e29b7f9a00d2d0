// The analysis engines as another program sees them: linked against the
// model library alone, without a window, each figure printed beside the one
// worked out by hand. Fails when a figure leaves its tolerance.
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <OSD.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/analysis/GeometryMeasures.h"
#include "model/analysis/PrintCheck.h"
#include "model/analysis/SurfaceFields.h"
#include "tests/support/AnalysisShapes.h"

namespace {

int checked = 0;
int failures = 0;

void report(const char* what, double computed, double byHand, double tolerance) {
  const bool ok = std::abs(computed - byHand) <= tolerance;
  ++checked;
  if (!ok) ++failures;
  std::printf("%-44s %14.5f %14.5f  %s\n", what, computed, byHand, ok ? "ok" : "FALSCH");
}

double diagonal(const TopoDS_Shape& shape) {
  Bnd_Box box;
  BRepBndLib::Add(shape, box, true);
  return std::sqrt(box.SquareExtent());
}

// The smallest and largest value of the triangles lying in the plane z = h.
std::pair<double, double> rangeAtHeight(const tvk::model::MeshField& f, double h) {
  double lo = 1e300, hi = -1e300;
  for (const auto& t : f.triangles)
    if (std::all_of(t.begin(), t.end(), [&](int n) { return std::abs(f.nodes[n].Z() - h) < 1e-9; }))
      lo = std::min(lo, f.values[t[0]]), hi = std::max(hi, f.values[t[0]]);
  return {lo, hi};
}

}  // namespace

int main() {
  OSD::SetSignal(false);
  using namespace tvk::model;
  std::printf("%-44s %14s %14s\n", "", "berechnet", "von Hand");

  const TopoDS_Shape plate = tvk::test::boxFromTo(0, 0, 0, 100, 60, 3);
  const MeshField plateWalls = wallThickness(plate, diagonal(plate) / 400);
  for (const double z : {0.0, 3.0}) {
    const auto [lo, hi] = rangeAtHeight(plateWalls, z);
    report(z == 0 ? "Platte 100x60x3: Wand unten min" : "Platte 100x60x3: Wand oben min", lo, 3, 0.01);
    report(z == 0 ? "Platte 100x60x3: Wand unten max" : "Platte 100x60x3: Wand oben max", hi, 3, 0.01);
  }

  const TopoDS_Shape cube = tvk::test::boxFromTo(0, 0, 0, 40, 40, 40);
  const MeshField cubeWalls = wallThickness(cube, diagonal(cube) / 400);
  const auto [cubeLo, cubeHi] = std::minmax_element(cubeWalls.values.begin(), cubeWalls.values.end());
  report("Würfel 40: Wand min", cubeLo == cubeWalls.values.end() ? 0 : *cubeLo, 40, 1e-6);
  report("Würfel 40: Wand max", cubeHi == cubeWalls.values.end() ? 0 : *cubeHi, 40, 1e-6);

  const TopoDS_Shape c = tvk::test::cShape();
  const MeshField draft = draftAnalysis(c, gp::DZ(), diagonal(c) / 400);
  report("C-Form: Schräge Oberseite", rangeAtHeight(draft, 40).first, 90, 1e-9);
  report("C-Form: Schräge Unterseite oberer Arm", rangeAtHeight(draft, 30).second, -90, 1e-9);
  const PrintCheckResult print = printCheck(c, gp::DZ(), 45, diagonal(c) / 300);
  report("C-Form: Stützfläche mm²", print.support, 800, 1e-6);
  report("C-Form: Auflage mm²", print.bedContact, 1000, 1e-6);
  report("C-Form: Bauhöhe mm", print.buildHeight, 40, 1e-9);
  report("C-Form: Volumen mm³", print.volume, 24000, 1e-6);
  report("C-Form: beste Richtung x", print.bestDirection.X(), 1, 1e-12);
  report("C-Form: Stützfläche beste Richtung", print.bestSupport, 0, 1e-9);

  const double iu = 20.0 * 40 * 40 * 40 / 12, iv = 40.0 * 20 * 20 * 20 / 12;
  const SectionResult s =
      sectionProperties(tvk::test::turnedAboutZ(tvk::test::boxFromTo(-10, -20, 0, 10, 20, 10), 30),
                        gp_Pln(gp_Ax3(gp_Pnt(0, 0, 5), gp::DZ(), gp::DX())));
  report("Quader 30° gedreht: Fläche mm²", s.area, 800, 1e-6);
  report("Quader 30° gedreht: Ix mm⁴", s.ix, (iu + iv) / 2 + (iu - iv) / 4, 0.01);
  report("Quader 30° gedreht: Iy mm⁴", s.iy, (iu + iv) / 2 - (iu - iv) / 4, 0.01);
  report("Quader 30° gedreht: Ixy mm⁴", s.ixy, -(iu - iv) / 2 * std::sqrt(3.0) / 2, 0.01);
  report("Quader 30° gedreht: Hauptachsenwinkel °", s.principalAngle, 30, 1e-6);
  report("Quader 30° gedreht: ex mm", s.ex, 5 * std::sqrt(3.0) + 10, 1e-3);
  report("Quader 30° gedreht: ey mm", s.ey, 5 + 10 * std::sqrt(3.0), 1e-3);

  std::printf("%d Werte, davon %d abweichend\n", checked, failures);
  return failures == 0 ? 0 : 1;
}
