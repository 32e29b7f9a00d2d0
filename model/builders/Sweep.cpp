// The sweep: profile faces moved along a path wire, holes and all.
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_FindPlane.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepGProp.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepTools.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Plane.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>
#include <cmath>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pln.hxx>
#include <memory>
#include <optional>
#include <vector>

#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/MassProperties.h"
#include "model/PathChain.h"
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
  // Otherwise the corrected Frenet trihedron, which the builder makes itself
  // when none is set: setting it made the same law a second time.
}

// One straight edge spans no plane; the kernel's search would find none either.
bool straightLine(const TopoDS_Wire& path) {
  const std::vector<TopoDS_Edge> edges = pathEdges(path);
  return edges.size() == 1 && BRepAdaptor_Curve(edges.front()).GetType() == GeomAbs_Line;
}

// The pipe builder can return a twisted or folded solid without complaint.
// Where the outcome is known cheaply it is checked: a planar profile whose
// centre of area sits on the start of a planar path, normal to it, sweeps
// area × length (Pappus) when the profile turns with the path.
void checkAgainstPappus(const TopoDS_Face& outerFace, const TopoDS_Shape& solid, const TopoDS_Wire& path,
                        const gp_Pln& pathPlane) {
  GProp_GProps area;
  BRepGProp::SurfaceProperties(outerFace, area);
  const std::vector<TopoDS_Edge> edges = pathEdges(path);
  const BRepAdaptor_Curve first(edges.front());
  const bool reversed = edges.front().Orientation() == TopAbs_REVERSED;
  gp_Pnt start;
  gp_Vec tangent;
  first.D1(reversed ? first.LastParameter() : first.FirstParameter(), start, tangent);
  const BRepAdaptor_Surface surface(outerFace, Standard_False);
  if (surface.GetType() != GeomAbs_Plane || tangent.Magnitude() < 1e-12) return;
  const double size = std::sqrt(area.Mass());
  if (area.CentreOfMass().Distance(start) > 1e-6 * (1 + size)) return;
  if (!gp_Dir(tangent).IsParallel(surface.Plane().Axis().Direction(), 1e-6)) return;
  if (std::abs(pathPlane.Axis().Direction().Dot(gp_Dir(tangent))) > 1e-6) return;
  GProp_GProps along;
  BRepGProp::LinearProperties(path, along);
  const double expected = area.Mass() * along.Mass();
  const MassProperties swept = massProperties(solid, false);
  if (std::abs((swept.inverted ? -swept.volume : swept.volume) - expected) > 0.1 * expected)
    throw FeatureError("Austragung fehlgeschlagen – Ergebnis passt nicht zu Profil und Pfad");
}

}  // namespace

void execSweep(ExecContext& ctx) {
  gp_Ax3 plane;  // world XY until the profile names its own plane
  gp_Pnt profileCentre;
  const TopoDS_Shape profile = ctx.profile(QStringLiteral("profile"), &plane, &profileCentre);
  const QString orientation = ctx.text(QStringLiteral("orientation"));
  // The sweep begins at the end of the path where the profile lies.
  const TopoDS_Wire path = pathStartingNear(resolvePathRef(ctx, QStringLiteral("path")), profileCentre);
  // A fixed trihedron does not turn the profile, so area × length does not hold.
  std::optional<gp_Pln> pathPlane;
  if (orientation != QLatin1String("fixed") && !straightLine(path)) {
    BRepBuilderAPI_FindPlane plane(path, 1e-7);
    if (plane.Found()) pathPlane = plane.Plane()->Pln();
  }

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
    if (pathPlane)
      checkAgainstPappus(BRepBuilderAPI_MakeFace(outer, Standard_True).Face(), solid, path, *pathPlane);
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
                    bodyIdList(ctx, QStringLiteral("targets")), true, ToolCheck::Skin);
}

}  // namespace tvk::model
