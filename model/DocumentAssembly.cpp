// The document's side of assemblies: finding components, resolving their
// file paths and the parts list.
#include <QFileInfo>

#include "model/ComponentBodies.h"
#include "model/ComponentFolder.h"
#include "model/Document.h"

#include <climits>
#include <set>
#include <unordered_map>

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

// A component's bodies have the ids of one block of the numbering; an id
// outside what the numbering can hold owns none.
template <typename Bodies>
auto componentBodies(const Bodies& bodies, int componentId) {
  const long long first = kComponentBodyBase + 1000LL * componentId;
  if (componentId < 0 || first + 1000 > INT_MAX) return std::make_pair(bodies.end(), bodies.end());
  return std::make_pair(bodies.lower_bound(int(first)), bodies.lower_bound(int(first + 1000)));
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
  // One row per part file (or per name of an embedded part), in the order
  // the parts first appear; an assembly of thousands of components must
  // not compare every component with every row or every body.
  std::unordered_map<QString, std::size_t> rowOfKey;
  std::set<int> claimed;
  for (const Component& c : components) {
    const QString key = c.path.isEmpty() ? c.name : c.path;
    const auto [at, isNew] = rowOfKey.try_emplace(key, rows.size());
    if (isNew) {
      BomRow row;
      row.name = partName(c.name);
      row.file = c.path.isEmpty() ? QStringLiteral("(eingebettet)") : QFileInfo(c.path).fileName();
      rows.push_back(std::move(row));
    }
    BomRow& row = rows[at->second];
    ++row.quantity;
    const auto [first, end] = componentBodies(finalState.bodies, c.id);
    for (auto it = first; it != end; ++it) {
      row.bodyIds.push_back(it->first);
      claimed.insert(it->first);
      if (row.material.isEmpty()) row.material = appearance(it->first).material;
    }
    if (!c.hidden && !c.error.isEmpty() && !row.leftOut.contains(c.error)) row.leftOut << c.error;
  }
  // Nobody can tell the material of a part whose file did not load; an
  // empty cell would read as if the part had none.
  for (BomRow& row : rows)
    if (row.material.isEmpty() && !row.leftOut.isEmpty()) row.material = QStringLiteral("unbekannt");
  // The part's own bodies follow the components, so that the positions of
  // the components, and with them the balloons of drawings made before,
  // stay as they were.
  for (const auto& [id, body] : finalState.bodies) {
    if (claimed.count(id)) continue;
    const auto h = hidden.find(id);
    if (h != hidden.end() && h->second) continue;
    BomRow row;
    row.name = bodyName(id);
    row.material = appearance(id).material;
    row.quantity = 1;
    row.bodyIds = {id};
    rows.push_back(std::move(row));
  }
  for (size_t i = 0; i < rows.size(); ++i) rows[i].position = int(i) + 1;
  return rows;
}

QStringList Document::componentsLeftOut() const {
  QStringList out;
  for (const Component& c : components)
    if (!c.hidden && !c.error.isEmpty()) out << QStringLiteral("%1 (%2)").arg(c.name, c.error);
  return out;
}

}  // namespace tvk::model
