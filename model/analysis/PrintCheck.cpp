// The print check uses the mesh triangles as they are, oriented by their
// faces; only its wall-thickness run samples the surface finely.
#include "model/analysis/PrintCheck.h"

#include <BRepCheck_Analyzer.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/LongWork.h"
#include "model/MassProperties.h"
#include "model/analysis/FieldSampling.h"
#include "sketch/Angles.h"

namespace tvk::model {
namespace {

double height(const gp_Pnt& p, const gp_Dir& d) {
  return p.XYZ().Dot(d.XYZ());
}

double lowestHeight(const MeshField& field, const gp_Dir& d) {
  double low = 1e300;
  for (const gp_Pnt& p : field.nodes) low = std::min(low, height(p, d));
  return field.nodes.empty() ? 0.0 : low;
}

}  // namespace

void supportArea(const MeshField& field, const std::vector<gp_Dir>& normals, const gp_Dir& direction,
                 double limit, double base, double tolerance, double& support, double& bed) {
  support = 0;
  bed = 0;
  const double steep = std::cos(toRadians(90.0 - limit));
  for (std::size_t t = 0; t < field.triangles.size() && t < normals.size(); ++t) {
    const auto& tri = field.triangles[t];
    const gp_Pnt& a = field.nodes[tri[0]];
    const gp_Pnt& b = field.nodes[tri[1]];
    const gp_Pnt& c = field.nodes[tri[2]];
    const double area = 0.5 * gp_Vec(a, b).Crossed(gp_Vec(a, c)).Magnitude();
    const double y = normals[t].Dot(direction);
    const double h = height(gp_Pnt((a.XYZ() + b.XYZ() + c.XYZ()) / 3.0), direction) - base;
    if (y < -0.999 && h < tolerance)
      bed += area;
    else if (h > tolerance && -y > steep)
      support += area;
  }
}

PrintCheckResult printCheck(const TopoDS_Shape& shape, const gp_Dir& direction, double overhangLimit,
                            double deflection) {
  PrintCheckResult result;
  if (shape.IsNull()) {
    result.printable = false;
    result.bestDirection = gp::DZ();
    return result;
  }
  const QString what = QStringLiteral("3D-Druck-Prüfung läuft …");
  int faceCount = 0;
  for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) ++faceCount;

  std::vector<gp_Dir> normals;
  MeshField& field = result.field;
  if (faceCount > 0 && std::isfinite(deflection) && deflection > 0) {
    deflection = boundedDeflection(deflection, gappedDiagonal(shape));
    { BRepMesh_IncrementalMesh(shape, deflection, false, 0.3, true); }
    // The normals follow the faces' orientation, which a reversed body turns inwards.
    const TopoDS_Shape body = withOutwardSolids(shape);
    int faceIndex = 0;
    for (TopExp_Explorer e(body, TopAbs_FACE); e.More(); e.Next(), ++faceIndex) {
      if (!longWorkGoesOn(what, 20 * faceIndex / faceCount)) return PrintCheckResult();
      const TopoDS_Face& face = TopoDS::Face(e.Current());
      TopLoc_Location location;
      const Handle(Poly_Triangulation) tris = BRep_Tool::Triangulation(face, location);
      if (tris.IsNull()) continue;
      const gp_Trsf trsf = location.Transformation();
      const bool reversed = face.Orientation() == TopAbs_REVERSED;
      for (int t = 1; t <= tris->NbTriangles(); ++t) {
        int i, j, k;
        tris->Triangle(t).Get(i, j, k);
        if (reversed) std::swap(j, k);
        const gp_Pnt a = tris->Node(i).Transformed(trsf);
        const gp_Pnt b = tris->Node(j).Transformed(trsf);
        const gp_Pnt c = tris->Node(k).Transformed(trsf);
        const gp_Vec cross = gp_Vec(a, b).Crossed(gp_Vec(a, c));
        if (cross.Magnitude() < 1e-14) continue;
        const auto n = static_cast<std::int32_t>(field.nodes.size());
        field.nodes.insert(field.nodes.end(), {a, b, c});
        field.triangles.push_back({n, n + 1, n + 2});
        normals.emplace_back(cross);
      }
    }
  }

  // Heights along the build direction; a shape without triangles has none.
  double low = 0, high = 0;
  if (!field.nodes.empty()) {
    low = 1e300, high = -1e300;
    for (const gp_Pnt& p : field.nodes) {
      low = std::min(low, height(p, direction));
      high = std::max(high, height(p, direction));
    }
  }
  result.buildHeight = high - low;
  const double tolerance = std::max(1e-4 * result.buildHeight, 0.001);
  supportArea(field, normals, direction, overhangLimit, low, tolerance, result.support, result.bedContact);

  field.values.reserve(field.nodes.size());
  for (std::size_t t = 0; t < field.triangles.size(); ++t) {
    const double y = normals[t].Dot(direction);
    const double angle = toDegrees(std::asin(std::clamp(-y, -1.0, 1.0)));
    const bool onBed = y < -0.999 && height(field.nodes[field.triangles[t][0]], direction) - low < tolerance;
    field.values.insert(field.values.end(), 3, onBed ? -100.0 : angle);
  }

  result.bestSupport = 1e300;
  for (const gp_Dir& candidate : {gp::DZ(), -gp::DZ(), gp::DX(), -gp::DX(), gp::DY(), -gp::DY()}) {
    double s = 0, bed = 0;
    supportArea(field, normals, candidate, overhangLimit, lowestHeight(field, candidate), tolerance, s, bed);
    if (s < result.bestSupport - 1e-9) {
      result.bestSupport = s;
      result.bestDirection = candidate;
    }
  }

  const MassProperties measured = massProperties(shape);
  result.volume = measured.volume;

  result.printable = BRepCheck_Analyzer(shape, true, false).IsValid();
  for (TopExp_Explorer e(shape, TopAbs_SHELL); e.More(); e.Next())
    if (!BRep_Tool::IsClosed(e.Current())) result.printable = false;

  if (field.empty()) return result;  // nothing to print: no wall, no estimate

  bool stopped = false;
  const MeshField walls = wallThicknessShare(shape, 2 * deflection, {what, 20, 100}, &stopped);
  if (stopped) return PrintCheckResult();
  if (!walls.values.empty())
    result.thinnestWall = *std::min_element(walls.values.begin(), walls.values.end());

  const double skin = std::min(1.2 * measured.area, result.volume);
  const double infill = std::max(result.volume - skin, 0.0) * 0.2;
  const double supportMaterial = std::min(20.0, result.buildHeight) * (result.support * 0.15) * 0.5;
  const double total = skin + infill + supportMaterial;
  result.filamentGrams = total / 1000.0 * 1.24;
  result.printMinutes = result.buildHeight / 0.2 * 0.05 + total * 0.125 / 60.0;
  return result;
}

}  // namespace tvk::model
