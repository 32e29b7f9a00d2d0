#include "app/automation/DocumentBodies.h"

#include "io/Export.h"
#include "model/Document.h"

namespace tvk::app {

QList<io::ExportBody> visibleBodies(const model::Document& document) {
  return exportBodies(document.visibleBodies());
}

QList<io::ExportBody> visibleBodiesInColour(const model::Document& document) {
  QList<io::ExportBody> bodies;
  for (const auto& [id, body] : document.finalState.bodies) {
    if (const auto hidden = document.hidden.find(id); hidden != document.hidden.end() && hidden->second)
      continue;
    const model::Appearance look = document.appearance(id);
    io::ExportBody exported;
    exported.name = document.bodyName(id);
    exported.shape = body.shape;
    exported.r = look.r;
    exported.g = look.g;
    exported.b = look.b;
    bodies.append(exported);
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
