// What a new feature gets before the panel opens on it: "join" when there is
// something to join, the faces and edges selected in the 3D view, the profile
// of the last sketch nobody uses yet and the points of the last sketch.
#pragma once

#include "app/view/Pick.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace tvk::model {
class Document;
}

namespace tvk::app {

QJsonObject newFeatureParams(const model::Document& document, const QString& type, QJsonObject params,
                             const QList<Pick>& selection);

// Whether a parameter value refers to the sketch: a member "sketch" or "id"
// equal to its id, at any depth.
bool refersToSketch(const QJsonValue& value, int sketchId);

}  // namespace tvk::app
