// Building and labelling the references that feature parameters store.
#include <QJsonArray>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>

#include "model/Document.h"
#include "model/GeomSignature.h"
#include "model/Origin.h"
#include "model/ReferenceJson.h"

namespace tvk::model {

namespace {

QJsonObject subShapeRef(const char* kind, int bodyId, const TopoDS_Shape& shape) {
  return QJsonObject{{QStringLiteral("kind"), QLatin1String(kind)},
                     {QStringLiteral("body"), bodyId},
                     {QStringLiteral("sig"), signatureToJson(computeSignature(shape))}};
}

}  // namespace

QJsonObject Document::faceRef(int bodyId, const TopoDS_Shape& subShape) {
  return subShapeRef("face", bodyId, subShape);
}

QJsonObject Document::edgeRef(int bodyId, const TopoDS_Edge& edge) {
  return subShapeRef("edge", bodyId, edge);
}

QJsonObject vertexRef(int bodyId, const TopoDS_Shape& vertex) {
  return subShapeRef("vertex", bodyId, vertex);
}

QJsonObject bodyRef(int bodyId) {
  return QJsonObject{{QStringLiteral("kind"), QStringLiteral("body")}, {QStringLiteral("id"), bodyId}};
}

QJsonObject sketchRef(int sketchId) {
  return QJsonObject{{QStringLiteral("kind"), QStringLiteral("sketch")}, {QStringLiteral("id"), sketchId}};
}

QJsonObject sketchLineRef(int sketchId, int entity) {
  return QJsonObject{{QStringLiteral("kind"), QStringLiteral("sketchline")},
                     {QStringLiteral("sketch"), sketchId},
                     {QStringLiteral("entity"), entity}};
}

QJsonObject regionRef(int sketchId, double u, double v) {
  return QJsonObject{{QStringLiteral("kind"), QStringLiteral("region")},
                     {QStringLiteral("sketch"), sketchId},
                     {QStringLiteral("pt"), QJsonArray{u, v}}};
}

QString Document::describeRef(const QJsonObject& ref) const {
  const QString kind = ref.value(QStringLiteral("kind")).toString();
  const int id = ref.value(QStringLiteral("id")).toInt();
  if (kind == QLatin1String("origin")) return originName(id);
  if (kind == QLatin1String("feature") || kind == QLatin1String("sketch")) {
    const Feature* f = findFeature(id);
    return f ? f->name : QStringLiteral("(gelöscht)");
  }
  // Body names fall back to "Körper <id>", so these labels never claim the body is gone.
  const int body = ref.value(QStringLiteral("body")).toInt();
  if (kind == QLatin1String("face")) return QStringLiteral("Fläche von ") + bodyName(body);
  if (kind == QLatin1String("edge")) return QStringLiteral("Kante von ") + bodyName(body);
  if (kind == QLatin1String("vertex")) return QStringLiteral("Punkt von ") + bodyName(body);
  const Feature* sketch = findFeature(ref.value(QStringLiteral("sketch")).toInt());
  if (kind == QLatin1String("region") && sketch) return QStringLiteral("Profil in ") + sketch->name;
  if (kind == QLatin1String("sketchline") && sketch) return QStringLiteral("Linie in ") + sketch->name;
  if (kind == QLatin1String("body")) return bodyName(id);
  // Unknown kinds, and regions or lines of a deleted sketch, show the kind itself.
  return kind;
}

}  // namespace tvk::model
