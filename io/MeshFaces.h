// Faces that hold only a triangulation and no surface, as the STL, OBJ and
// glTF readers give them: there is no exact geometry to work on there.
#pragma once

#include <QString>

class TopoDS_Shape;

namespace tvk::io {

// True when some face of the shape has no surface.
bool hasMeshFace(const TopoDS_Shape& shape);

// True when the shape has faces and none of them has a surface.
bool isMeshOnly(const TopoDS_Shape& shape);

// True when the triangles of the shape's mesh faces together close up: every
// edge between two points is shared by an even number of triangles. Points
// are told apart by their place, since readers may repeat a point per face.
// True for a shape without mesh faces.
bool meshFacesClosed(const TopoDS_Shape& shape);

// Why work that needs exact faces (milling paths, a study's boundary faces)
// cannot use the body: it has faces without a surface, or no faces at all.
// Names the body and says what to do, for the purpose ("CAM", "eine
// Simulation"); empty when every face has its surface.
QString exactFacesRefusal(const TopoDS_Shape& shape, const QString& bodyName, const QString& purpose);

}  // namespace tvk::io
