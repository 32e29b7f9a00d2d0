// Checking the references between the entities of a STEP or IGES file before
// the kernel follows them: its reader checks and transfers them by recursion,
// so a reference cycle or a very long chain would overflow any stack.
#pragma once

#include <QString>

#include <vector>

#include <Standard_Handle.hxx>

class Interface_Graph;
class XSControl_WorkSession;

namespace tvk::io {

// Longest chain of references a file may hold; sound files, assemblies nested
// dozens of levels included, stay far below it.
inline constexpr int kMaxReferenceDepth = 1000;

// Whether no entity reaches itself through its references and no chain of
// references is longer than kMaxReferenceDepth. Entity i refers to refs[i].
bool chainsBounded(const std::vector<std::vector<int>>& refs);

// The same for the entities of a parsed model.
bool referencesBounded(const Interface_Graph& graph);

// The same for the model a reader's work session parsed. The session keeps
// the graph it computes here for the transfer.
bool sessionReferencesBounded(const Handle(XSControl_WorkSession) & session);

enum class StepReferences { Sound, CyclicOrDeep, Dangling };

// The same for the instances of a STEP file, read from its text before the
// kernel parses it: the kernel's parser already checks some entities by
// following their references. A reference to an instance the file does not
// define is refused, too: the parser resolves it unpredictably, and the check
// of an edge loop then recursed without end. Sound for a file that cannot be read.
StepReferences stepReferences(const QString& path);

// A stray quote reads differently to the standard and to the kernel's parser,
// which, recovering from the broken record, still follows the references
// after it: the file is read once with strings and once with every quote an
// ordinary character, and what either reading finds is refused.
enum class StepQuotes { OpenStrings, Ordinary };

// The same in one of the readings, for callers that check both side by side.
StepReferences stepReferences(const QString& path, StepQuotes quotes);

// What two readings of one file found together: a cycle or too deep a chain
// before a dangling reference.
StepReferences worseOf(StepReferences a, StepReferences b);

}  // namespace tvk::io
