#include "tests/model/AssemblyFixtures.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <TopExp_Explorer.hxx>

#include <cmath>

#include "io/ShapeBlob.h"

namespace tvk::test {

TopoDS_Shape box(double x, double y, double z, double dx, double dy, double dz) {
  return BRepPrimAPI_MakeBox(gp_Pnt(x, y, z), dx, dy, dz).Shape();
}

tvk::model::Component embeddedComponent(int id, const QString& name, const TopoDS_Shape& shape) {
  tvk::model::Component c;
  c.id = id;
  c.name = name;
  c.embedded = tvk::io::shapeToBlob(shape);
  return c;
}

tvk::model::Component fileComponent(int id, const QString& name, const QString& path) {
  tvk::model::Component c;
  c.id = id;
  c.name = name;
  c.path = path;
  return c;
}

bool writeAssembly(const QString& path, const std::vector<tvk::model::Component>& components) {
  tvk::model::Document doc;
  doc.components = components;
  return doc.saveDocument(path);
}

tvk::model::GeomSignature pick(const TopoDS_Shape& shape, TopAbs_ShapeEnum kind,
                               const std::array<double, 3>& point, const std::array<double, 3>& direction) {
  tvk::model::GeomSignature best;
  double bestDistance = 1e300;
  for (TopExp_Explorer ex(shape, kind); ex.More(); ex.Next()) {
    const tvk::model::GeomSignature s = tvk::model::computeSignature(ex.Current());
    double d = 0;
    for (size_t i = 0; i < 3; ++i)
      d += std::pow(s.point[i] - point[i], 2) + std::pow(s.direction[i] - direction[i], 2);
    if (d < bestDistance) {
      bestDistance = d;
      best = s;
    }
  }
  return best;
}

QStringList namesOf(const std::vector<tvk::model::NamedShape>& shapes) {
  QStringList names;
  for (const auto& s : shapes) names << s.name;
  return names;
}

}  // namespace tvk::test
