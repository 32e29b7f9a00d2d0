#include "io/IgesFormat.h"

#include "io/ReferenceDepth.h"

#include <igesread.h>
#include <IFSelect_ReturnStatus.hxx>
#include <IGESBasic_Name.hxx>
#include <IGESCAFControl_Reader.hxx>
#include <IGESCAFControl_Writer.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESData_IGESEntity.hxx>
#include <IGESData_IGESModel.hxx>
#include <IGESGeom_CircularArc.hxx>
#include <IGESGeom_CurveOnSurface.hxx>
#include <IGESGeom_TrimmedSurface.hxx>
#include <IGESToBRep.hxx>
#include <IGESToBRep_CurveAndSurface.hxx>
#include <IGESToBRep_TopoSurface.hxx>
#include <Interface_CopyTool.hxx>
#include <Interface_EntityIterator.hxx>
#include <Interface_GeneralLib.hxx>
#include <Interface_GeneralModule.hxx>
#include <Interface_Graph.hxx>
#include <Interface_HGraph.hxx>
#include <Interface_Protocol.hxx>
#include <Interface_Static.hxx>
#include <Message_ProgressRange.hxx>
#include <NCollection_IndexedDataMap.hxx>
#include <Precision.hxx>
#include <Standard_ErrorHandler.hxx>
#include <Standard_Failure.hxx>
#include <TCollection_ExtendedString.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TCollection_HExtendedString.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopLoc_Location.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <TopoDS_Shape.hxx>
#include <TransferBRep.hxx>
#include <TransferBRep_ShapeMapper.hxx>
#include <Transfer_FinderProcess.hxx>
#include <Transfer_TransientProcess.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XSControl_TransferReader.hxx>
#include <XSControl_WorkSession.hxx>

#include <algorithm>
#include <map>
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

// Whether the entry is reached only as the boundary of trimmed surfaces; the
// transfer then builds it on the face of the trimmed surface, not on its own.
bool onlyBoundsTrimmedSurfaces(const Interface_Graph& graph, const Handle(IGESData_IGESEntity) & entity) {
  Interface_EntityIterator users = graph.Sharings(entity);
  if (users.NbEntities() == 0) return false;
  for (; users.More(); users.Next())
    if (!users.Value()->IsKind(STANDARD_TYPE(IGESGeom_TrimmedSurface))) return false;
  return true;
}

// A surface the kernel throws on counts as unusable: the transfer, which
// catches that for each entry, fails the curves on it all the same.
bool surfaceBecomesFace(IGESToBRep_TopoSurface& surfaces, const Handle(IGESData_IGESEntity) & surface) {
  try {
    OCC_CATCH_SIGNALS
    gp_Trsf2d trans;
    Standard_Real uFact = 1.;
    return !surfaces.ParamSurface(surface, trans, uFact).IsNull();
  } catch (const Standard_Failure&) {
    return false;
  }
}

// A curve on a surface that the transfer meets on its own (a root, a segment
// of a composite curve) is built on a face made from its surface; when that
// surface cannot become a face, the kernel goes on with the empty face and
// dereferences null. Such a curve loses its surface here, and the transfer
// then reports it as failed like any other broken entry. Each surface is
// tried once, in a transfer of its own that leaves the reader's untouched.
void detachUnusableSurfaces(const Handle(IGESData_IGESModel) & model, const Interface_Graph* graph) {
  IGESToBRep_CurveAndSurface trial;
  trial.SetModel(model);
  trial.SetTransferProcess(new Transfer_TransientProcess(model->NbEntities()));
  IGESToBRep_TopoSurface surfaces(trial);
  std::map<const Standard_Transient*, bool> usable;
  for (Standard_Integer i = 1; i <= model->NbEntities(); ++i) {
    const Handle(IGESGeom_CurveOnSurface) curve = Handle(IGESGeom_CurveOnSurface)::DownCast(model->Entity(i));
    if (curve.IsNull()) continue;
    const Handle(IGESData_IGESEntity) surface = curve->Surface();
    // The kernel refuses a curve on anything but a surface itself.
    if (surface.IsNull() || !IGESToBRep::IsTopoSurface(surface)) continue;
    if (graph && onlyBoundsTrimmedSurfaces(*graph, curve)) continue;
    const auto known = usable.find(surface.get());
    bool ok = false;
    if (known != usable.end()) {
      ok = known->second;
    } else {
      ok = surfaceBecomesFace(surfaces, surface);
      usable.emplace(surface.get(), ok);
    }
    if (!ok)
      curve->Init(curve->CreationMode(), nullptr, curve->CurveUV(), curve->Curve3D(),
                  curve->PreferenceMode());
  }
}

// The first circular arc whose start lies on its centre, as the sequence
// number of its directory entry; 0 when there is none. The kernel turns it
// into a circle of no radius, and the healing of an edge on such a circle
// (making its curve on the face agree with it in parameter) loops for ever,
// with no point at which it could be stopped.
int firstArcWithoutRadius(const Handle(IGESData_IGESModel) & model) {
  for (Standard_Integer i = 1; i <= model->NbEntities(); ++i) {
    const Handle(IGESGeom_CircularArc) arc = Handle(IGESGeom_CircularArc)::DownCast(model->Entity(i));
    if (arc.IsNull()) continue;
    // Not "<=": a radius that is no number counts as none.
    if (!(arc->Center().Distance(arc->StartPoint()) > Precision::Confusion())) return 2 * i - 1;
  }
  return 0;
}

// A copy that makes nothing: each reference copied through it comes back null.
class DroppingReferences : public Interface_CopyTool {
 public:
  using Interface_CopyTool::Interface_CopyTool;
  Standard_Boolean Copy(const Handle(Standard_Transient) &, Handle(Standard_Transient) &,
                        const Standard_Boolean, const Standard_Boolean) override {
    return Standard_False;
  }
};

// The entities of a read file can hold each other in a cycle, through the
// references of a file refused for one or through the directory entries of
// entries the parser found in error, which the reference check does not see;
// they would outlive the model. Each entity drops its references: those of its
// directory entry, properties and associativities, then those of its own
// parameters, by copying itself onto itself with nothing copied. The parser's
// entries in error are not copied, as the kernel never copies them.
void dropReferences(const Handle(IGESData_IGESModel) & model) {
  const Interface_GeneralLib library(model->Protocol());
  DroppingReferences nothing(model, library);
  for (Standard_Integer i = 1; i <= model->NbEntities(); ++i) {
    const Handle(Standard_Transient) entity = model->Value(i);
    Handle(Interface_GeneralModule) module;
    Standard_Integer kind = 0;
    if (entity.IsNull() || !library.Select(entity, module, kind)) continue;
    module->WhenDeleteCase(kind, entity, Standard_True);
    if (model->IsRedefinedContent(i)) continue;
    try {
      OCC_CATCH_SIGNALS
      module->CopyCase(kind, entity, entity, nothing);
    } catch (const Standard_Failure&) {
      // What it holds is kept; the rest is still freed.
    }
  }
}

// Drops the references of the reader's entities on every way out of a read,
// after what was transferred has been counted.
struct ReleasedModel {
  const IGESCAFControl_Reader& reader;
  ~ReleasedModel() {
    try {
      const Handle(IGESData_IGESModel) model = reader.IGESModel();
      if (!model.IsNull()) dropReferences(model);
    } catch (...) {
      // Out of memory while freeing: the cycles are kept, nothing else.
    }
  }
};

enum class IgesKind { Other, Face, Solid, Curve };

// Surfaces and curves inside a face are transferred as its parts; those that
// stand on their own (subordinate status 0) become shapes of their own.
IgesKind kindOf(const Handle(IGESData_IGESEntity) & entity) {
  const bool independent = entity->SubordinateStatus() == 0;
  switch (entity->TypeNumber()) {
    case 143:  // bounded surface
    case 144:  // trimmed surface
    case 510:  // face
      return IgesKind::Face;
    case 114:
    case 118:
    case 120:
    case 122:
    case 128:
    case 140:
    case 190:
    case 192:
    case 194:
    case 196:
    case 198:
      return independent ? IgesKind::Face : IgesKind::Other;
    case 186:  // manifold solid
      return IgesKind::Solid;
    case 100:
    case 102:
    case 104:
    case 106:
    case 110:
    case 112:
    case 126:
    case 130:
      return independent ? IgesKind::Curve : IgesKind::Other;
    default:
      return IgesKind::Other;
  }
}

// An entry counts as transferred when the transfer bound a shape to it.
IgesTransferred transferredEntries(const IGESCAFControl_Reader& reader) {
  IgesTransferred counts;
  const Handle(IGESData_IGESModel) model = reader.IGESModel();
  const Handle(Transfer_TransientProcess) process = reader.WS()->TransferReader()->TransientProcess();
  if (model.IsNull() || process.IsNull()) return counts;
  for (Standard_Integer i = 1; i <= model->NbEntities(); ++i) {
    const Handle(IGESData_IGESEntity) entity = model->Entity(i);
    if (entity.IsNull()) continue;
    const IgesKind kind = kindOf(entity);
    if (kind == IgesKind::Other) continue;
    const bool lost = TransferBRep::ShapeResult(process, entity).IsNull();
    int& total = kind == IgesKind::Face    ? counts.faces
                 : kind == IgesKind::Solid ? counts.solids
                                           : counts.curves;
    int& lostOfKind = kind == IgesKind::Face    ? counts.lostFaces
                      : kind == IgesKind::Solid ? counts.lostSolids
                                                : counts.lostCurves;
    ++total;
    if (lost) ++lostOfKind;
  }
  return counts;
}

IgesRead read(const char* file, const Handle(TDocStd_Document) & document,
              const Message_ProgressRange& progress, IgesTransferred& transferred) {
  IGESControl_Controller::Init();
  IGESCAFControl_Reader reader;
  const ReleasedModel released{reader};
  {
    const std::lock_guard<std::mutex> lock(igesParser());
    resetIgesParser();
    if (reader.ReadFile(file) != IFSelect_RetDone) return IgesRead::Unreadable;
  }
  if (!sessionReferencesBounded(reader.WS())) return IgesRead::CyclicReferences;
  transferred.refusedEntry = firstArcWithoutRadius(reader.IGESModel());
  if (transferred.refusedEntry > 0) return IgesRead::ArcWithoutRadius;
  emptyUnreadableNames(reader.IGESModel());
  const Handle(XSControl_WorkSession) session = reader.WS();
  detachUnusableSurfaces(reader.IGESModel(), session->HGraph().IsNull() ? nullptr : &session->Graph());
  Handle(TDocStd_Document) target = document;  // the reader asks for a handle it may change
  reader.Transfer(target, progress);
  transferred = transferredEntries(reader);
  return IgesRead::Read;
}

// The names of shapes below a label, as the kernel's writer collects them: a
// placed shape takes the name of the label that places it, a sub-shape its
// own.
using ShapeNames =
    NCollection_IndexedDataMap<TopoDS_Shape, TCollection_ExtendedString, TopTools_ShapeMapHasher>;

void bindName(ShapeNames& names, const TopoDS_Shape& shape, const TCollection_ExtendedString& name) {
  if (TCollection_ExtendedString* known = names.ChangeSeek(shape)) {
    *known = name;
  } else {
    names.Add(shape, name);
  }
}

void collectNames(const TDF_Label& label, const TopLoc_Location& location,
                  const Handle(TDataStd_Name) & above, ShapeNames& names) {
  Handle(TDataStd_Name) own;
  label.FindAttribute(TDataStd_Name::GetID(), own);
  bool placesOthers = false;
  TDF_Label referred;
  if (XCAFDoc_ShapeTool::GetReferredShape(label, referred)) {
    collectNames(referred, location.Multiplied(XCAFDoc_ShapeTool::GetLocation(label)), own, names);
    placesOthers = true;
  }
  TDF_LabelSequence below;
  if (XCAFDoc_ShapeTool::GetComponents(label, below)) {
    for (const TDF_Label& component : below) collectNames(component, location, own, names);
    placesOthers = true;
  }
  below.Clear();
  if (XCAFDoc_ShapeTool::GetSubShapes(label, below)) {
    for (const TDF_Label& sub : below) {
      TopoDS_Shape shape;
      Handle(TDataStd_Name) subName;
      if (XCAFDoc_ShapeTool::GetShape(sub, shape) && sub.FindAttribute(TDataStd_Name::GetID(), subName))
        bindName(names, shape, subName->Get());
    }
  }
  TopoDS_Shape shape;
  if (!placesOthers && !above.IsNull() && XCAFDoc_ShapeTool::GetShape(label, shape))
    bindName(names, shape.Moved(location), above->Get());
}

class Writing : public IgesWriting {
 public:
  bool transfer(const Handle(TDocStd_Document) & document) {
    writer_.SetColorMode(Standard_True);
    // The kernel's writer adds the name entries in the order of a table
    // keyed by where the shapes lie in memory, which differs from run to
    // run; they are added here the same way, in the document's order.
    writer_.SetNameMode(Standard_False);
    if (!writer_.Transfer(document)) return false;
    writeNames(document);
    writer_.ComputeModel();
    return true;
  }
  bool write(const char* file) override { return writer_.Write(file, Standard_False); }

 private:
  void writeNames(const Handle(TDocStd_Document) & document) {
    TDF_LabelSequence free;
    XCAFDoc_DocumentTool::ShapeTool(document->Main())->GetFreeShapes(free);
    ShapeNames names;
    for (const TDF_Label& label : free) {
      Handle(TDataStd_Name) name;
      TopoDS_Shape shape;
      if (!XCAFDoc_ShapeTool::GetShape(label, shape) || !label.FindAttribute(TDataStd_Name::GetID(), name))
        continue;
      bindName(names, shape, name->Get());
      collectNames(label, TopLoc_Location(), name, names);
    }
    const Handle(Transfer_FinderProcess)& process = writer_.TransferProcess();
    for (int i = 1; i <= names.Extent(); ++i) {
      Handle(IGESData_IGESEntity) entity;
      if (!process->FindTypedTransient(TransferBRep::ShapeMapper(process, names.FindKey(i)),
                                       STANDARD_TYPE(IGESData_IGESEntity), entity))
        continue;
      const TCollection_ExtendedString& name = names.FindFromIndex(i);
      // The entry's own label: the name's first eight characters at most,
      // flush right, those beyond Latin-1 as "?".
      const Handle(TCollection_HAsciiString) label = new TCollection_HAsciiString("        ");
      for (int from = 1, at = 9 - std::min(8, name.Length()); at <= 8; ++from, ++at) {
        const Standard_ExtCharacter c = name.Value(from);
        label->SetValue(at, (c & 0xff00) == 0 ? Standard_Character(c) : '?');
      }
      entity->SetLabel(label);
      // The whole name in a name entry, characters beyond ASCII as "_".
      const Handle(IGESBasic_Name) whole = new IGESBasic_Name;
      whole->Init(1, new TCollection_HAsciiString(new TCollection_HExtendedString(name), '_'));
      entity->AddProperty(whole);
      writer_.AddEntity(whole);
    }
  }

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
