// Shared helpers of the test programs: scratch folders, fixture files and the
// measures by which tests judge a shape.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>

class TopoDS_Shape;

namespace tvk::test {

// A scratch folder removed when the object goes out of scope.
class TempDir {
 public:
  TempDir();
  QString path() const { return dir_.path(); }
  // Absolute path of a file inside the folder (the file need not exist).
  QString file(const QString& name) const;
  // Writes bytes to a file inside the folder (creating subfolders) and returns its path.
  QString write(const QString& name, const QByteArray& bytes) const;

 private:
  QTemporaryDir dir_;
};

QByteArray readAll(const QString& path);

// Runs the write with the process's file size limited to 64 bytes, which
// stands in for a disk that fills up half-way, and returns its result.
bool withFullDisk(const std::function<bool()>& write);

// A folder holding a German locale (de_DE.UTF-8) compiled for glibc, for
// machines that have none generated: hand it over as LOCPATH. Built once per
// test program; empty when it cannot be built.
QString compiledGermanLocale();

struct ShapeMeasure {
  double volume = 0;
  double area = 0;
  double xmin = 0, ymin = 0, zmin = 0, xmax = 0, ymax = 0, zmax = 0;
  int solids = 0, shells = 0, faces = 0, edges = 0, vertices = 0;
  bool valid = false;  // BRepCheck_Analyzer's verdict
  double dx() const { return xmax - xmin; }
  double dy() const { return ymax - ymin; }
  double dz() const { return zmax - zmin; }
};

// A solid cylinder (radius 10, height 20) whose side face, its first face,
// has edges without curves on that face: the kernel's mesher cannot mesh it,
// whatever it is given, and still calls its run done. Open: a shell of that
// side face and one end disc alone.
TopoDS_Shape cylinderWithBareSide(bool open = false);

// Volume and area by global properties, the bounding box without enlargement,
// and counts of distinct sub-shapes.
ShapeMeasure measure(const TopoDS_Shape& shape);

}  // namespace tvk::test
