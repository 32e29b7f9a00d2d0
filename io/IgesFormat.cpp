#include "io/IgesFormat.h"

#include "io/ReferenceDepth.h"

#include <IFSelect_ReturnStatus.hxx>
#include <IGESBasic_Name.hxx>
#include <IGESCAFControl_Reader.hxx>
#include <IGESCAFControl_Writer.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESData_IGESModel.hxx>
#include <Message_ProgressRange.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TDocStd_Document.hxx>

namespace tvk::io {
namespace {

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
  if (reader.ReadFile(file) != IFSelect_RetDone) return IgesRead::Unreadable;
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
