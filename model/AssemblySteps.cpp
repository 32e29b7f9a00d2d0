#include "model/AssemblySteps.h"

#include <algorithm>
#include <set>

#include "model/Document.h"

namespace tvk::model {

namespace {

QString partName(const QString& componentName) {
  return componentName.section(QLatin1Char(':'), 0, 0);
}

QString mateText(const Mate& mate, const QString& partner) {
  QString verb = QStringLiteral("plan auf");
  if (mate.type == QLatin1String("concentric"))
    verb = QStringLiteral("konzentrisch zu");
  else if (mate.type == QLatin1String("flush"))
    verb = QStringLiteral("bündig mit");
  else if (mate.type == QLatin1String("angle"))
    verb = QStringLiteral("im Winkel zu");
  else if (mate.type == QLatin1String("point"))
    verb = QStringLiteral("Punkt auf");
  const bool distance = (mate.type == QLatin1String("planar") || mate.type == QLatin1String("flush")) &&
                        mate.value != QLatin1String("0");
  return QStringLiteral("%1 %2%3").arg(
      verb, partner, distance ? QStringLiteral(" (Abstand %1)").arg(mate.value) : QString());
}

}  // namespace

std::vector<AssemblyStep> assemblySteps(const Document& document) {
  const std::vector<Component>& components = document.components;
  if (components.empty()) return {};
  std::vector<const Mate*> mates;
  for (const Mate& m : document.mates)
    if (!m.suppressed) mates.push_back(&m);
  const auto nameOf = [&](int id) {
    for (const Component& c : components)
      if (c.id == id) return partName(c.name);
    return QString();
  };

  std::size_t base = components.size();
  for (std::size_t i = 0; i < components.size() && base == components.size(); ++i)
    if (components[i].grounded) base = i;
  if (base == components.size()) {
    base = 0;
    int most = 0;
    for (std::size_t i = 0; i < components.size(); ++i) {
      int count = 0;
      for (const Mate* m : mates) count += (m->a.comp == components[i].id) + (m->b.comp == components[i].id);
      if (count > most) {
        most = count;
        base = i;
      }
    }
  }

  std::vector<AssemblyStep> steps;
  std::set<int> placed;
  steps.push_back({components[base].id, partName(components[base].name), {}});
  placed.insert(components[base].id);
  // A mate joins the component to a placed one when the component is on one
  // side and the other side is placed; it gives that other side.
  const auto partnerOf = [&placed](const Mate& m, int id) -> const int* {
    if (m.a.comp == id && placed.count(m.b.comp)) return &m.b.comp;
    if (m.b.comp == id && placed.count(m.a.comp)) return &m.a.comp;
    return nullptr;
  };
  while (placed.size() < components.size()) {
    const Component* best = nullptr;
    int bestCount = 0;
    for (const Component& c : components) {
      if (placed.count(c.id)) continue;
      const int count = int(std::count_if(mates.begin(), mates.end(),
                                          [&](const Mate* m) { return partnerOf(*m, c.id) != nullptr; }));
      if (count > bestCount) {
        bestCount = count;
        best = &c;
      }
    }
    if (!best) break;
    AssemblyStep step{best->id, partName(best->name), {}};
    for (const Mate* m : mates)
      if (const int* partner = partnerOf(*m, best->id)) step.texts << mateText(*m, nameOf(*partner));
    steps.push_back(step);
    placed.insert(best->id);
  }
  for (const Component& c : components)
    if (!placed.count(c.id))
      steps.push_back(
          {c.id, partName(c.name), {QStringLiteral("ohne Beziehung – nach Zeichnung ausrichten")}});
  return steps;
}

}  // namespace tvk::model
