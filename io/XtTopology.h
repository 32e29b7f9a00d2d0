// Parasolid faces as kernel faces: loops, halfedges and edges, shared
// between the faces of one import through the build context's caches.
#pragma once

#include "io/XtStream.h"

#include <TopoDS_Face.hxx>

namespace tvk::io {

// front: the face was reached through its shell's front-face chain. Throws
// (XtError, a kernel failure) when the face cannot be built.
TopoDS_Face buildXtTopology(XtBuildContext& ctx, const XtNode* face, bool front);

}  // namespace tvk::io
