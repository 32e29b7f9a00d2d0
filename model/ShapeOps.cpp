#include "model/ShapeOps.h"
#include "io/KernelGuard.h"

#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <StdFail_NotDone.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Solid.hxx>
#include <gp_Dir.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <optional>

#include "model/BuildState.h"
#include "model/FeatureError.h"

namespace tvk::model {

std::optional<double> boxDiagonal(const Bnd_Box& box) {
  if (box.IsVoid()) return std::nullopt;
  // Get() already widens each side by the gap.
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  return std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0) + (z1 - z0) * (z1 - z0));
}

void addToBox(const TopoDS_Shape& shape, Bnd_Box& box) {
  if (shape.IsNull()) return;
  try {
    io::guarded([&] { BRepBndLib::Add(shape, box, Standard_True); });
  } catch (...) {
    io::logFailure("Begrenzungsquader");  // the box keeps what it held
  }
}

TopoDS_Shape unifySameDomain(const TopoDS_Shape& shape) {
  if (shape.IsNull()) return shape;
  try {
    return io::guarded([&] {
      ShapeUpgrade_UnifySameDomain unify(shape, Standard_True, Standard_True, Standard_False);
      unify.AllowInternalEdges(Standard_False);
      unify.Build();
      return unify.Shape();
    });
  } catch (...) {
    io::logFailure("Flächen vereinigen");  // the shape as it was is still valid
    return shape;
  }
}

bool hasNoFaces(const TopoDS_Shape& shape) {
  if (shape.IsNull()) return true;
  return !TopExp_Explorer(shape, TopAbs_FACE).More();
}

gp_Dir outwardNormal(const gp_Pln& plane, TopAbs_Orientation faceOrientation) {
  gp_Dir n = plane.Axis().Direction();
  if (!plane.Position().Direct()) n.Reverse();
  if (faceOrientation == TopAbs_REVERSED) n.Reverse();
  return n;
}

double shapeVolume(const TopoDS_Shape& shape) {
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props, Standard_False, Standard_False, Standard_False);
  return std::abs(props.Mass());
}

TopoDS_Shape transformShape(const TopoDS_Shape& shape, const gp_Trsf& trsf) {
  return BRepBuilderAPI_Transform(shape, trsf, Standard_True).Shape();
}

TopoDS_Shape translateShape(const TopoDS_Shape& shape, const gp_Vec& by) {
  gp_Trsf trsf;
  trsf.SetTranslation(by);
  return transformShape(shape, trsf);
}

TopoDS_Shape fuseBodies(const std::vector<TopoDS_Shape>& shapes) {
  if (shapes.empty()) return {};
  if (shapes.size() == 1) return shapes.front();
  return fuseInOneRun(shapes, false, "Vereinigen der Teilkörper fehlgeschlagen");
}

TopoDS_Shape fuseInOneRun(const std::vector<TopoDS_Shape>& shapes, bool parallel, const char* failure,
                          const BOPAlgo_PaveFiller* intersected) {
  TopTools_ListOfShape arguments, tools;
  arguments.Append(shapes.front());
  for (std::size_t i = 1; i < shapes.size(); ++i) tools.Append(shapes[i]);
  std::optional<BRepAlgoAPI_Fuse> fuse;
  if (intersected)
    fuse.emplace(*intersected);
  else
    fuse.emplace();
  fuse->SetArguments(arguments);
  fuse->SetTools(tools);
  fuse->SetRunParallel(parallel);
  fuse->Build();
  if (!fuse->IsDone()) throw FeatureError(failure);
  return unifySameDomain(fuse->Shape());
}

double throughLength(const SharedMap<int, Body>& bodies, const gp_Pnt& from) {
  Bnd_Box box;
  for (const auto& [id, body] : bodies) addToBox(body.shape, box);
  if (box.IsVoid()) return 1000.0;
  double x[2], y[2], z[2];
  box.Get(x[0], y[0], z[0], x[1], y[1], z[1]);  // widened by the gap
  double reach = 0;
  for (double cx : x)
    for (double cy : y)
      for (double cz : z) reach = std::max(reach, from.Distance(gp_Pnt(cx, cy, cz)));
  return 2 * reach + 10;
}

TopoDS_Shape makePrism(const TopoDS_Shape& profile, const gp_Vec& vector) {
  return BRepPrimAPI_MakePrism(profile, vector, Standard_True, Standard_True).Shape();
}

TopoDS_Face polygonFace(const std::vector<gp_Pnt>& points) {
  BRepBuilderAPI_MakePolygon polygon;
  for (const gp_Pnt& p : points) polygon.Add(p);
  polygon.Close();
  const TopoDS_Face face = BRepBuilderAPI_MakeFace(polygon.Wire(), Standard_True).Face();
  // Some kernel versions accept points on one line and return a face without
  // area; refuse it the way the kernel refuses other polygons it cannot fill.
  if (!BRepCheck_Analyzer(face).IsValid()) throw StdFail_NotDone("BRep_API: command not done");
  return face;
}

TopoDS_Solid solidInside(const TopoDS_Shape& shells) {
  BRepBuilderAPI_MakeSolid maker;
  for (TopExp_Explorer shell(shells, TopAbs_SHELL); shell.More(); shell.Next())
    maker.Add(TopoDS::Shell(shell.Current()));
  TopoDS_Solid solid = maker.Solid();
  BRepLib::OrientClosedSolid(solid);
  return solid;
}

}  // namespace tvk::model
