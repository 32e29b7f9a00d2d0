#include "model/SketchVisibility.h"

#include "model/Document.h"

#include <QJsonArray>
#include <QJsonObject>

namespace tvk::model {

void collectSketchRefs(const QJsonValue& value, std::set<int>& used) {
  if (value.isArray()) {
    for (const QJsonValue& element : value.toArray()) collectSketchRefs(element, used);
    return;
  }
  if (!value.isObject()) return;
  const QJsonObject object = value.toObject();
  const QString kind = object.value(QLatin1String("kind")).toString();
  if (kind == QLatin1String("sketch"))
    used.insert(object.value(QLatin1String("id")).toInt());
  else if (kind == QLatin1String("region") || kind == QLatin1String("sketchline"))
    used.insert(object.value(QLatin1String("sketch")).toInt());
  for (const QJsonValue& member : object)
    if (member.isObject() || member.isArray()) collectSketchRefs(member, used);
}

std::set<int> usedSketchIds(const Document& document) {
  std::set<int> used;
  for (const auto& feature : document.features)
    if (feature->type != QLatin1String("sketch")) collectSketchRefs(feature->params, used);
  return used;
}

bool sketchShown(const Document& document, int id, const std::set<int>& used) {
  if (const auto it = document.hidden.find(id); it != document.hidden.end()) return !it->second;
  return !used.contains(id);
}

}  // namespace tvk::model
