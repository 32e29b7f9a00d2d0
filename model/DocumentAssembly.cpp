// The document's side of assemblies: finding components, resolving their
// file paths and the parts list.
#include <QFileInfo>

#include "model/ComponentBodies.h"
#include "model/ComponentFolder.h"
#include "model/Document.h"

namespace tvk::model {

namespace {

template <typename Components>
auto* firstWithId(Components& components, int id) {
  for (auto& c : components)
    if (c.id == id) return &c;
  return static_cast<decltype(&components.front())>(nullptr);
}

// What the parts list calls a component: its name before the first ":",
// without the suffixes of the files components come from. The suffixes are
// all tried in turn, so "Teil.step.par" loses both.
QString partName(const QString& componentName) {
  QString name = componentName.section(QLatin1Char(':'), 0, 0);
  static const char* const suffixes[] = {".par", ".psm", ".asm", ".tvpart", ".tvasm", ".step", ".stp"};
  for (const char* suffix : suffixes)
    if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) name = QFileInfo(name).completeBaseName();
  return name;
}

bool ownedByComponent(int bodyId, int componentId) {
  return componentOfBody(bodyId) == componentId;
}

}  // namespace

Component* Document::findComponent(int id) {
  return firstWithId(components, id);
}

const Component* Document::findComponent(int id) const {
  return firstWithId(components, id);
}

QString Document::resolvePath(const QString& path) const {
  return resolveComponentPath(folder, path);
}

std::vector<BomRow> Document::bomRows() const {
  std::vector<BomRow> rows;
  if (components.empty()) {
    for (const auto& [id, body] : finalState.bodies) {
      const auto h = hidden.find(id);
      if (h != hidden.end() && h->second) continue;
      BomRow row;
      row.name = bodyName(id);
      row.material = appearance(id).material;
      row.quantity = 1;
      row.bodyIds = {id};
      rows.push_back(std::move(row));
    }
  } else {
    std::vector<QString> keys;  // grouping key of each row
    for (const Component& c : components) {
      const QString key = c.path.isEmpty() ? c.name : c.path;
      size_t r = 0;
      while (r < keys.size() && keys[r] != key) ++r;
      if (r == keys.size()) {
        keys.push_back(key);
        BomRow row;
        row.name = partName(c.name);
        row.file = c.path.isEmpty() ? QStringLiteral("(eingebettet)") : QFileInfo(c.path).fileName();
        rows.push_back(std::move(row));
      }
      BomRow& row = rows[r];
      ++row.quantity;
      for (const auto& [id, body] : finalState.bodies) {
        if (!ownedByComponent(id, c.id)) continue;
        row.bodyIds.push_back(id);
        if (row.material.isEmpty()) row.material = appearance(id).material;
      }
    }
  }
  for (size_t i = 0; i < rows.size(); ++i) rows[i].position = int(i) + 1;
  return rows;
}

}  // namespace tvk::model
