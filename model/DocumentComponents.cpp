// The document's component geometry: the shapes of one component and the
// placement of all visible components into the model state.
#include "io/KernelGuard.h"
#include "model/ComponentBodies.h"
#include "model/ComponentLoader.h"
#include "model/Document.h"
#include "model/FailureText.h"
#include "model/RigidPlacement.h"

#include <gp_Trsf.hxx>

namespace tvk::model {

namespace {

// Component body ids must stay inside 32 bits.
constexpr int kMaxComponentId = (2147483647 - kComponentBodyBase - kComponentBodiesMax) / 1000;

// Places one component's shapes into `bodies`; returns the component's error.
QString placeComponent(const Document& doc, const Component& c, std::map<int, Body>& bodies) {
  if (c.id < 0 || c.id > kMaxComponentId) return QStringLiteral("Ungültige Komponentenkennung %1").arg(c.id);
  QString message;
  std::vector<NamedShape> shapes = doc.componentShape(c, &message);
  const bool single = shapes.size() == 1;
  if (shapes.size() > size_t(kComponentBodiesMax)) shapes.resize(size_t(kComponentBodiesMax));
  std::vector<NamedShape> placed;
  if (const QString problem = placeShapes(shapes, c.trsf(), placed); !problem.isEmpty()) return problem;
  for (size_t n = 0; n < placed.size(); ++n) {
    Body body;
    body.id = componentBodyId(c.id, int(n));
    body.name = single ? c.name : c.name + QStringLiteral(" / ") + placed[n].name;
    body.shape = placed[n].shape;
    body.owner = -c.id;
    body.source = placed[n].appearance;
    bodies.insert_or_assign(body.id, std::move(body));
  }
  return message;
}

}  // namespace

std::vector<NamedShape> Document::componentShape(const Component& component, QString* message) const {
  if (component.embedded.isEmpty()) return loadComponent(resolvePath(component.path), message);
  const TopoDS_Shape shape = embeddedShape(component.embedded);
  if (!shape.IsNull()) return {{component.name, shape}};
  if (message) *message = QStringLiteral("Eingebettete Geometrie beschädigt");
  return {};
}

void Document::applyPlacements(BuildState& state) {
  for (Component& c : components) {
    c.error.clear();
    if (c.hidden) continue;
    // A component that fails adds nothing, so the bodies go in only at the end.
    std::map<int, Body> bodies;
    try {
      c.error = io::guarded([&] { return placeComponent(*this, c, bodies); });
    } catch (...) {
      c.error = currentFailureText();
      continue;
    }
    for (auto& [id, body] : bodies) state.bodies.insert_or_assign(id, std::move(body));
  }
}

void Document::assembleComponents(BuildState& state) {
  // The solver catches what it expects; this is the last line for the rest.
  try {
    io::guarded([&] { solveMates(nullptr); });
  } catch (...) {
    const QString text = currentFailureText();
    for (Mate& m : mates)
      if (!m.suppressed && m.error.isEmpty()) m.error = text;
  }
  applyPlacements(state);
}

std::vector<NamedShape> Document::visibleBodies() const {
  std::vector<NamedShape> shapes;
  for (const auto& [id, body] : finalState.bodies) {
    const auto h = hidden.find(id);
    if (h != hidden.end() && h->second) continue;
    shapes.push_back({bodyName(id), body.shape, appearance(id)});
  }
  return shapes;
}

}  // namespace tvk::model
