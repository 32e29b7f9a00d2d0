// Parasolid faces as kernel faces: loops, halfedges and edges, shared
// between the faces of one import through the build context's caches.
#pragma once

#include "io/XtStream.h"

#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

namespace tvk::io {

// front: the face was reached through its shell's front-face chain. Throws
// (XtError, a kernel failure) when the face cannot be built.
TopoDS_Face buildXtTopology(XtBuildContext& ctx, const XtNode* face, bool front);

// The faces of one body healed, and sewn when faces of the import were left
// out; a body the healing throws on comes back as it was built.
TopoDS_Shape healXtBody(const TopoDS_Shape& compound, bool sew);

}  // namespace tvk::io
