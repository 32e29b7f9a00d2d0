// The ready-made example models, filled into a document without any window:
// user parameters, sketches with constraints and dimensions, features, then
// the appearance of the bodies. The main window's example command, the tests
// and the benchmark all fill documents through here.
#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

#include "sketch/Sketch.h"

namespace tvk::model {
class Document;
}

namespace tvk::app {

// The keys of the seven models in menu order.
const QStringList& exampleKeys();

// Four corner points c1, (c2.u, c1.v), c2, (c1.u, c2.v), the four lines
// between them in that order, and the rectangle's horizontal and vertical
// constraints; returns the line ids.
std::array<std::int32_t, 4> addRectangle(sketch::Sketch& sketch, sketch::Vec2 c1, sketch::Vec2 c2);

// The profile made of the whole sketch of that sketch feature.
QJsonArray sketchProfileRef(int sketchFeatureId);

// Fills a new, empty document with the model of the key ("bracket" also for
// the empty key); `rebuild` recomputes the document where a later step picks
// edges or faces of the result, and at the end. Keys are compared exactly;
// false, with the document untouched, for a key that names no model.
bool fillExample(model::Document& doc, const QString& key, const std::function<void()>& rebuild);

}  // namespace tvk::app
