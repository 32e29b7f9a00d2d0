#include "app/shell/FacePlane.h"

#include "model/ExecContext.h"

namespace tvk::app {

std::optional<gp_Ax3> planeOfPlanarFace(const TopoDS_Shape& face) {
  try {
    return model::planeOfFace(face);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace tvk::app
