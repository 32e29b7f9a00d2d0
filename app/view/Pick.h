// One item picked in the 3D view, translated back into the model entity it
// shows. Everything that reacts to picks (status line, sketch plane, feature
// panel, context menu, the tools of other subsystems) works on these records.
#pragma once

#include <TopAbs_Orientation.hxx>
#include <TopoDS_Shape.hxx>

namespace tvk::app {

struct Pick {
  // What was picked; the numbers are those records and tools store.
  enum Kind : int {
    None = 0,
    Face = 1,
    Edge = 2,
    Vertex = 3,  // of a body
    Body = 4,    // the whole body
    OriginPlane = 5,
    OriginAxis = 6,
    DatumPlane = 7,
    DatumAxis = 8,
    Region = 9,  // a sketch's profile region
    SketchCurve = 10,
    SketchPoint = 11,  // a standalone sketch point
  };
  // One of Kind.
  int kind = None;
  // Body id, origin id (negative) or feature id, by kind.
  int id = 0;
  // Sketch entity id for sketch curves and points.
  int entity = 0;
  // The picked sub-shape of a body (face to body), as a part of the body's
  // own shape: an exploded component's displacement is not in it.
  TopoDS_Shape shape = emptyShape();
  // The region's inner point in the sketch plane's coordinates (region).
  double u = 0;
  double v = 0;

  static TopoDS_Shape emptyShape() {
    TopoDS_Shape none;
    none.Orientation(TopAbs_EXTERNAL);
    return none;
  }
};

}  // namespace tvk::app
