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

enum class IgesRead { Read, Unreadable, CyclicReferences };

// A writer holding the transferred document.
class IgesWriting {
 public:
  virtual ~IgesWriting() = default;
  virtual bool write(const char* file) = 0;
};

struct IgesFormat {
  // Reads the file into the document, names and colours included. The
  // transfer's own verdict is not given: it fails files that still hold
  // usable shapes, so the bodies found decide.
  IgesRead (*read)(const char* file, const Handle(TDocStd_Document) & document,
                   const Message_ProgressRange& progress);
  // The document's shapes with names and colours, ready to be written; null
  // when the transfer fails.
  std::unique_ptr<IgesWriting> (*transfer)(const Handle(TDocStd_Document) & document);
};

// The entry points in this program; null when they cannot be loaded.
const IgesFormat* igesFormat();

// The entry points themselves, for the linking and the loading form of igesFormat.
const IgesFormat& igesFormatEntries();

}  // namespace tvk::io
