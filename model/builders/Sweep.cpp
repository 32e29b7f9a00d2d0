// The sweep: profile faces moved along a path wire, holes and all.
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepTools.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <memory>
#include <vector>

#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/ShapeOps.h"
#include "model/builders/CombineBodies.h"

namespace tvk::model {

namespace {

// The trihedron along the path, by the feature's "orientation".
void setOrientation(BRepOffsetAPI_MakePipeShell& pipe, const QString& orientation, const gp_Ax3& plane) {
  if (orientation == QLatin1String("fixed"))
    pipe.SetMode(gp_Ax2(plane.Location(), plane.Direction(), plane.XDirection()));
  else if (orientation == QLatin1String("frenet"))
    pipe.SetMode(Standard_True);
  else
    pipe.SetMode(Standard_False);
}

}  // namespace

void execSweep(ExecContext& ctx) {
  gp_Ax3 plane;  // world XY until the profile names its own plane
  const TopoDS_Shape profile = ctx.profile(QStringLiteral("profile"), &plane);
  const TopoDS_Wire path = resolvePathRef(ctx, QStringLiteral("path"));
  const QString orientation = ctx.text(QStringLiteral("orientation"));

  const auto sweepWire = [&](const TopoDS_Wire& wire) {
    auto pipe = std::make_unique<BRepOffsetAPI_MakePipeShell>(path);
    setOrientation(*pipe, orientation, plane);
    pipe->Add(wire, Standard_False, Standard_True);
    pipe->Build();
    return pipe;
  };

  std::vector<TopoDS_Shape> solids;
  for (TopExp_Explorer faces(profile, TopAbs_FACE); faces.More(); faces.Next()) {
    const TopoDS_Face& face = TopoDS::Face(faces.Current());
    const TopoDS_Wire outer = BRepTools::OuterWire(face);
    const auto pipe = sweepWire(outer);
    if (!pipe->IsDone()) throw FeatureError("Austragung fehlgeschlagen – Pfad zu eng gekrümmt?");
    pipe->MakeSolid();
    TopoDS_Shape solid = pipe->Shape();
    for (TopExp_Explorer wires(face, TopAbs_WIRE); wires.More(); wires.Next()) {
      const TopoDS_Wire& inner = TopoDS::Wire(wires.Current());
      if (inner.IsSame(outer)) continue;
      // A hole the kernel cannot sweep stays filled rather than failing the
      // whole feature.
      const auto hole = sweepWire(inner);
      if (!hole->IsDone()) continue;
      hole->MakeSolid();
      solid = BRepAlgoAPI_Cut(solid, hole->Shape()).Shape();
    }
    solids.push_back(solid);
  }
  combineWithBodies(ctx, fuseBodies(solids), ctx.text(QStringLiteral("op")),
                    bodyIdList(ctx, QStringLiteral("targets")));
}

}  // namespace tvk::model
