// XCAF documents: the scratch documents through which the kernel's exchange
// readers and writers pass product structure, names and colours.
#pragma once

#include "io/ImportResult.h"

#include <QList>
#include <QString>

#include <Standard_Handle.hxx>

class TDocStd_Document;
class TDF_Label;
class TopLoc_Location;
class XCAFDoc_ColorTool;

namespace tvk::io {

// A new, empty document; it lives for one import or export and is never stored.
// The application keeps every document it made in its list until it is closed,
// so users take it through XcafScope, which closes it.
Handle(TDocStd_Document) newXcafDocument();

// Takes the document out of the application's list, so that it is freed when
// the last handle goes.
void closeXcafDocument(const Handle(TDocStd_Document) & document);

// A new document for the lifetime of the scope.
class XcafScope {
 public:
  XcafScope() : document_(newXcafDocument()) {}
  ~XcafScope() { closeXcafDocument(document_); }
  XcafScope(const XcafScope&) = delete;
  XcafScope& operator=(const XcafScope&) = delete;

  const Handle(TDocStd_Document) & document() const { return document_; }

  // Closes the document now, on a thread of its own where a
  // BackgroundRelease lives on this thread: closing frees every attribute.
  void closeInBackground();

 private:
  Handle(TDocStd_Document) document_;
};

// Flattens the document's free shapes into located bodies of the result, sets
// its assembly flag, and decides ok; with no body and no error yet the error
// becomes "Die Datei enthält keine Geometrie".
void collectXcafBodies(const Handle(TDocStd_Document) & document, ImportResult& result);

// One step of that walk: the label under the given location and assembly
// path. Components deeper than 64 levels are skipped.
void walkXcafLabel(const Handle(XCAFDoc_ColorTool) & colors, const TDF_Label& label,
                   const TopLoc_Location& location, const QString& path, QList<ImportedBody>& bodies,
                   bool& assembly, int depth);

// The label's name attribute up to the first NUL; empty without one.
QString xcafLabelName(const TDF_Label& label);

}  // namespace tvk::io
