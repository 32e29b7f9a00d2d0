#include "tests/app/Fixtures.h"

#include "io/Export.h"
#include "model/Document.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepTools.hxx>
#include <TopoDS_Shape.hxx>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace tvk::test {

TopoDS_Shape makeBox(double dx, double dy, double dz) {
  return BRepPrimAPI_MakeBox(dx, dy, dz).Shape();
}

bool writeBrep(const QString& path, const TopoDS_Shape& shape) {
  return BRepTools::Write(shape, QFile::encodeName(path).constData());
}

bool writeBoxFile(const QString& path, const QString& name) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  io::ExportBody body;
  body.name = name;
  body.shape = makeBox(10, 20, 30);
  return io::exportShapes(path, {body});
}

bool writeNamelessStep(const QString& path) {
  if (!writeBoxFile(path, QString())) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) return false;
  QString text = QString::fromLatin1(file.readAll());
  text.replace(QRegularExpression(QStringLiteral("'Open CASCADE STEP translator[^']*'")),
               QStringLiteral("''"));
  return file.resize(0) && file.write(text.toLatin1()) > 0;
}

bool writeFailingPart(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  model::Document document;
  // An extrusion of a sketch that does not exist can never be built.
  document.addFeature(QStringLiteral("extrude"),
                      {{QStringLiteral("profile"), QJsonArray{QJsonObject{{QStringLiteral("sketch"), 999},
                                                                          {QStringLiteral("region"), 0}}}}},
                      -1);
  return document.saveDocument(path);
}

}  // namespace tvk::test
