#include "app/automation/DocumentBodies.h"

#include "io/Export.h"
#include "model/Document.h"

#include <BRepBuilderAPI_Copy.hxx>

namespace tvk::app {

QList<io::ExportBody> visibleBodies(const model::Document& document) {
  return exportBodies(document.visibleBodies());
}

QList<io::ExportBody> visibleBodiesInColour(const model::Document& document, int onlyBody) {
  QList<io::ExportBody> bodies;
  for (const auto& [id, body] : document.finalState.bodies) {
    if (onlyBody == 0) {
      const auto hidden = document.hidden.find(id);
      if (hidden != document.hidden.end() && hidden->second) continue;
    } else if (id != onlyBody) {
      continue;
    }
    const model::Appearance look = document.appearance(id);
    const TopoDS_Shape shape = body.shape.IsNull()
                                   ? body.shape
                                   : BRepBuilderAPI_Copy(body.shape, Standard_True, Standard_False).Shape();
    bodies.append({document.bodyName(id), shape, look.r, look.g, look.b});
  }
  return bodies;
}

QList<io::ExportBody> exportBodies(const std::vector<model::NamedShape>& shapes) {
  QList<io::ExportBody> bodies;
  for (const model::NamedShape& shape : shapes) {
    io::ExportBody exported;
    exported.name = shape.name;
    exported.shape = shape.shape;
    bodies.append(exported);
  }
  return bodies;
}

}  // namespace tvk::app
