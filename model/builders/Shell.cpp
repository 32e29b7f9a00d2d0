// The shell: bodies hollowed into thin walls, open at their picked faces or,
// without faces, closed around an inner cavity (or an outer skin).
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepOffsetAPI_MakeOffsetShape.hxx>
#include <BRepOffsetAPI_MakeThickSolid.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Solid.hxx>
#include <algorithm>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/ShapeOps.h"
#include "model/builders/Bodies.h"
#include "model/builders/PickedShapes.h"

namespace tvk::model {

namespace {

constexpr double kOffsetTolerance = 1e-4;

TopoDS_Shape openShell(const TopoDS_Shape& body, const std::vector<TopoDS_Shape>& openFaces, double offset) {
  TopTools_ListOfShape closing;
  for (const TopoDS_Shape& face : openFaces) closing.Append(face);
  BRepOffsetAPI_MakeThickSolid maker;
  maker.MakeThickSolidByJoin(body, closing, offset, kOffsetTolerance, BRepOffset_Skin, Standard_True,
                             Standard_False, GeomAbs_Arc, Standard_False);
  maker.Build();
  if (!maker.IsDone())
    throw FeatureError("Schale nicht möglich – Wandstärke zu groß oder Geometrie zu komplex");
  return unifySameDomain(maker.Shape());
}

// Inwards the offset solid is the cavity; outwards the body is the cavity of
// the offset solid.
TopoDS_Shape closedShell(const TopoDS_Shape& body, double offset) {
  BRepOffsetAPI_MakeOffsetShape maker;
  maker.PerformByJoin(body, offset, kOffsetTolerance, BRepOffset_Skin, Standard_False, Standard_False,
                      GeomAbs_Arc, Standard_False);
  if (!maker.IsDone()) throw FeatureError("Schale nicht möglich – Wandstärke zu groß?");
  const TopExp_Explorer shell(maker.Shape(), TopAbs_SHELL);
  if (!shell.More()) throw FeatureError("Schale nicht möglich");
  const TopoDS_Shape offsetSolid = solidInside(shell.Current());
  return offset < 0 ? BRepAlgoAPI_Cut(body, offsetSolid).Shape() : BRepAlgoAPI_Cut(offsetSolid, body).Shape();
}

}  // namespace

void execShell(ExecContext& ctx) {
  const double thickness = ctx.number(QStringLiteral("thickness"));
  if (!(thickness > 0)) throw FeatureError("Wandstärke muss größer als 0 sein");
  const bool outwards = ctx.text(QStringLiteral("direction")) == QLatin1String("out");
  const std::map<int, std::vector<TopoDS_Shape>> openFaces = shapesByBody(ctx, QStringLiteral("faces"));

  // Each body once: a second pass would hollow the hollowed body again.
  std::vector<int> ids;
  const auto addOnce = [&ids](int id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  };
  for (const int id : bodyIdList(ctx, QStringLiteral("bodies"))) addOnce(id);
  for (const auto& [id, faces] : openFaces) addOnce(id);
  if (ids.empty()) throw FeatureError("Fläche zum Entfernen oder Körper auswählen");

  const double offset = outwards ? thickness : -thickness;
  for (const int id : ids) {
    const TopoDS_Shape& body = ctx.state->bodies.at(id).shape;
    const auto faces = openFaces.find(id);
    replaceBodyShape(
        ctx, id,
        faces != openFaces.end() ? openShell(body, faces->second, offset) : closedShell(body, offset));
  }
}

}  // namespace tvk::model
