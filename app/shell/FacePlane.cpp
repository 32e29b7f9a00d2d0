#include "app/shell/FacePlane.h"

#include "model/ExecContext.h"

namespace tvk::app {

std::optional<gp_Ax3> planeOfPlanarFace(const TopoDS_Shape& face) {
  return model::planeOfPlanarFace(face);
}

}  // namespace tvk::app
