#include "app/automation/ClipboardBodies.h"

#include "io/ShapeBlob.h"
#include "model/Document.h"

#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>

#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QRegularExpression>
#include <QSet>

namespace tvk::app {

CopiedBodies copyBodiesJson(const model::Document& document, const std::set<int>& bodyIds) {
  BRep_Builder builder;
  TopoDS_Compound compound;
  builder.MakeCompound(compound);
  QJsonArray names;
  QJsonArray colors;
  CopiedBodies copied;
  const auto& bodies = document.finalState.bodies;
  for (const int id : bodyIds) {
    const auto body = bodies.find(id);
    if (body == bodies.end()) continue;
    builder.Add(compound, body->second.shape);
    names.append(document.bodyName(id));
    const model::Appearance look = document.appearance(id);
    colors.append(QJsonArray{look.r, look.g, look.b});
    ++copied.count;
  }
  if (copied.count == 0) return copied;
  const QJsonObject object{{QStringLiteral("brep"), io::shapeToBlob(compound)},
                           {QStringLiteral("names"), names},
                           {QStringLiteral("colors"), colors}};
  copied.json = QJsonDocument(object).toJson(QJsonDocument::Compact);
  return copied;
}

QMimeData* bodiesMimeData(const CopiedBodies& copied) {
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kBodiesMimeType), copied.json);
  data->setText(QStringLiteral("Tarvik: %1 Körper").arg(copied.count));
  return data;
}

QJsonArray freeBodyNames(const model::Document& document, const QJsonArray& names) {
  QSet<QString> taken;
  for (const auto& entry : document.finalState.bodies) taken.insert(document.bodyName(entry.first));
  static const QRegularExpression numbered(QStringLiteral("^(.*\\S)\\s+(\\d{1,9})$"));
  QJsonArray free;
  for (const QJsonValue& value : names) {
    QString name = value.toString();
    if (!value.isString() || name.isEmpty() || !taken.contains(name)) {
      if (value.isString()) taken.insert(name);
      free.append(value);
      continue;
    }
    const QRegularExpressionMatch match = numbered.match(name);
    const QString base = match.hasMatch() ? match.captured(1) : name;
    long long number = match.hasMatch() ? match.captured(2).toLongLong() + 1 : 2;
    while (taken.contains(QStringLiteral("%1 %2").arg(base).arg(number))) ++number;
    name = QStringLiteral("%1 %2").arg(base).arg(number);
    taken.insert(name);
    free.append(name);
  }
  return free;
}

std::optional<QJsonObject> pastedImportParams(const QByteArray& data) {
  const QJsonObject object = QJsonDocument::fromJson(data).object();
  const QJsonValue brep = object.value(QStringLiteral("brep"));
  if (!brep.isString() || brep.toString().isEmpty()) return std::nullopt;
  const auto member = [&object](const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
  };
  return QJsonObject{{QStringLiteral("file"), QStringLiteral("Zwischenablage")},
                     {QStringLiteral("brep"), brep},
                     {QStringLiteral("names"), member("names")},
                     {QStringLiteral("colors"), member("colors")},
                     {QStringLiteral("split"), true}};
}

}  // namespace tvk::app
