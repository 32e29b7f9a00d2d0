// The IGES reader and writer behind a table of entry points. The kernel's IGES
// libraries bring its Boolean library along, and loading them is a good part
// of a small conversion's start; the full program links them, the conversion
// program loads them from its module when it meets an IGES file.
#pragma once

#include <Standard_Handle.hxx>

#include <memory>

class Message_ProgressRange;
class TDocStd_Document;

namespace tvk::io {

enum class IgesRead {
  Read,
  Unreadable,
  CyclicReferences,
  // A circular arc without a radius (its start on its centre); the kernel's
  // healing of the edge built on it runs for ever.
  ArcWithoutRadius,
};

// Entries of a read file, by kind, and those of them the transfer could not
// turn into shapes (the kernel's curve-on-surface transfer fails on damaged
// entries, and the faces built on them are lost).
struct IgesTransferred {
  int faces = 0, lostFaces = 0;
  int solids = 0, lostSolids = 0;
  int curves = 0, lostCurves = 0;  // curves that stand on their own
  // The sequence number of the directory entry that made the file refused.
  int refusedEntry = 0;
};

// A writer holding the transferred document.
class IgesWriting {
 public:
  virtual ~IgesWriting() = default;
  virtual bool write(const char* file) = 0;
};

struct IgesFormat {
  // Reads the file into the document, names and colours included. The
  // transfer's own verdict is not given: it fails files that still hold
  // usable shapes, so the bodies found and the entries lost decide.
  IgesRead (*read)(const char* file, const Handle(TDocStd_Document) & document,
                   const Message_ProgressRange& progress, IgesTransferred& transferred);
  // The document's shapes with names and colours, ready to be written; null
  // when the transfer fails.
  std::unique_ptr<IgesWriting> (*transfer)(const Handle(TDocStd_Document) & document);
};

// Where a program finds the entry points; it returns null when they cannot be
// loaded. The program sets it once at its start, before any import or export:
// the full program and the tests the linked entries (`registerLinkedIgesFormat`),
// the conversion program a loader of its module.
using IgesFormatSource = const IgesFormat* (*)();
void registerIgesFormat(IgesFormatSource source);
// The linked entries as the source; only a program that calls it links the
// kernel's IGES libraries.
void registerLinkedIgesFormat();

// The entry points of this program; null when none were registered or they
// cannot be loaded, and IGES files are then refused.
const IgesFormat* igesFormat();

// The entry points themselves, for the linked source and the module.
const IgesFormat& igesFormatEntries();

}  // namespace tvk::io
