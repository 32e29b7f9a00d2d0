#include "model/Document.h"

#include <QStringView>
#include <algorithm>
#include <vector>

#include "drawing/Sheet.h"
#include "model/FeatureType.h"
#include "sketch/Sketch.h"

namespace tvk::model {

Document::Document() = default;
Document::~Document() = default;

Feature* Document::findFeature(int id) const {
  for (const auto& f : features)
    if (f->id == id) return f.get();
  return nullptr;
}

int Document::featureIndex(int id) const {
  for (size_t i = 0; i < features.size(); ++i)
    if (features[i]->id == id) return int(i);
  return -1;
}

QString Document::uniqueFeatureName(const QString& base) const {
  // Only names of the form base<number> can take a candidate. Their numbers
  // are marked in one pass that builds and hashes no strings: a macro adding
  // features one by one pays it for each of them.
  std::vector<char> taken(features.size() + 2, 0);
  for (const auto& f : features) {
    const QString& name = f->name;
    if (name.size() <= base.size() || !name.startsWith(base)) continue;
    const QStringView digits = QStringView(name).mid(base.size());
    if (digits.front() == QLatin1Char('0')) continue;  // QString::number never writes one
    bool ok = false;
    const qulonglong k = digits.toULongLong(&ok);
    if (ok && k < taken.size() && std::all_of(digits.begin(), digits.end(), [](QChar c) {
          return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }))
      taken[std::size_t(k)] = 1;
  }
  std::size_t k = 1;
  while (taken[k]) ++k;
  return base + QString::number(k);
}

Feature* Document::addFeature(const QString& type, const QJsonObject& params, int index) {
  auto feature = std::make_unique<Feature>();
  feature->id = ++nextId;
  feature->type = type;

  const FeatureType* ft = findFeatureType(type);
  feature->name = uniqueFeatureName(ft ? ft->label : type);
  feature->params = params;
  addMissingDefaults(type, feature->params);
  if (type == QLatin1String("sketch")) {
    feature->sketch = std::make_shared<tvk::sketch::Sketch>();
    feature->sketch->dimensionNameGenerator = dimensionNameGenerator();
  }

  const int n = int(features.size());
  int pos = index;
  if (pos < 0) pos = (rollback >= 0 && rollback < n) ? rollback : n;
  pos = std::clamp(pos, 0, n);

  Feature* raw = feature.get();
  features.insert(features.begin() + pos, std::move(feature));
  // A rollback read from a file may be any number; one at the end of the
  // list means none, tested before it grows so that it cannot overflow.
  if (rollback >= 0 && pos <= rollback) rollback = rollback >= int(features.size()) - 1 ? -1 : rollback + 1;
  return raw;
}

Feature* Document::addSketch(const QJsonObject& planeRef, int index) {
  return addFeature(QStringLiteral("sketch"), QJsonObject{{QStringLiteral("plane"), planeRef}}, index);
}

void Document::removeFeature(int id) {
  const int i = featureIndex(id);
  if (i < 0) return;
  features.erase(features.begin() + i);
  if (rollback > i) --rollback;
  if (rollback >= int(features.size())) rollback = -1;
}

void Document::moveFeature(int id, int index) {
  const int i = featureIndex(id);
  if (i < 0) return;
  std::unique_ptr<Feature> feature = std::move(features[size_t(i)]);
  features.erase(features.begin() + i);
  const int pos = std::clamp(index, 0, int(features.size()));
  features.insert(features.begin() + pos, std::move(feature));
}

Appearance Document::appearance(int bodyId) const {
  if (const auto it = appearances.find(bodyId); it != appearances.end()) return it->second;
  if (const auto it = finalState.bodies.find(bodyId); it != finalState.bodies.end()) return it->second.source;
  return Appearance{};
}

QString Document::bodyName(int bodyId) const {
  if (const auto it = bodyNames.find(bodyId); it != bodyNames.end()) return it->second;
  if (const auto it = finalState.bodies.find(bodyId); it != finalState.bodies.end()) return it->second.name;
  return QStringLiteral("Körper %1").arg(bodyId);
}

}  // namespace tvk::model
