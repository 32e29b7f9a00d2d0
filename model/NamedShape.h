// A shape with the name it is shown under, as components deliver their bodies.
#pragma once

#include <QString>
#include <TopoDS_Shape.hxx>

#include "model/Appearance.h"

namespace tvk::model {

struct NamedShape {
  QString name;
  TopoDS_Shape shape;  // a shared handle: copying does not copy geometry
  // What the body is made of and looks like in the file it comes from; the
  // default where the file says nothing.
  Appearance appearance;
};

}  // namespace tvk::model
