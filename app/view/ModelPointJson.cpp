#include "app/view/ModelPointJson.h"

#include <cmath>

namespace tvk::app {

namespace {

double coordinate(const QJsonArray& array, int i) {
  const double value = array.at(i).toDouble(0);
  // A file may hold numbers beyond a double; the kernel must not see them.
  return std::isfinite(value) ? value : 0;
}

}  // namespace

QJsonArray pointToJson(const gp_Pnt& point) {
  return QJsonArray{point.X(), point.Y(), point.Z()};
}

gp_Pnt pointFromJson(const QJsonValue& value) {
  const QJsonArray array = value.toArray();
  return gp_Pnt(coordinate(array, 0), coordinate(array, 1), coordinate(array, 2));
}

}  // namespace tvk::app
