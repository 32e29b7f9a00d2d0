// The feature statement: the type by key or label, the fields by key or
// label, and each value converted by the kind of its field.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include "io/GermanCauses.h"
#include "model/Document.h"
#include "model/FeatureType.h"
#include "model/Origin.h"
#include "model/macro/Macro.h"
#include "model/macro/MacroLimits.h"
#include "model/macro/MacroStatements.h"

namespace tvk::model::macro {

namespace {

QString withoutBlanks(QString text) {
  return text.remove(QLatin1Char(' '));
}

const FeatureType* findType(const QString& word) {
  const QString t = normalizeMacroKeyword(word);
  for (const FeatureType& type : featureRegistry()) {
    const QString label = normalizeMacroKeyword(type.label);
    if (t == normalizeMacroKeyword(type.key) || t == label ||
        t == withoutBlanks(label).remove(QLatin1Char('-')))
      return &type;
  }
  return nullptr;
}

// The last matching definition wins, so a later field whose label reads like
// an earlier one's key takes the word.
const ParamDef* findField(const FeatureType& type, const QString& key) {
  const QString k = normalizeMacroKeyword(key);
  const ParamDef* found = nullptr;
  for (const ParamDef& def : type.params) {
    const QString label = normalizeMacroKeyword(def.label);
    if (k == normalizeMacroKeyword(def.key) || k == label || k == withoutBlanks(label)) found = &def;
  }
  return found;
}

QJsonValue convertValue(const Document& doc, const ParamDef& def, const QString& value) {
  const QString v = normalizeMacroKeyword(value);
  switch (def.kind) {
    case ParamKind::Bool:
      return v == QLatin1String("true") || v == QLatin1String("ja") || v == QLatin1String("1") ||
             v == QLatin1String("wahr") || v == QLatin1String("yes");
    case ParamKind::Choice:
      for (const QString& choice : def.choices) {
        const qsizetype eq = choice.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? choice : choice.left(eq);
        const QString label = eq < 0 ? choice : choice.mid(eq + 1);
        if (v == normalizeMacroKeyword(key) || v == normalizeMacroKeyword(label)) return key;
      }
      return value;
    case ParamKind::Bodies: {
      QJsonArray ids;
      const auto& bodies = doc.finalState.bodies;
      if (v == QLatin1String("alle") || v == QLatin1String("all")) {
        for (const auto& entry : bodies) ids.append(entry.first);
      } else if (!bodies.empty()) {
        ids.append(bodies.rbegin()->first);
      }
      return ids;
    }
    case ParamKind::Plane:
      return datumRef(v == QLatin1String("xz") ? OriginXZ : v == QLatin1String("yz") ? OriginYZ : OriginXY);
    default:
      return value;
  }
}

}  // namespace

bool runFeature(MacroRun& run, int index, const QStringList& words) {
  const QString typeWord = words.value(1);
  const FeatureType* type = findType(typeWord);
  if (!type) return fail(run, index, QStringLiteral("Unbekanntes Feature „%1“").arg(typeWord));

  QJsonObject params;
  for (qsizetype i = 2; i < words.size(); ++i) {
    const QString& word = words[i];
    const qsizetype eq = word.indexOf(QLatin1Char('='));
    if (eq < 0) return fail(run, index, QStringLiteral("Angabe „%1“: schlüssel=wert").arg(word));
    const QString key = word.left(eq);
    const QString value = word.mid(eq + 1);
    if (normalizeMacroKeyword(key) == QLatin1String("json")) {
      QJsonParseError parse;
      const QJsonDocument json = QJsonDocument::fromJson(value.toUtf8(), &parse);
      if (parse.error != QJsonParseError::NoError)
        return fail(run, index, QStringLiteral("json: ") + io::germanJsonError(parse.error));
      // Valid JSON of another kind has no parser error to show.
      if (!json.isObject()) return fail(run, index, QStringLiteral("json: kein JSON-Objekt"));
      const QJsonObject object = json.object();
      for (auto it = object.begin(); it != object.end(); ++it) params.insert(it.key(), it.value());
      continue;
    }
    const ParamDef* def = findField(*type, key);
    if (!def) return fail(run, index, QStringLiteral("„%1“ hat kein Feld „%2“").arg(type->label, key));
    params.insert(def->key, convertValue(*run.document, *def, value));
  }

  if (run.featuresAdded >= macrolimits::kMaxNewFeatures)
    return fail(
        run, index,
        QStringLiteral("Makro legt zu viele Features an (höchstens %1)").arg(macrolimits::kMaxNewFeatures));
  ++run.featuresAdded;
  const Feature* feature = run.document->addFeature(type->key, params, -1);
  run.document->recompute();
  if (!feature->error.isEmpty()) return fail(run, index, type->label + QStringLiteral(": ") + feature->error);
  return true;
}

}  // namespace tvk::model::macro
