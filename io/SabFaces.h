// The faces, shells and solids of one body of ACIS/ShapeManager binary data.
#pragma once

#include "io/SabRecords.h"

#include <TopoDS_Shape.hxx>

namespace tvk::io {

// A spline face is rebuilt by filling its longest boundary loop; the kernel's
// filling takes quadratically longer with every edge, so a face bounded by
// more edges than this is left out instead.
inline constexpr int kSabMaxFillingEdges = 64;

// One "body" record as a compound of solids (one per lump), healed and placed
// by its transform; null when no face could be built. Faces that fail are
// left out, counted and noted in the context; failures of the body, lump and
// shell records and of the placement leave as exceptions (SabError or the
// kernel's Standard_Failure).
TopoDS_Shape buildSabFaces(SabContext& context, const SabRecord& body);

}  // namespace tvk::io
