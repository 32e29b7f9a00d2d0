// A look at a glTF file before the kernel's reader takes it: that reader
// allocates what an accessor's count asks for before it reads the data, so a
// file of a few hundred bytes could claim gigabytes; and it walks the node
// tree by recursion, so a node that holds itself, or a very long chain of
// nodes, would overflow any stack.
#pragma once

#include <QByteArray>
#include <QString>

namespace tvk::io {

// Why the kernel's reader must not take the file; empty when it may. Refused
// are node graphs with a cycle, a chain deeper than the reference bound, a
// child or scene root that names no node, or more placements than the reader
// should make; accessors that reach beyond the binary data present (the GLB
// chunk, embedded data, buffer files beside it) or together ask for more than
// a few times that data, strides and offsets outside the format's layout and
// sparse accessors; JSON that cannot be parsed or repeats a key, and a broken
// GLB layout.
QString gltfRefusal(const QString& path);

// The kernel's reader reads triangle lists only and drops strips, fans,
// points and lines without a word. Strips and fans become triangle lists
// here, in a copy of the file; points and lines are named in the note.
struct GltfTriangles {
  QString error;         // a strip or fan naming vertices its mesh lacks
  QByteArray rewritten;  // the file with triangle lists; empty when it has no strips or fans
  QString note;          // the primitives left out
};

// For a file gltfRefusal accepts.
GltfTriangles gltfTriangleLists(const QString& path);

}  // namespace tvk::io
