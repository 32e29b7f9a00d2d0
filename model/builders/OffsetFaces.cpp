// Offsetting faces: picked faces moved along their normals, out of the
// material for a positive distance, into it for a negative one; each body
// with its own faces.
#include <BOPTools_AlgoTools3D.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepOffset_MakeOffset.hxx>
#include <IntTools_Context.hxx>
#include <Precision.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Solid.hxx>
#include <algorithm>
#include <cmath>
#include <gp_Ax3.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Vec.hxx>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/ShapeOps.h"
#include "model/builders/Bodies.h"
#include "model/builders/PickedShapes.h"

namespace tvk::model {

namespace {

bool isPlanar(const TopoDS_Shape& face) {
  // An edge picked instead of a face fails here with the kernel's type error.
  return BRepAdaptor_Surface(TopoDS::Face(face), Standard_True).GetType() == GeomAbs_Plane;
}

// The face of `shape` that a picked face has grown into through earlier
// prisms: the face on its plane, facing the same way, through a point inside
// the picked face; the picked face itself when there is none. A side face next
// to a face moved outwards has grown by the moved face's prism, and its own
// prism must cover that growth too, or the corner between them stays empty.
TopoDS_Shape grownFace(const TopoDS_Shape& shape, const TopoDS_Shape& picked) {
  gp_Pnt inside;
  gp_Pnt2d insideUV;
  if (BOPTools_AlgoTools3D::PointInFace(TopoDS::Face(picked), inside, insideUV, new IntTools_Context) != 0)
    return picked;
  const gp_Dir normal = planeOfFace(picked).Direction();
  const TopoDS_Shape probe = BRepBuilderAPI_MakeVertex(inside).Shape();
  for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
    if (!isPlanar(it.Current()) ||
        !planeOfFace(it.Current()).Direction().IsEqual(normal, Precision::Angular()))
      continue;
    BRepExtrema_DistShapeShape distance(it.Current(), probe);
    if (distance.IsDone() && distance.Value() < Precision::Confusion()) return it.Current();
  }
  return picked;
}

// Planar faces: a prism on each face added or cut away, one after the other,
// which keeps every face that is not picked where it was.
TopoDS_Shape byPrisms(TopoDS_Shape shape, const std::vector<TopoDS_Shape>& faces, double distance) {
  for (const TopoDS_Shape& picked : faces) {
    const TopoDS_Shape face = grownFace(shape, picked);
    const TopoDS_Shape prism = makePrism(face, gp_Vec(planeOfFace(face).Direction()) * distance);
    TopoDS_Shape result;
    bool done = false;
    if (distance > 0) {
      BRepAlgoAPI_Fuse fuse(shape, prism);
      done = fuse.IsDone();
      if (done) result = fuse.Shape();
    } else {
      BRepAlgoAPI_Cut cut(shape, prism);
      done = cut.IsDone();
      if (done) result = cut.Shape();
    }
    if (!done) throw FeatureError("Fläche versetzen fehlgeschlagen");
    // Merged at once, so that the next face finds its plane in one piece.
    shape = unifySameDomain(result);
  }
  return shape;
}

TopoDS_Shape byOffset(const TopoDS_Shape& shape, const std::vector<TopoDS_Shape>& faces, double distance) {
  // Without thickening: with it the result is the layer between the old and
  // the moved faces instead of the changed body.
  BRepOffset_MakeOffset offset;
  offset.Initialize(shape, 0, 1e-4, BRepOffset_Skin, Standard_False, Standard_False, GeomAbs_Intersection,
                    Standard_False, Standard_False);
  for (const TopoDS_Shape& face : faces) offset.SetOffsetOnFace(TopoDS::Face(face), distance);
  offset.MakeOffsetShape();
  if (!offset.IsDone())
    throw FeatureError("Fläche versetzen nicht möglich – Abstand zu groß für die Nachbarflächen?");
  // The moved faces come back as a closed shell.
  const TopoDS_Shape moved = offset.Shape();
  return unifySameDomain(TopExp_Explorer(moved, TopAbs_SOLID).More() ? moved : solidInside(moved));
}

}  // namespace

void execOffsetFaces(ExecContext& ctx) {
  const std::map<int, std::vector<TopoDS_Shape>> faces = shapesByBody(ctx, QStringLiteral("faces"));
  if (faces.empty()) throw FeatureError("Flächen zum Versetzen auswählen");
  const double distance = ctx.number(QStringLiteral("distance"));
  if (std::abs(distance) < 1e-9) throw FeatureError("Abstand darf nicht 0 sein");

  for (const auto& [bodyId, bodyFaces] : faces) {
    const TopoDS_Shape& shape = ctx.state->bodies.at(bodyId).shape;
    const bool planar = std::all_of(bodyFaces.begin(), bodyFaces.end(), isPlanar);
    replaceBodyShape(ctx, bodyId,
                     planar ? byPrisms(shape, bodyFaces, distance) : byOffset(shape, bodyFaces, distance));
  }
}

}  // namespace tvk::model
