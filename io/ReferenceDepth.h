// Checking the references between the entities of a STEP or IGES file before
// the kernel transfers them: the transfer follows them by recursion, so a
// reference cycle or a very long chain would overflow any stack.
#pragma once

class Interface_Graph;

namespace tvk::io {

// Longest chain of references a file may hold; sound files, assemblies nested
// dozens of levels included, stay far below it.
inline constexpr int kMaxReferenceDepth = 1000;

// Whether no entity of the graph reaches itself through its references and
// no chain of references is longer than kMaxReferenceDepth.
bool referencesBounded(const Interface_Graph& graph);

}  // namespace tvk::io
