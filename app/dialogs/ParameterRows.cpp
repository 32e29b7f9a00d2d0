#include "app/dialogs/ParameterRows.h"

#include "model/Document.h"
#include "model/ParameterName.h"
#include "model/ValueText.h"
#include "model/expr/Expression.h"
#include "sketch/Sketch.h"

#include <QSet>

#include <memory>

namespace tvk::app {

namespace {

QString valueText(double value) {
  return model::formatValueComma(value, kParameterDecimals);
}

}  // namespace

QString proposeParameterName(const QStringList& names) {
  const QSet<QString> taken(names.begin(), names.end());
  for (int n = 1;; ++n) {
    const QString name = QStringLiteral("Parameter%1").arg(n);
    if (!taken.contains(name)) return name;
  }
}

std::vector<ParameterCheck> checkParameters(const model::Document& document,
                                            const std::vector<model::Parameter>& rows) {
  // Sketches keep a pointer to their document, so the copy is made in place.
  auto scratch = std::make_unique<model::Document>();
  scratch->fromJson(document.toJson());
  scratch->parameters = rows;
  scratch->updateParameters();

  std::vector<ParameterCheck> checks;
  checks.reserve(rows.size());
  QSet<QString> seen;
  for (const model::Parameter& p : scratch->parameters) {
    QString error = p.error;
    if (!model::isParameterName(p.name))
      error = model::invalidParameterNameText();
    else if (seen.contains(p.name))
      error = QStringLiteral("Name doppelt");
    seen.insert(p.name);
    if (error.isEmpty())
      checks.push_back({valueText(p.value), false});
    else
      checks.push_back({error, true});
  }
  return checks;
}

QString sketchDimensionHint(const model::Document& document) {
  QStringList entries;
  for (const auto& feature : document.features) {
    if (!feature->sketch) continue;
    for (const sketch::Constraint& c : feature->sketch->constraints) {
      if (c.name.empty() || !sketch::isDimensional(c.type) || c.driven) continue;
      entries << QStringLiteral("%1 = %2").arg(QString::fromStdString(c.name),
                                               valueText(model::Document::dimensionValue(c)));
    }
  }
  if (entries.isEmpty()) return QStringLiteral("Noch keine Skizzenbemaßungen.");
  return QStringLiteral("Skizzenbemaßungen: ") + entries.join(QStringLiteral(" · "));
}

}  // namespace tvk::app
