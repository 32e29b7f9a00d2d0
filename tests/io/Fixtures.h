// Small exchange files built in code, so that each test shows the file it reads.
#pragma once

#include <QByteArray>
#include <QString>

#include <gp_Pnt.hxx>

class TopoDS_Shape;

namespace tvk::test {

// A glTF file with one square mesh of 20 mm side (in glTF's metres, centred on
// its node's origin, in the node's XY plane) under one node with the given
// translation (metres) and uniform scale. The buffer is embedded as a data URI.
QByteArray gltfSquare(double tx, double ty, double tz, double scale = 1.0);

// Writes an XCAF assembly "B" holding an instance of assembly "A", which holds
// an unnamed instance of the box part "Teil" (10 × 20 × 30 mm, sRGB colour
// 0.2, 0.4, 0.6), shifted by (100, 0, 0) inside A, to STEP, as the kernel's
// writer makes it: instances without a name get only a number in the file.
// The part's instance is named when a name is given. False on failure.
bool writeStepAssembly(const QString& path, const char* partInstanceName = nullptr);

// An IGES file with its start and global sections but no entity at all.
QByteArray igesWithoutEntities();

// An IGES file of `count` line entities, line i from (0, i, 0) to (endX, i,
// 0), its sequence numbers padded with zeros as the kernel's writer pads them.
QByteArray igesLines(int count, const QByteArray& endX = "10.");

// Bounds of a shape that may carry only triangulations (mesh bodies), which
// the exact measures of the test support do not see.
struct MeshBounds {
  gp_Pnt min, max;
  gp_Pnt centre() const { return gp_Pnt((min.XYZ() + max.XYZ()) / 2); }
  double dx() const { return max.X() - min.X(); }
  double dy() const { return max.Y() - min.Y(); }
  double dz() const { return max.Z() - min.Z(); }
};
MeshBounds meshBounds(const TopoDS_Shape& shape);

// Triangles of all the shape's face triangulations.
qint64 meshTriangles(const TopoDS_Shape& shape);

// An ASCII OBJ cube of the given edge length (file units) as one object named "Wuerfel".
QByteArray objCube(double edge);

}  // namespace tvk::test

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
