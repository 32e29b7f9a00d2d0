// A look at a glTF file before the kernel's reader takes it: that reader
// allocates what an accessor's count asks for before it reads the data, so a
// file of a few hundred bytes could claim gigabytes; and it walks the node
// tree by recursion, so a node that holds itself, or a very long chain of
// nodes, would overflow any stack.
#pragma once

#include <QString>

namespace tvk::io {

// Why the kernel's reader must not take the file; empty when it may. Refused
// are node graphs with a cycle, a chain deeper than the reference bound, a
// child or scene root that names no node, or more placements than the reader
// should make; accessors that reach beyond the binary data present (the GLB
// chunk, embedded data, buffer files beside it) or together ask for more than
// a few times that data; JSON that cannot be parsed or repeats a key, and a
// broken GLB layout.
QString gltfRefusal(const QString& path);

}  // namespace tvk::io
