// Splitting bodies along a plane: the first piece keeps the body, every
// further piece becomes a body of its own.
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pln.hxx>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/Feature.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/builders/Bodies.h"

namespace tvk::model {

namespace {

// Half the side of the square cutting face: far beyond any part's size.
constexpr double kCutReach = 100000;

std::vector<TopoDS_Shape> pieces(const TopoDS_Shape& shape, const TopoDS_Face& cut) {
  TopTools_ListOfShape arguments, tools;
  arguments.Append(shape);
  tools.Append(cut);
  BRepAlgoAPI_Splitter splitter;
  splitter.SetArguments(arguments);
  splitter.SetTools(tools);
  splitter.Build();
  if (!splitter.IsDone()) throw FeatureError("Teilen fehlgeschlagen");
  std::vector<TopoDS_Shape> solids;
  for (TopExp_Explorer it(splitter.Shape(), TopAbs_SOLID); it.More(); it.Next())
    solids.push_back(it.Current());
  return solids;
}

}  // namespace

void execSplit(ExecContext& ctx) {
  const std::vector<int> ids = bodyIdList(ctx, QStringLiteral("bodies"));
  if (ids.empty()) throw FeatureError("Körper auswählen");
  const gp_Ax3 plane = resolvePlaneRef(ctx, QStringLiteral("plane"));
  const TopoDS_Face cut =
      BRepBuilderAPI_MakeFace(gp_Pln(plane), -kCutReach, kCutReach, -kCutReach, kCutReach);

  for (int id : ids) {
    const std::vector<TopoDS_Shape> solids = pieces(ctx.state->bodies.at(id).shape, cut);
    if (solids.size() < 2) {
      ctx.feature->warning = QStringLiteral("Die Ebene schneidet den Körper nicht");
      continue;
    }
    replaceBodyShape(ctx, id, solids.front());
    for (std::size_t i = 1; i < solids.size(); ++i) addBody(ctx, solids[i]);
  }
}

}  // namespace tvk::model
