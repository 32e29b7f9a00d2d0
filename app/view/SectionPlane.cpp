#include "app/view/SectionPlane.h"

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Origin.h"
#include "model/ShapeOps.h"

#include <Bnd_Box.hxx>

namespace tvk::app {

namespace {

std::optional<gp_Pln> facePlane(const QList<Pick>& picks) {
  for (const Pick& pick : picks) {
    if (pick.kind != Pick::Face) continue;
    std::optional<gp_Ax3> plane = model::planeOfPlanarFace(pick.shape);
    if (!plane) return std::nullopt;
    // Looking into the material: the cut keeps what lies behind the face.
    plane->ZReverse();
    return gp_Pln(*plane);
  }
  return std::nullopt;
}

}  // namespace

SectionPlane sectionPlaneFor(const QList<Pick>& picks, const model::SharedMap<int, model::Body>& bodies) {
  if (const std::optional<gp_Pln> plane = facePlane(picks))
    return {*plane, QStringLiteral("Schnitt an der gewählten Fläche")};
  gp_Ax3 plane = model::originPlane(model::OriginXZ);
  Bnd_Box box;
  for (const auto& [id, body] : bodies) model::addToBox(body.shape, box);
  if (!box.IsVoid()) {
    double xmin = 0, ymin = 0, zmin = 0, xmax = 0, ymax = 0, zmax = 0;
    box.Get(xmin, ymin, zmin, xmax, ymax, zmax);
    plane.SetLocation(gp_Pnt((xmin + xmax) / 2, (ymin + ymax) / 2, (zmin + zmax) / 2));
  }
  return {gp_Pln(plane),
          QStringLiteral("Schnitt durch die Modellmitte (XZ) – Fläche wählen für eigene Schnittebene")};
}

}  // namespace tvk::app
