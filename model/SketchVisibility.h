// Whether a sketch is drawn in the model. A sketch shows until a feature uses
// it (an extrude's profile, a sweep's path, a pattern's axis …) or the user
// hides it; the user may also show a used one. The hidden map holds the
// user's choice either way, so the 3D view, the model tree's eye and the
// show/hide command agree on one answer.
#pragma once

#include <QJsonValue>

#include <set>

namespace tvk::model {

class Document;

// Adds the sketch ids a feature's parameters refer to: an object of kind
// "sketch" by its "id", one of kind "region" or "sketchline" by its "sketch",
// at any depth.
void collectSketchRefs(const QJsonValue& value, std::set<int>& used);

// The sketches some feature other than a sketch refers to.
std::set<int> usedSketchIds(const Document& document);

// The user's entry when there is one, else shown exactly when unused.
bool sketchShown(const Document& document, int id, const std::set<int>& used);

}  // namespace tvk::model
