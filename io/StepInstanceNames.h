// Instance names of a STEP file read into an XCAF document.
#pragma once

class STEPCAFControl_Reader;
class TDocStd_Document;

#include <Standard_Handle.hxx>

namespace tvk::io {

// The kernel's reader names an instance that the file leaves unnamed after
// the instance's identifier, which writers number 1, 2, … (or NAUO1, …); such
// names are taken away, so that the instance is called after its part. Runs
// after the reader's transfer into the document.
void dropNumberedInstanceNames(const STEPCAFControl_Reader& reader,
                               const Handle(TDocStd_Document) & document);

}  // namespace tvk::io
