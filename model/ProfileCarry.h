// Profile items follow the regions they name through edits of their sketch.
// A region is named by a point inside it; an edit that moves the sketch's
// curves off that point would lose it although the region is still there.
#pragma once

#include <QJsonObject>

namespace tvk::model {

class Document;

// Before an edit is recorded: for every sketch the edit changed against the
// recorded state (the document's JSON form before the edit), each region
// item of a profile that names it moves to the point of the region now
// bounded by the same sketch curves, with the same fill, as the region that
// held its point before. Items without such a region stay as they are.
// Sketches are placed as the last recompute placed them. Returns how many
// items moved.
int carryProfiles(Document& doc, const QJsonObject& recorded);

}  // namespace tvk::model
