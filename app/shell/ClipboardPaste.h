// What pasting bodies does to the document, apart from the window's toasts
// and tree: the clipboard's data checked, added as one "import" feature,
// built, and committed only when it made bodies.
#pragma once

#include <vector>

class QMimeData;

namespace tvk::app {

class DocumentController;

struct PasteOutcome {
  enum Kind {
    NoBodies,  // no data in the format
    TooLarge,  // more data than the format may hold, not parsed
    Ignored,   // no JSON object or no "brep" text: nothing, silently
    Damaged,   // the data made no body; nothing added
    Pasted,
  };
  Kind kind = NoBodies;
  int bodies = 0;            // made by the pasted feature
  std::vector<int> bodyIds;  // of those bodies, ascending
};

PasteOutcome pasteBodiesInto(DocumentController& controller, const QMimeData* mime);

}  // namespace tvk::app
