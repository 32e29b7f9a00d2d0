#include "io/IgesFormat.h"

#include "io/ReferenceDepth.h"

#include <igesread.h>
#include <IFSelect_ReturnStatus.hxx>
#include <IGESBasic_Name.hxx>
#include <IGESCAFControl_Reader.hxx>
#include <IGESCAFControl_Writer.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESData_IGESModel.hxx>
#include <Interface_Static.hxx>
#include <Message_ProgressRange.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TDocStd_Document.hxx>

#include <mutex>

// Declared by the parser's own sources only.
extern "C" {
void iges_newpart(int numsec);
void iges_curpart(int dnum);
}

namespace tvk::io {
namespace {

// The kernel's IGES parser keeps the entry it parses in globals that outlive
// each file: the pointer to the current entry still points into the freed
// pages of the last file, and a file whose parameter lines come before any
// directory entry then writes through it. A fresh start leaves no entry
// current; the same is reached here by making one entry, looking for one
// that does not exist (which clears the pointer), and freeing all again.
void resetIgesParser() {
  iges_initfile();
  int parts = 0;
  int params = 0;
  iges_stats(&parts, &params);
  iges_newpart(0);
  iges_curpart(-1);
  iges_finfile(0);
}

// The parser's globals admit one file at a time in the whole process.
std::mutex& igesParser() {
  static std::mutex mutex;
  return mutex;
}

// A name whose text could not be read is copied through a null string by
// the transfer; such a name is read as an empty one.
void emptyUnreadableNames(const Handle(IGESData_IGESModel) & model) {
  const Standard_Integer count = model->NbEntities();
  for (Standard_Integer i = 1; i <= count; ++i) {
    const Handle(IGESBasic_Name) name = Handle(IGESBasic_Name)::DownCast(model->Entity(i));
    if (!name.IsNull() && name->Value().IsNull())
      name->Init(name->NbPropertyValues(), new TCollection_HAsciiString(""));
  }
}

IgesRead read(const char* file, const Handle(TDocStd_Document) & document,
              const Message_ProgressRange& progress) {
  IGESControl_Controller::Init();
  IGESCAFControl_Reader reader;
  {
    const std::lock_guard<std::mutex> lock(igesParser());
    resetIgesParser();
    if (reader.ReadFile(file) != IFSelect_RetDone) return IgesRead::Unreadable;
  }
  if (!sessionReferencesBounded(reader.WS())) return IgesRead::CyclicReferences;
  emptyUnreadableNames(reader.IGESModel());
  Handle(TDocStd_Document) target = document;  // the reader asks for a handle it may change
  reader.Transfer(target, progress);
  return IgesRead::Read;
}

class Writing : public IgesWriting {
 public:
  bool transfer(const Handle(TDocStd_Document) & document) {
    writer_.SetColorMode(Standard_True);
    writer_.SetNameMode(Standard_True);
    return writer_.Transfer(document);
  }
  bool write(const char* file) override { return writer_.Write(file, Standard_False); }

 private:
  IGESCAFControl_Writer writer_;
};

std::unique_ptr<IgesWriting> transfer(const Handle(TDocStd_Document) & document) {
  IGESControl_Controller::Init();
  // Solids go out as solids (manifold solid B-rep objects) rather than as
  // loose trimmed faces, so that a reader gets back closed bodies with their
  // volume.
  Interface_Static::SetIVal("write.iges.brep.mode", 1);
  auto writing = std::make_unique<Writing>();
  if (!writing->transfer(document)) return nullptr;
  return writing;
}

}  // namespace

const IgesFormat& igesFormatEntries() {
  static const IgesFormat entries{read, transfer};
  return entries;
}

}  // namespace tvk::io
