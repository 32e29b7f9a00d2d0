// Thickening: picked faces turned into slabs of a thickness on one side or
// both, fused and combined with the bodies like any tool.
#include <BRepCheck_Analyzer.hxx>
#include <BRepOffsetAPI_MakeOffsetShape.hxx>
#include <BRepOffsetAPI_MakeThickSolid.hxx>
#include <TopoDS_Solid.hxx>

#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/ShapeOps.h"
#include "model/builders/CombineBodies.h"

namespace tvk::model {

namespace {

// The face moved half a thickness back so that the slab reaches to both sides;
// the face itself when the kernel cannot offset it.
TopoDS_Shape halfBack(const TopoDS_Shape& face, double thickness) {
  BRepOffsetAPI_MakeOffsetShape offset;
  offset.PerformBySimple(face, -thickness / 2);
  return offset.IsDone() ? offset.Shape() : face;
}

TopoDS_Shape slab(const TopoDS_Shape& face, double thickness) {
  BRepOffsetAPI_MakeThickSolid thick;
  thick.MakeThickSolidBySimple(face, thickness);
  thick.Build();
  // A curved face thickened past its centre of curvature is reported done but
  // turns itself inside out.
  if (!thick.IsDone() || !BRepCheck_Analyzer(thick.Shape()).IsValid())
    throw FeatureError("Aufdicken nicht möglich – Fläche zu stark gekrümmt für diese Dicke?");
  // A positive thickness comes back inside out, which Booleans would misread.
  return solidInside(thick.Shape());
}

}  // namespace

void execThicken(ExecContext& ctx) {
  int lastBody = 0;
  const std::vector<TopoDS_Shape> faces = resolveGeomRefs(ctx, QStringLiteral("faces"), &lastBody);
  if (faces.empty()) throw FeatureError("Flächen zum Aufdicken auswählen");
  double thickness = ctx.number(QStringLiteral("thickness"));
  if (!(thickness > 0)) throw FeatureError("Dicke muss größer als 0 sein");
  const bool symmetric = ctx.flag(QStringLiteral("symmetric"));
  if (ctx.flag(QStringLiteral("flip"))) thickness = -thickness;

  std::vector<TopoDS_Shape> slabs;
  for (const TopoDS_Shape& face : faces)
    slabs.push_back(slab(symmetric ? halfBack(face, thickness) : face, thickness));

  const QString op = ctx.text(QStringLiteral("op"));
  std::vector<int> targets = bodyIdList(ctx, QStringLiteral("targets"));
  // Joining or cutting without targets works on the body whose faces were picked.
  if (targets.empty() && op != QLatin1String("new") && lastBody != 0) targets.push_back(lastBody);
  combineWithBodies(ctx, fuseBodies(slabs), op, targets);
}

}  // namespace tvk::model
