// The variant table: named sets of values for the user parameters.
#include <QHash>
#include <QSet>
#include <vector>

#include "model/Document.h"
#include "model/ParameterName.h"

namespace tvk::model {

namespace {

const QString kValues = QStringLiteral("values");

}  // namespace

QStringList Document::variantColumns() const {
  QStringList columns;
  // Tables from files can be long: a set keeps the walk proportional to them.
  QSet<QString> listed;
  for (const Parameter& p : parameters) {
    columns << p.name;
    listed.insert(p.name);
  }
  for (const QJsonValue& variant : variants) {
    const QJsonObject values = variant.toObject().value(kValues).toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
      if (listed.contains(it.key())) continue;
      listed.insert(it.key());
      columns << it.key();
    }
  }
  return columns;
}

int Document::findVariant(const QString& text) const {
  for (qsizetype i = 0; i < variants.size(); ++i)
    if (variants.at(i)
            .toObject()
            .value(QStringLiteral("name"))
            .toString()
            .compare(text, Qt::CaseInsensitive) == 0)
      return int(i);
  // A name wins over a position, so a variant may be called "2".
  bool ok = false;
  const int n = text.toInt(&ok, 10);
  if (ok && n >= 1 && n <= variants.size()) return n - 1;
  return -1;
}

// A value for a new parameter whose name isParameterName refuses changes
// nothing and fails with that name.
bool Document::applyVariant(int index, QString* message) {
  if (index < 0 || index >= variants.size()) {
    if (message) *message = QStringLiteral("Variante gibt es nicht");
    return false;
  }
  const QJsonObject values = variants.at(index).toObject().value(kValues).toObject();
  // Positions by name, so that a long table costs in proportion to its size.
  // The names of a JSON object differ, so parameters added below need no entry.
  QHash<QString, std::vector<std::size_t>> positions;
  for (std::size_t i = 0; i < parameters.size(); ++i) positions[parameters[i].name].push_back(i);
  // A table read from a file may name anything; a name the parameters table
  // would refuse becomes no parameter, and the variant changes nothing.
  for (auto it = values.begin(); it != values.end(); ++it)
    if (!it.value().toString().trimmed().isEmpty() && !positions.contains(it.key()) &&
        !isParameterName(it.key())) {
      if (message) *message = QStringLiteral("„%1“: %2").arg(it.key(), invalidParameterNameText());
      return false;
    }
  for (auto it = values.begin(); it != values.end(); ++it) {
    const QString text = it.value().toString().trimmed();
    if (text.isEmpty()) continue;  // an empty cell keeps the parameter as it is
    if (const auto found = positions.constFind(it.key()); found != positions.constEnd()) {
      for (const std::size_t i : *found) parameters[i].expr = text;
      continue;
    }
    Parameter added;
    added.name = it.key();
    added.expr = text;
    added.unit = QStringLiteral("mm");
    added.comment = QStringLiteral("aus Variantentabelle");
    parameters.push_back(added);
  }

  const int failed = recompute();
  for (const Parameter& p : parameters) {
    if (p.error.isEmpty()) continue;
    if (message) *message = p.name + QStringLiteral(": ") + p.error;
    return false;
  }
  if (failed > 0) {
    if (message) *message = QStringLiteral("%1 Feature(s) mit Fehlern").arg(failed);
    return false;
  }
  return true;
}

}  // namespace tvk::model
