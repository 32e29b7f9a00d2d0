// Small files built to make a reader fail: each declares far more, or nests
// far deeper, than its own bytes can hold.
#pragma once

#include <QByteArray>
#include <QString>

#include <TopoDS_Face.hxx>

#include <vector>

namespace tvk::test {

// Shape-blob text of one edge on a B-spline curve whose pole count claims
// `poles` poles (24 bytes each) while the data holds 37.
QString blobClaimingPoles(quint32 poles);

// A binary STL of 4 KB whose header declares `facets` facets.
QByteArray stlClaimingFacets(quint32 facets);

// A STEP part whose shape holds a mapped item that maps a representation
// holding that very item.
QByteArray cyclicStep();

// A bumpy cubic B-spline face of 1 m square (poles `height` mm above and
// below the plane in turn), which needs far more triangles at a fine quality
// than any budget holds; of poles × poles poles and (poles - 3)² knot spans.
TopoDS_Face wavyFace(int poles = 64, double height = 40.0);

// The same face as the text of a BREP file.
QByteArray wavyFaceBrep();

// A glTF file of one triangle (a mesh of its own data) whose node i lists the
// nodes children[i] as its children; node 0 holds the mesh and is the scene's
// root. As GLB (the JSON in its chunk) when binary.
QByteArray gltfWithNodes(const std::vector<std::vector<int>>& children, bool binary = false);

// glTF text as the JSON chunk of a GLB file.
QByteArray glbOf(QByteArray json);

// The same with a chain of that many nodes, each the only child of the one before.
QByteArray gltfChain(int nodes, bool binary = false);

}  // namespace tvk::test
