// The stored form of a sketch: entities with their own coordinates and radii,
// constraints, and the id counter. Reading rebuilds the parameter vector.
#pragma once

#include <QByteArray>
#include <QJsonObject>

namespace tvk::sketch {

class Sketch;

QJsonObject sketchToJson(const Sketch& sketch);
// What sketchToJson stores, packed as bytes in the host's order, for keys of
// cached results: sketches whose stored forms differ give different bytes.
// Some 30 times faster than the JSON text of a large imported drawing.
QByteArray sketchContentBytes(const Sketch& sketch);
// Replaces the sketch's content; the dimension-name generator stays installed.
void sketchFromJson(Sketch& sketch, const QJsonObject& object);

}  // namespace tvk::sketch

namespace tvk::model {
// The part file and the editor's snapshots address these from the model side.
using sketch::sketchFromJson;
using sketch::sketchToJson;
}  // namespace tvk::model
