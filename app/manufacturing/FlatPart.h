// A flat part for nesting: the outlines of a body's largest planar face in
// that face's own plane coordinates, outer boundary first, then its holes.
#pragma once

#include <QString>

#include <vector>

#include "drawing/Sheet.h"

class gp_Pln;
class TopoDS_Wire;

namespace tvk::app {

class DocumentController;

// A polygon without its closing point; its winding is the wire's.
using Polygon2 = std::vector<drawing::P2>;

struct FlatPart {
  QString name;                    // empty when the body does not exist
  std::vector<Polygon2> outlines;  // outer boundary first, then the holes
  int count = 1;                   // copies to nest
};

// The body's largest planar face (of more than 1e-9 mm²; of equal ones the
// first) as outlines; no outlines when there is none. Changes nothing.
FlatPart flatPartOutline(const DocumentController& controller, int bodyId);

// The wire's edges in connection order, lines by their ends, curves by
// tangential deflection, in the plane's coordinates; shared end points and
// the closing point merged within 1e-7 mm.
Polygon2 wireToPolygon(const gp_Pln& plane, const TopoDS_Wire& wire);

}  // namespace tvk::app
