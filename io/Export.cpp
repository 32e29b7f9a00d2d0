#include "io/Export.h"

#include "io/BackgroundRelease.h"
#include "io/StepText.h"

#include "io/AtomicFile.h"
#include "io/BoundedMesh.h"
#include "io/IgesFormat.h"
#include "io/KernelGuard.h"
#include "io/MeshFaces.h"
#include "io/Ply.h"
#include "io/ShapeTransform.h"
#include "io/StagedOutput.h"
#include "io/ThreeMf.h"
#include "io/WriteFailure.h"
#include "io/Xcaf.h"

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Surface.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_EntityIterator.hxx>
#include <Interface_Graph.hxx>
#include <Interface_InterfaceModel.hxx>
#include <Interface_Static.hxx>
#include <Message_ProgressRange.hxx>
#include <Poly_Triangulation.hxx>
#include <Quantity_Color.hxx>
#include <RWGltf_CafWriter.hxx>
#include <RWObj_CafWriter.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Controller.hxx>
#include <StepVisual_MechanicalDesignGeometricPresentationRepresentation.hxx>
#include <StlAPI_Writer.hxx>
#include <TColStd_IndexedDataMapOfStringString.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XSControl_WorkSession.hxx>

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tvk::io {
namespace {

// What the format branches share; error stays empty on success.
struct Job {
  const QString& path;
  QString suffix;
  const QList<ExportBody>& bodies;
  const ExportOptions& options;
  Handle(TDocStd_Document) document;  // for the formats written through XCAF
  QString error;
};

bool isOneOf(const QString& suffix, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(),
                     [&](const char* name) { return suffix == QLatin1String(name); });
}

// Runs a kernel writer that opens the file by name on the staged path, and
// moves the result over the target only when it succeeded.
template <typename Write>
bool writeStaged(Job& job, const char* failure, Write write,
                 StagedOutput::Naming naming = StagedOutput::Naming::AsTarget) {
  StagedOutput staged(job.path, naming);
  const QByteArray file = QFile::encodeName(staged.stagedPath());
  errno = 0;
  const bool written = staged.ok() && guarded([&] { return write(file); });
  // The writers report no reason, and some report success although the data
  // did not reach the disk; the system's last error tells both.
  const int error = errno;
  if (!written || lostWriteError(error) || !staged.commit()) {
    if (job.error.isEmpty()) {
      QString cause = staged.refusal();
      if (cause.isEmpty())
        cause = writeFailureCause(staged.ok() ? error : staged.error(), job.path,
                                  QFileInfo(staged.stagedPath()).size());
      job.error = QString::fromUtf8(failure);
      if (!cause.isEmpty()) job.error += QStringLiteral(": ") + cause;
    }
    return false;
  }
  return true;
}

// The kernel's STL writer does not check that its file reached the disk: a
// disk that fills up while the writer's last block is flushed leaves a cut
// file behind that the writer reports as written. A complete binary file is
// exactly as long as its triangle count says; a complete text file ends with
// its "endsolid" line.
bool stlFileComplete(const QByteArray& path, bool binary) {
  QFile file(QFile::decodeName(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  if (binary) {
    quint32 count = 0;
    if (!file.seek(80) || file.read(reinterpret_cast<char*>(&count), 4) != 4) return false;
    count = qFromLittleEndian(count);
    return file.size() == 84 + 50 * qint64(count);
  }
  const qint64 tail = std::min<qint64>(file.size(), 256);
  if (!file.seek(file.size() - tail)) return false;
  const QByteArray end = file.read(tail).trimmed();
  const qsizetype lineStart = end.lastIndexOf('\n') + 1;
  return end.mid(lineStart).startsWith("endsolid");
}

// A writer of whole files in memory, with the cause of a failure.
bool writeWhole(Job& job, const char* failure, const QByteArray& bytes) {
  QString cause;
  if (!bytes.isEmpty() && writeFileAtomic(job.path, bytes, &cause)) return true;
  job.error = QString::fromUtf8(failure);
  if (!cause.isEmpty()) job.error += QStringLiteral(": ") + cause;
  return false;
}

TopoDS_Compound compoundOf(const QList<ExportBody>& bodies) {
  BRep_Builder builder;
  TopoDS_Compound compound;
  builder.MakeCompound(compound);
  for (const ExportBody& body : bodies) {
    if (!body.shape.IsNull()) builder.Add(compound, body.shape);
  }
  return compound;
}

// IGES and OBJ write a name on one line of their text. A line break in it
// (names read from STEP files may hold some) broke the IGES file's fixed
// columns and turned the rest of an OBJ name into commands; a backslash ending
// an OBJ line joins the next line to it.
QString nameFor(const QString& suffix, QString name) {
  if (!isOneOf(suffix, {"iges", "igs", "obj"})) return name;
  name.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  if (suffix == QLatin1String("obj")) {
    while (!name.isEmpty() && (name.back() == QLatin1Char('\\') || name.back().isSpace())) name.chop(1);
  }
  return name;
}

void setNameAndColor(const Handle(XCAFDoc_ColorTool) & colors, const TDF_Label& label, const QString& name,
                     const ExportBody* colored) {
  TDataStd_Name::Set(label, TCollection_ExtendedString(name.toUtf8().constData(), Standard_True));
  if (colored)
    colors->SetColor(label, Quantity_Color(colored->r, colored->g, colored->b, Quantity_TOC_sRGB),
                     XCAFDoc_ColorSurf);
}

// The document keeps one label per geometry: a body whose geometry it
// already holds would get that body's label, and a located one an assembly
// placing the unlocated geometry. Bodies sharing geometry, as the bodies of a
// part placed twice do, would thus merge into one, and placed bodies would be
// written as assemblies; such bodies go in as copies with their place applied.
void fillWithCopies(const Handle(TDocStd_Document) & document, const QList<ExportBody>& bodies,
                    const QString& suffix) {
  const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(document->Main());
  const Handle(XCAFDoc_ColorTool) colors = XCAFDoc_DocumentTool::ColorTool(document->Main());
  TopTools_MapOfShape added;
  for (const ExportBody& body : bodies) {
    if (body.shape.IsNull()) continue;
    TopoDS_Shape shape = body.shape;
    if (!shape.Location().IsIdentity() || added.Contains(shape)) {
      shape = unsharedShape(shape);
    } else {
      added.Add(shape);
    }
    setNameAndColor(colors, shapes->AddShape(shape, Standard_False, Standard_True),
                    nameFor(suffix, body.name), &body);
  }
}

// Whether some body is placed or shares its geometry with an earlier one.
bool placesGeometry(const QList<ExportBody>& bodies) {
  TopTools_MapOfShape seen;
  for (const ExportBody& body : bodies) {
    if (body.shape.IsNull()) continue;
    if (!body.shape.Location().IsIdentity() || !seen.Add(body.shape)) return true;
  }
  return false;
}

bool sameColor(const ExportBody& a, const ExportBody& b) {
  return a.r == b.r && a.g == b.g && b.b == a.b;
}

// STEP can place one geometry many times: each geometry is written once, as
// a part, and every body becomes a component of one assembly named after the
// file, placing its part where the body is, under the body's name. Copies of
// every placed instance made the writer describe the same geometry thousands
// of times over for a large assembly. The part is named after its first body
// and carries the colour when all its bodies share it; otherwise each
// component carries its own. A body that turns its geometry inside out
// against the part's first body cannot be a placement of it and goes in as a
// copy.
void fillWithPlacements(const Handle(TDocStd_Document) & document, const QList<ExportBody>& bodies,
                        const QString& assemblyName) {
  const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(document->Main());
  const Handle(XCAFDoc_ColorTool) colors = XCAFDoc_DocumentTool::ColorTool(document->Main());
  struct Part {
    const ExportBody* first;
    bool oneColor = true;
    TDF_Label label;
  };
  std::unordered_map<const TopoDS_TShape*, Part> parts;
  for (const ExportBody& body : bodies) {
    if (body.shape.IsNull()) continue;
    const auto [part, fresh] = parts.try_emplace(body.shape.TShape().get(), Part{&body});
    if (!fresh && !sameColor(body, *part->second.first)) part->second.oneColor = false;
  }
  const TDF_Label assembly = shapes->NewShape();
  setNameAndColor(colors, assembly, assemblyName, nullptr);
  for (const ExportBody& body : bodies) {
    if (body.shape.IsNull()) continue;
    Part& part = parts.at(body.shape.TShape().get());
    TDF_Label prototype = part.label;
    TopLoc_Location place = body.shape.Location();
    const bool colorOnPart = part.oneColor;
    if (body.shape.Orientation() != part.first->shape.Orientation()) {
      prototype = shapes->AddShape(unsharedShape(body.shape), Standard_False, Standard_True);
      setNameAndColor(colors, prototype, body.name, colorOnPart ? &body : nullptr);
      place = TopLoc_Location();
    } else if (prototype.IsNull()) {
      prototype = part.label =
          shapes->AddShape(body.shape.Located(TopLoc_Location()), Standard_False, Standard_True);
      setNameAndColor(colors, prototype, body.name, colorOnPart ? &body : nullptr);
    }
    setNameAndColor(colors, shapes->AddComponent(assembly, prototype, place), body.name,
                    colorOnPart ? nullptr : &body);
  }
  shapes->UpdateAssemblies();
}

void fillDocument(const Job& job) {
  if (isOneOf(job.suffix, {"step", "stp"}) && placesGeometry(job.bodies)) {
    fillWithPlacements(job.document, job.bodies, QFileInfo(job.path).completeBaseName());
  } else {
    fillWithCopies(job.document, job.bodies, job.suffix);
  }
}

TColStd_IndexedDataMapOfStringString fileMetadata(const ExportOptions& options) {
  TColStd_IndexedDataMapOfStringString metadata;
  metadata.Add("Author", TCollection_AsciiString(options.author.toUtf8().constData()));
  metadata.Add("Software", "Tarvik");
  return metadata;
}

// STEP and IGES describe faces by their surfaces. A mesh face has none: the
// IGES writer crashes on it and the STEP writer leaves it out, writing a file
// without the body's geometry. Such bodies are refused before either runs,
// with the formats that do take them.
QString meshBodyRefusal(const QList<ExportBody>& bodies, const char* format) {
  const auto mesh = std::find_if(bodies.begin(), bodies.end(),
                                 [](const ExportBody& body) { return hasMeshFace(body.shape); });
  if (mesh == bodies.end()) return {};
  return QStringLiteral(
             "%1 kann den Netzkörper „%2“ nicht aufnehmen: er besteht aus Dreiecken ohne exakte "
             "Flächen. Netzkörper lassen sich als STL, 3MF, OBJ, glTF oder PLY exportieren")
      .arg(QLatin1String(format), mesh->name);
}

// The schema and unit of the STEP writer are parameters of the whole process;
// a STEP export holds this from setting them until its file is written, so
// exports on other threads cannot change them in between.
std::mutex& stepParameters() {
  static std::mutex mutex;
  return mutex;
}

const char* stepSchemaName(const QString& choice) {
  if (choice == QLatin1String("AP203")) return "AP203";
  if (choice == QLatin1String("AP214")) return "AP214IS";
  return "AP242DIS";
}

// The writer adds the colours' presentations (one per body, or per part of
// an assembly) last, in the order of a table keyed by where the bodies lie in
// memory, which differs from run to run: the same export gave its colour
// lines in another order each time. They go in the order of the bodies they
// colour instead, each followed by what it refers to that nothing before it
// holds, as the writer adds them. A model whose end holds anything else is
// left as the writer made it.
void orderPresentationsByBody(const Handle(XSControl_WorkSession) & session) {
  const Handle(Interface_InterfaceModel) model = session->Model();
  if (model.IsNull()) return;
  const int count = model->NbEntities();
  std::vector<Handle(Standard_Transient)> presentations;
  int first = count + 1;
  for (int i = 1; i <= count; ++i) {
    if (!model->Value(i)->IsKind(
            STANDARD_TYPE(StepVisual_MechanicalDesignGeometricPresentationRepresentation)))
      continue;
    presentations.push_back(model->Value(i));
    first = std::min(first, i);
  }
  if (presentations.size() < 2) return;
  session->ComputeGraph(Standard_True);
  const Interface_Graph& graph = session->Graph();
  // Walks what the entity refers to, depth first in the order it refers to
  // it: the numbers of what lies before the presentations go to `before`,
  // the rest, each once, to `after`.
  const auto walk = [&](const Handle(Standard_Transient) & from, std::unordered_set<int> & seen,
                        std::vector<int> & before, std::vector<Handle(Standard_Transient)> & after) {
    std::vector<Handle(Standard_Transient)> pending{from};
    while (!pending.empty()) {
      const Handle(Standard_Transient) entity = pending.back();
      pending.pop_back();
      const int number = model->Number(entity);
      if (number <= 0 || !seen.insert(number).second) continue;
      if (number < first) {
        before.push_back(number);
        continue;
      }
      after.push_back(entity);
      std::vector<Handle(Standard_Transient)> shared;
      for (Interface_EntityIterator it = graph.Shareds(entity); it.More(); it.Next())
        shared.push_back(it.Value());
      pending.insert(pending.end(), shared.rbegin(), shared.rend());
    }
  };
  // Each presentation by the bodies it colours: the entities before them it
  // refers to, in its own order.
  std::vector<std::pair<std::vector<int>, Handle(Standard_Transient)>> keyed;
  for (const Handle(Standard_Transient) & presentation : presentations) {
    std::unordered_set<int> seen;
    std::vector<int> before;
    std::vector<Handle(Standard_Transient)> after;
    walk(presentation, seen, before, after);
    keyed.emplace_back(std::move(before), presentation);
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::unordered_set<int> seen;
  std::vector<int> before;
  std::vector<Handle(Standard_Transient)> order;
  for (const auto& entry : keyed) walk(entry.second, seen, before, order);
  if (int(order.size()) != count - first + 1) return;
  // Each entity may stand at one place only: the places are cleared first.
  std::vector<Handle(Standard_Transient)> placeholders;
  for (int i = first; i <= count; ++i) {
    placeholders.push_back(new Standard_Transient);
    model->ReplaceEntity(i, placeholders.back());
  }
  for (std::size_t k = 0; k < order.size(); ++k) model->ReplaceEntity(first + int(k), order[k]);
  session->ComputeGraph(Standard_True);
}

bool writeStep(Job& job, Handle(TDocStd_Document) document) {
  STEPControl_Controller::Init();
  Interface_Static::SetCVal("write.step.schema", stepSchemaName(job.options.stepSchema));
  Interface_Static::SetCVal("write.step.unit", "MM");
  auto kept = std::make_shared<STEPCAFControl_Writer>();
  STEPCAFControl_Writer& writer = *kept;
  writer.SetColorMode(Standard_True);
  writer.SetNameMode(Standard_True);
  job.error = meshBodyRefusal(job.bodies, "STEP");
  if (!job.error.isEmpty()) return false;
  if (!writer.Transfer(document, STEPControl_AsIs)) {
    job.error = QStringLiteral("STEP-Übertragung fehlgeschlagen");
    return false;
  }
  orderPresentationsByBody(writer.ChangeWriter().WS());
  const bool written =
      writeStaged(job, "STEP-Datei konnte nicht geschrieben werden", [&](const QByteArray& file) {
        return writer.Write(file.constData()) == IFSelect_RetDone && escapeStepFile(QFile::decodeName(file));
      });
  // The writer's model of the file is freed while the caller goes on.
  BackgroundRelease::drop(std::move(kept));
  return written;
}

bool writeIges(Job& job, const Handle(TDocStd_Document) & document) {
  const IgesFormat* const iges = igesFormat();
  if (!iges) {
    job.error = QStringLiteral("IGES-Dateien können nicht geschrieben werden: das IGES-Modul fehlt");
    return false;
  }
  job.error = meshBodyRefusal(job.bodies, "IGES");
  if (!job.error.isEmpty()) return false;
  const std::unique_ptr<IgesWriting> writer = iges->transfer(document);
  if (!writer) {
    job.error = QStringLiteral("IGES-Übertragung fehlgeschlagen");
    return false;
  }
  return writeStaged(job, "IGES-Datei konnte nicht geschrieben werden",
                     [&](const QByteArray& file) { return writer->write(file.constData()); });
}

bool writeObj(Job& job, const Handle(TDocStd_Document) & document) {
  return writeStaged(job, "OBJ-Datei konnte nicht geschrieben werden", [&](const QByteArray& file) {
    RWObj_CafWriter writer(file.constData());
    writer.ChangeCoordinateSystemConverter().SetInputLengthUnit(0.001);
    writer.ChangeCoordinateSystemConverter().SetOutputLengthUnit(0.001);
    return writer.Perform(document, fileMetadata(job.options), Message_ProgressRange());
  });
}

// A GLB holds its buffer, which the writer first puts into a temporary named
// after the file with ".bin.tmp" added: under the target's own name, a name
// near the system's limit would leave that one too long.
bool writeGltf(Job& job, const Handle(TDocStd_Document) & document) {
  const bool binary = job.suffix == QLatin1String("glb");
  return writeStaged(
      job, "glTF-Datei konnte nicht geschrieben werden",
      [&](const QByteArray& file) {
        RWGltf_CafWriter writer(file.constData(), binary);
        writer.ChangeCoordinateSystemConverter().SetInputLengthUnit(0.001);
        writer.ChangeCoordinateSystemConverter().SetInputCoordinateSystem(RWMesh_CoordinateSystem_Zup);
        return writer.Perform(document, fileMetadata(job.options), Message_ProgressRange());
      },
      binary ? StagedOutput::Naming::Short : StagedOutput::Naming::AsTarget);
}

bool writePly(Job& job, const Handle(TDocStd_Document) & document) {
  return writeWhole(job, "PLY-Datei konnte nicht geschrieben werden",
                    plyFile(document, fileMetadata(job.options)));
}

bool writeFromDocument(Job& job) {
  fillDocument(job);
  if (isOneOf(job.suffix, {"step", "stp"})) return writeStep(job, job.document);
  if (isOneOf(job.suffix, {"iges", "igs"})) return writeIges(job, job.document);
  if (job.suffix == QLatin1String("obj")) return writeObj(job, job.document);
  if (isOneOf(job.suffix, {"glb", "gltf"})) return writeGltf(job, job.document);
  if (job.suffix == QLatin1String("ply")) return writePly(job, job.document);
  // A folder's name needs no suffix: what is wrong is the folder.
  const OutputTarget target = outputTarget(job.path);
  if (target.kind == OutputTarget::Kind::Folder)
    job.error = notAFileRefusal(target, job.path);
  else if (job.suffix.isEmpty())
    job.error = QStringLiteral(
                    "„%1“ hat keine Dateiendung, die das Format nennt (step, igs, stl, 3mf, obj, glb, "
                    "gltf, ply oder brep)")
                    .arg(QFileInfo(job.path).fileName());
  else
    job.error = QStringLiteral("Unbekanntes Exportformat .") + job.suffix;
  return false;
}

// A point whose coordinates are not finite numbers (a file placed its body
// through a broken transformation) would be written as "nan" or "inf", which
// no reader takes back.
bool allPointsFinite(const TopoDS_Shape& shape) {
  const auto finite = [](const gp_Pnt& p) {
    return std::isfinite(p.X()) && std::isfinite(p.Y()) && std::isfinite(p.Z());
  };
  for (TopExp_Explorer vertices(shape, TopAbs_VERTEX); vertices.More(); vertices.Next()) {
    if (!finite(BRep_Tool::Pnt(TopoDS::Vertex(vertices.Current())))) return false;
  }
  for (TopExp_Explorer faces(shape, TopAbs_FACE); faces.More(); faces.Next()) {
    TopLoc_Location location;
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(TopoDS::Face(faces.Current()), location);
    if (mesh.IsNull()) continue;
    for (Standard_Integer i = 1; i <= mesh->NbNodes(); ++i) {
      if (!finite(mesh->Node(i))) return false;
    }
  }
  return true;
}

bool hasFacesToMesh(const TopoDS_Shape& shape) {
  for (TopExp_Explorer faces(shape, TopAbs_FACE); faces.More(); faces.Next()) {
    const TopoDS_Face& face = TopoDS::Face(faces.Current());
    TopLoc_Location location;
    if (!BRep_Tool::Surface(face, location).IsNull()) return true;
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(face, location);
    if (!mesh.IsNull() && mesh->NbTriangles() > 0) return true;
  }
  return false;
}

// A body with a solid or a shell without free edges: written without one of
// its faces, it would be open.
bool isClosedBody(const TopoDS_Shape& shape) {
  if (TopExp_Explorer(shape, TopAbs_SOLID).More()) return true;
  for (TopExp_Explorer shells(shape, TopAbs_SHELL); shells.More(); shells.Next()) {
    if (BRep_Tool::IsClosed(shells.Current())) return true;
  }
  return false;
}

// Faces the mesher left bare, whatever it was given, by their number in
// their body (as the body lists its faces, from 1). A closed body would
// reach the file open: that fails the export. Other bodies are written
// without those faces, and a note names them.
bool checkFacesMeshed(Job& job, QStringList* notes) {
  for (const ExportBody& body : job.bodies) {
    const std::vector<TopoDS_Face> bare = facesWithoutMesh(body.shape);
    if (bare.empty()) continue;
    QStringList numbers;
    int number = 0;
    TopTools_MapOfShape listed;
    for (TopExp_Explorer faces(body.shape, TopAbs_FACE); faces.More(); faces.Next()) {
      ++number;
      const TopoDS_Face& face = TopoDS::Face(faces.Current());
      const bool isBare = std::any_of(bare.begin(), bare.end(),
                                      [&](const TopoDS_Face& b) { return b.TShape() == face.TShape(); });
      if (isBare && listed.Add(face.Located(TopLoc_Location()))) numbers.append(QString::number(number));
    }
    const QString faces = numbers.size() == 1
                              ? QStringLiteral("Fläche %1 von „%2“ ließ sich nicht vernetzen")
                              : QStringLiteral("Flächen %1 von „%2“ ließen sich nicht vernetzen");
    const QString text = faces.arg(numbers.join(QStringLiteral(", ")), body.name);
    if (isClosedBody(body.shape)) {
      job.error = text + QStringLiteral(" – der geschlossene Körper würde offen geschrieben");
      return false;
    }
    if (notes) notes->append(text + QStringLiteral(" und fehlt in der Datei"));
  }
  return true;
}

bool writeFile(Job& job, QStringList* notes) {
  const TopoDS_Compound compound = compoundOf(job.bodies);
  if (!allPointsFinite(compound)) {
    job.error = QStringLiteral("Das Modell enthält Koordinaten, die keine endlichen Zahlen sind");
    return false;
  }
  if (isOneOf(job.suffix, {"3mf", "stl", "obj", "glb", "gltf", "ply"})) {
    // Edges and points alone, or mesh faces without a triangle, give no
    // triangles; the writers then failed without a reason.
    if (!hasFacesToMesh(compound)) {
      job.error = QStringLiteral("Das Modell enthält keine Flächen");
      return false;
    }
    job.error = meshWithinBudget(compound, job.options.linearDeflection, job.options.angularDeflection,
                                 job.options.progress, job.options.cancelled);
    if (!job.error.isEmpty() || !checkFacesMeshed(job, notes)) return false;
  }
  if (isOneOf(job.suffix, {"brep", "brp"})) {
    return writeStaged(job, "BREP-Datei konnte nicht geschrieben werden", [&](const QByteArray& file) {
      return BRepTools::Write(compound, file.constData(), Standard_True, Standard_False,
                              TopTools_FormatVersion_VERSION_3);
    });
  }
  if (job.suffix == QLatin1String("3mf")) {
    return writeWhole(job, "3MF-Datei konnte nicht geschrieben werden", threeMfPackage(job.bodies));
  }
  if (job.suffix == QLatin1String("stl")) {
    return writeStaged(job, "STL-Datei konnte nicht geschrieben werden", [&](const QByteArray& file) {
      StlAPI_Writer writer;
      writer.ASCIIMode() = !job.options.binaryStl;
      return writer.Write(compound, file.constData()) && stlFileComplete(file, job.options.binaryStl);
    });
  }
  return writeFromDocument(job);
}

}  // namespace

QString exportFilter() {
  return QStringLiteral(
      "STEP AP242 (*.step *.stp);;IGES (*.iges *.igs);;STL binär (*.stl);;3MF für 3D-Druck (*.3mf);;"
      "OBJ (*.obj);;glTF binär (*.glb);;glTF (*.gltf);;PLY (*.ply);;OpenCASCADE BREP (*.brep)");
}

bool exportShapes(const QString& path, const QList<ExportBody>& bodies, const ExportOptions& options,
                  QString* error, QStringList* notes) {
  Job job{path, QFileInfo(path).suffix().toLower(), bodies, options, {}, {}};
  bool written = false;
  if (bodies.isEmpty()) {
    job.error = QStringLiteral("Keine Körper zum Exportieren");
  } else {
    // What must be released is taken here, outside the signal guard.
    std::optional<XcafScope> scope;
    if (!isOneOf(job.suffix, {"brep", "brp", "3mf", "stl"})) {
      scope.emplace();
      job.document = scope->document();
    }
    std::unique_lock<std::mutex> stepLock(stepParameters(), std::defer_lock);
    if (isOneOf(job.suffix, {"step", "stp"})) stepLock.lock();
    try {
      written = guarded([&] { return writeFile(job, notes); });
    } catch (const Standard_Failure& failure) {
      job.error = QStringLiteral("Export fehlgeschlagen: %1").arg(failureText(failure));
    }
    if (scope) scope->closeInBackground();
  }
  if (!written && error) *error = job.error;
  return written;
}

}  // namespace tvk::io
