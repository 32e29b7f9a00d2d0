/*
 * Tells faces with a surface from faces without one. Two queries and the refusal text rest on one
 * count over the faces; the closedness test instead numbers the points of mesh faces by place and
 * counts how often triangles use each edge. Nothing is kept between calls.
 */
#include "io/MeshFaces.h"

#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace tvk::io {
namespace {

struct FaceCount {
  int exact = 0;
  int mesh = 0;
};

// A face without a surface counts as mesh even if it has no triangulation either.
FaceCount countFaces(const TopoDS_Shape& shape) {
  FaceCount count;
  for (TopExp_Explorer faces(shape, TopAbs_FACE); faces.More(); faces.Next()) {
    TopLoc_Location location;
    if (BRep_Tool::Surface(TopoDS::Face(faces.Current()), location).IsNull()) {
      ++count.mesh;
    } else {
      ++count.exact;
    }
  }
  return count;
}

}  // namespace

bool hasMeshFace(const TopoDS_Shape& shape) {
  return countFaces(shape).mesh > 0;
}

bool isMeshOnly(const TopoDS_Shape& shape) {
  const FaceCount count = countFaces(shape);
  return count.mesh > 0 && count.exact == 0;
}

QString exactFacesRefusal(const TopoDS_Shape& shape, const QString& bodyName, const QString& purpose) {
  const FaceCount count = countFaces(shape);
  // One such face is enough, so a mixed body is refused here too; past this test, exact == 0 means
  // no faces at all.
  if (count.mesh > 0)
    return QStringLiteral(
               "„%1“ ist ein Netzkörper – für %2 zuerst mit „Netz → Volumenkörper“ in einen Volumenkörper "
               "umwandeln")
        .arg(bodyName, purpose);
  if (count.exact == 0)
    return QStringLiteral("„%1“ hat keine Flächen – für %2 wird ein Volumenkörper gebraucht")
        .arg(bodyName, purpose);
  return {};
}

bool meshFacesClosed(const TopoDS_Shape& shape) {
  std::map<std::array<double, 3>, int> points;
  std::map<std::pair<int, int>, int> edges;
  for (TopExp_Explorer faces(shape, TopAbs_FACE); faces.More(); faces.Next()) {
    const TopoDS_Face& face = TopoDS::Face(faces.Current());
    TopLoc_Location location;
    if (!BRep_Tool::Surface(face, location).IsNull()) continue;
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(face, location);
    if (mesh.IsNull()) continue;
    std::vector<int> ids(std::size_t(mesh->NbNodes()) + 1);
    for (Standard_Integer i = 1; i <= mesh->NbNodes(); ++i) {
      const gp_Pnt p = mesh->Node(i).Transformed(location.Transformation());
      // Places compare exactly, without tolerance, once the face's location is applied. A new
      // point gets the number of points so far (0, 1, 2), a repeated one keeps its first number,
      // which joins faces along their borders.
      ids[std::size_t(i)] = points.try_emplace({p.X(), p.Y(), p.Z()}, int(points.size())).first->second;
    }
    for (Standard_Integer t = 1; t <= mesh->NbTriangles(); ++t) {
      Standard_Integer n[3];
      mesh->Triangle(t).Get(n[0], n[1], n[2]);
      for (const Standard_Integer node : n) {
        // Has to come before the loop below, which uses the node numbers as indices into ids.
        if (node < 1 || node > mesh->NbNodes()) return false;
      }
      for (int k = 0; k < 3; ++k) {
        const int a = ids[std::size_t(n[k])];
        const int b = ids[std::size_t(n[(k + 1) % 3])];
        // With the smaller number first, 3 to 7 and 7 to 3 are one edge. Sides whose ends fall on
        // one point are left out.
        if (a != b) ++edges[{std::min(a, b), std::max(a, b)}];
      }
    }
  }
  for (const auto& [edge, count] : edges) {
    // Four triangles on an edge pass; a lone triangle leaves counts of 1 and fails.
    if (count % 2 != 0) return false;
  }
  return true;
}

}  // namespace tvk::io
