#include "io/Xcaf.h"

#include "io/BackgroundRelease.h"
#include "io/ShapeTransform.h"

#include <NCollection_DataMap.hxx>
#include <Quantity_Color.hxx>
#include <TDF_Label.hxx>
#include <TDF_LabelMapHasher.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include <mutex>
#include <optional>
#include <utility>

namespace tvk::io {
namespace {

constexpr int kMaxDepth = 64;

// One sub-assembly may be placed many times over at every level, so a small
// file can describe more instances than any memory holds; the walk stops
// after this many labels, or once the names and paths it made reach this
// many characters.
constexpr qint64 kMaxWalkSteps = 500'000;  // named in the error text
constexpr qint64 kMaxWalkChars = qint64(64) << 20;

struct WalkBudget {
  qint64 steps = 0;
  qint64 chars = 0;
  bool exhausted() const { return steps > kMaxWalkSteps || chars > kMaxWalkChars; }
};

// The application's list of documents is one for the process; imports and
// exports run on the GUI thread and in batch workers at the same time.
std::mutex& applicationMutex() {
  static std::mutex mutex;
  return mutex;
}

// The colour the colour tool finds for the shape or, last, for one of its
// faces.
bool findShapeColor(const Handle(XCAFDoc_ColorTool) & colors, const TopoDS_Shape& shape,
                    Quantity_Color& color) {
  if (colors->GetColor(shape, XCAFDoc_ColorSurf, color)) return true;
  // IGES files colour the faces with generic colours.
  for (TopExp_Explorer faces(shape, TopAbs_FACE); faces.More(); faces.Next()) {
    if (colors->GetColor(faces.Current(), XCAFDoc_ColorSurf, color) ||
        colors->GetColor(faces.Current(), XCAFDoc_ColorGen, color)) {
      return true;
    }
  }
  return false;
}

// What findShapeColor found for each part's shape. Each of its look-ups
// searches the whole document, and a part placed thousands of times over
// would search it as often, for the same answer.
using ShapeColors = NCollection_DataMap<TDF_Label, std::optional<Quantity_Color>, TDF_LabelMapHasher>;

// The first colour the file gives the body: the part's own, then the
// instance's, then one found for the shape or, last, for one of its faces.
bool findColor(const Handle(XCAFDoc_ColorTool) & colors, const TDF_Label& label, const TDF_Label& prototype,
               const TopoDS_Shape& shape, ShapeColors& shapeColors, Quantity_Color& color) {
  if (colors->GetColor(prototype, XCAFDoc_ColorSurf, color)) return true;
  if (colors->GetColor(prototype, XCAFDoc_ColorGen, color)) return true;
  if (colors->GetColor(label, XCAFDoc_ColorSurf, color)) return true;
  const std::optional<Quantity_Color>* known = shapeColors.Seek(prototype);
  if (!known) {
    Quantity_Color found;
    known = shapeColors.Bound(prototype, findShapeColor(colors, shape, found)
                                             ? std::optional<Quantity_Color>(found)
                                             : std::nullopt);
  }
  if (!*known) return false;
  color = **known;
  return true;
}

}  // namespace

Handle(TDocStd_Document) newXcafDocument() {
  Handle(TDocStd_Document) document;
  std::lock_guard<std::mutex> lock(applicationMutex());
  XCAFApp_Application::GetApplication()->NewDocument("BinXCAF", document);
  return document;
}

void closeXcafDocument(const Handle(TDocStd_Document) & document) {
  if (document.IsNull() || !document->IsOpened()) return;
  std::lock_guard<std::mutex> lock(applicationMutex());
  XCAFApp_Application::GetApplication()->Close(document);
}

void XcafScope::closeInBackground() {
  if (document_.IsNull()) return;
  const Handle(TDocStd_Document) document = std::exchange(document_, Handle(TDocStd_Document)());
  BackgroundRelease::drop(
      std::shared_ptr<void>(document.get(), [document](void*) { closeXcafDocument(document); }));
}

QString xcafLabelName(const TDF_Label& label) {
  Handle(TDataStd_Name) name;
  if (!label.FindAttribute(TDataStd_Name::GetID(), name)) return {};
  const TCollection_ExtendedString& text = name->Get();
  const auto* chars = reinterpret_cast<const char16_t*>(text.ToExtString());
  qsizetype length = 0;
  while (length < text.Length() && chars[length] != 0) ++length;
  return QString::fromUtf16(chars, length);
}

namespace {

// Whether the document holds any colour: every colour the readers set is an
// entry of the colour tool's table. Without one, no body can have a colour,
// and looking for one searches the whole document for every part and each
// of its faces: a twentieth of reading an assembly of 2 000 uncoloured bodies.
bool holdsColours(const Handle(XCAFDoc_ColorTool) & colors) {
  TDF_LabelSequence table;
  colors->GetColors(table);
  return !table.IsEmpty();
}

void walk(const Handle(XCAFDoc_ColorTool) & colors, const TDF_Label& label, const TopLoc_Location& location,
          const QString& path, QList<ImportedBody>& bodies, bool& assembly, int depth, WalkBudget& budget,
          ShapeColors& shapeColors, bool coloured) {
  if (depth > kMaxDepth || budget.exhausted()) return;
  ++budget.steps;

  QString name = xcafLabelName(label);
  TDF_Label prototype = label;
  TopLoc_Location placed = location;
  if (XCAFDoc_ShapeTool::IsReference(label)) {
    XCAFDoc_ShapeTool::GetReferredShape(label, prototype);
    placed = location * XCAFDoc_ShapeTool::GetLocation(label);
    if (name.isEmpty()) name = xcafLabelName(prototype);
  }
  budget.chars += name.size();

  if (XCAFDoc_ShapeTool::IsAssembly(prototype)) {
    assembly = true;
    const QString childPath = path.isEmpty() ? name : path + QLatin1Char('/') + name;
    budget.chars += childPath.size();
    TDF_LabelSequence components;
    XCAFDoc_ShapeTool::GetComponents(prototype, components, Standard_False);
    for (const TDF_Label& component : components) {
      walk(colors, component, placed, childPath, bodies, assembly, depth + 1, budget, shapeColors, coloured);
    }
    return;
  }

  const TopoDS_Shape shape = XCAFDoc_ShapeTool::GetShape(prototype);
  if (shape.IsNull()) return;
  ImportedBody body;
  body.name = name;
  body.assemblyPath = path;
  body.shape = placedShape(shape, placed);
  Quantity_Color color;
  if (coloured && findColor(colors, label, prototype, shape, shapeColors, color)) {
    body.hasColor = true;
    color.Values(body.r, body.g, body.b, Quantity_TOC_sRGB);
  }
  bodies.append(body);
}

}  // namespace

void walkXcafLabel(const Handle(XCAFDoc_ColorTool) & colors, const TDF_Label& label,
                   const TopLoc_Location& location, const QString& path, QList<ImportedBody>& bodies,
                   bool& assembly, int depth) {
  WalkBudget budget;
  ShapeColors shapeColors;
  walk(colors, label, location, path, bodies, assembly, depth, budget, shapeColors, holdsColours(colors));
}

void collectXcafBodies(const Handle(TDocStd_Document) & document, ImportResult& result) {
  const TDF_Label main = document->Main();
  const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(main);
  const Handle(XCAFDoc_ColorTool) colors = XCAFDoc_DocumentTool::ColorTool(main);
  TDF_LabelSequence free;
  shapes->GetFreeShapes(free);
  WalkBudget budget;
  ShapeColors shapeColors;
  const bool coloured = holdsColours(colors);
  for (const TDF_Label& label : free) {
    walk(colors, label, TopLoc_Location(), QString(), result.bodies, result.assembly, 0, budget, shapeColors,
         coloured);
  }
  if (budget.exhausted()) {
    result.ok = false;
    result.error = QStringLiteral("Die Produktstruktur der Datei ist zu umfangreich (über 500 000 Einträge)");
    return;
  }
  // One body without a name is called after its file by the caller; among
  // several, one without a name is called by its place, as the document
  // calls its bodies.
  if (result.bodies.size() > 1) {
    for (qsizetype i = 0; i < result.bodies.size(); ++i) {
      if (result.bodies[i].name.trimmed().isEmpty())
        result.bodies[i].name = QStringLiteral("Körper %1").arg(i + 1);
    }
  }
  result.ok = !result.bodies.isEmpty();
  if (!result.ok && result.error.isEmpty())
    result.error = QStringLiteral("Die Datei enthält keine Geometrie");
}

}  // namespace tvk::io
