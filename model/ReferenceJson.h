// The references feature parameters store, beside the face and edge
// references of the document (Document::faceRef, Document::edgeRef) and the
// origin and datum references (datumRef, Origin.h).
#pragma once

#include <QJsonObject>

class TopoDS_Shape;

namespace tvk::model {

QJsonObject vertexRef(int bodyId, const TopoDS_Shape& vertex);
QJsonObject bodyRef(int bodyId);
// A sketch feature as a whole, one of its lines, and the profile region
// around the point (u, v) of its plane.
QJsonObject sketchRef(int sketchId);
QJsonObject sketchLineRef(int sketchId, int entity);
QJsonObject regionRef(int sketchId, double u, double v);

}  // namespace tvk::model
