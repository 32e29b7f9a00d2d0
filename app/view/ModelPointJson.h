// A model point as the review records store it: the JSON array [x, y, z] in
// millimetres.
#pragma once

#include <gp_Pnt.hxx>

#include <QJsonArray>
#include <QJsonValue>

namespace tvk::app {

QJsonArray pointToJson(const gp_Pnt& point);
// Elements 0, 1 and 2 read as numbers; a missing or non-numeric one, and
// anything that is no array, reads as 0.
gp_Pnt pointFromJson(const QJsonValue& value);

}  // namespace tvk::app
