// One item picked in the 3D view, translated back into the model entity it
// shows. Everything that reacts to picks (status line, sketch plane, feature
// panel, context menu, the tools of other subsystems) works on these records.
#pragma once

#include <TopAbs_Orientation.hxx>
#include <TopoDS_Shape.hxx>

namespace tvk::app {

struct Pick {
  // 0 nothing, 1 face, 2 edge, 3 vertex of a body, 4 whole body, 5 origin
  // plane, 6 origin axis, 7 datum plane, 8 datum axis, 9 sketch profile
  // region, 10 sketch curve, 11 standalone sketch point.
  int kind = 0;
  // Body id, origin id (negative) or feature id, by kind.
  int id = 0;
  // Sketch entity id for kinds 10 and 11.
  int entity = 0;
  // The picked sub-shape of a body (kinds 1 to 4), as a part of the body's
  // own shape: an exploded component's displacement is not in it.
  TopoDS_Shape shape = emptyShape();
  // The region's inner point in the sketch plane's coordinates (kind 9).
  double u = 0;
  double v = 0;

  static TopoDS_Shape emptyShape() {
    TopoDS_Shape none;
    none.Orientation(TopAbs_EXTERNAL);
    return none;
  }
};

}  // namespace tvk::app
