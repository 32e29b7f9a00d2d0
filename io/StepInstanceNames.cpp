#include "io/StepInstanceNames.h"

#include <Interface_InterfaceModel.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPConstruct_Tool.hxx>
#include <StepRepr_NextAssemblyUsageOccurrence.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TDF_Label.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XSControl_WorkSession.hxx>

namespace tvk::io {
namespace {

bool isBlank(const Handle(TCollection_HAsciiString) & text) {
  return text.IsNull() || text->UsefullLength() == 0;
}

}  // namespace

void dropNumberedInstanceNames(const STEPCAFControl_Reader& reader,
                               const Handle(TDocStd_Document) & document) {
  const Handle(XSControl_WorkSession) session = reader.Reader().WS();
  if (session.IsNull() || session->Model().IsNull()) return;
  const Handle(Interface_InterfaceModel) model = session->Model();
  const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(document->Main());
  const STEPConstruct_Tool tool(session);
  for (Standard_Integer i = 1; i <= model->NbEntities(); ++i) {
    const Handle(StepRepr_NextAssemblyUsageOccurrence) usage =
        Handle(StepRepr_NextAssemblyUsageOccurrence)::DownCast(model->Value(i));
    if (usage.IsNull() || !isBlank(usage->Name())) continue;
    if (usage->HasDescription() && !isBlank(usage->Description())) continue;
    const TDF_Label instance =
        STEPCAFControl_Reader::FindInstance(usage, shapes, tool, reader.GetShapeLabelMap());
    if (!instance.IsNull()) instance.ForgetAttribute(TDataStd_Name::GetID());
  }
}

}  // namespace tvk::io
