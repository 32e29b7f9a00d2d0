#include "model/builders/ToolBuilder.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <LocOpe_DPrism.hxx>
#include <NCollection_DataMap.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_OrientedShapeMapHasher.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <algorithm>
#include <cmath>
#include <gp_Dir.hxx>
#include <gp_Pln.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>
#include <vector>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Feature.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/ShapeOps.h"
#include "model/builders/Bodies.h"
#include "model/builders/CombineBodies.h"
#include "sketch/Angles.h"

namespace tvk::model {

namespace {

double totalVolume(const BuildState& state) {
  double sum = 0;
  for (const auto& [id, body] : state.bodies) sum += shapeVolume(body.shape);
  return sum;
}

// Signed volume integral over the faces, each as often as it is listed.
double faceIntegral(const TopoDS_Compound& faces) {
  GProp_GProps props;
  BRepGProp::VolumeProperties(faces, props, Standard_False, Standard_False, Standard_False);
  return props.Mass();
}

// The volume a body lost from `before` to `after` (a null shape: the body is
// gone), up to its sign. A closed body's volume is the sum of an integral
// over each of its faces, so the difference is the integral over the faces
// it no longer has minus that over the faces it gained; the faces a cut left
// as they were (most of a large part's) cancel and are not integrated at all.
double lostVolume(const TopoDS_Shape& before, const TopoDS_Shape& after) {
  NCollection_DataMap<TopoDS_Shape, int, TopTools_OrientedShapeMapHasher> listed;
  const auto count = [&listed](const TopoDS_Shape& shape, int step) {
    if (shape.IsNull()) return;
    for (TopExp_Explorer face(shape, TopAbs_FACE); face.More(); face.Next()) {
      if (int* n = listed.ChangeSeek(face.Current()))
        *n += step;
      else
        listed.Bind(face.Current(), step);
    }
  };
  count(before, 1);
  count(after, -1);
  BRep_Builder builder;
  TopoDS_Compound lost, gained;
  builder.MakeCompound(lost);
  builder.MakeCompound(gained);
  for (NCollection_DataMap<TopoDS_Shape, int, TopTools_OrientedShapeMapHasher>::Iterator it(listed);
       it.More(); it.Next())
    for (int k = 0; k < std::abs(it.Value()); ++k) builder.Add(it.Value() > 0 ? lost : gained, it.Key());
  return faceIntegral(lost) - faceIntegral(gained);
}

// Whether the cut from `before` to `after` left the bodies' total volume as it
// was, to within a billionth of it (1e-9 mm³ below 1 mm³). The total itself
// is integrated only when what was removed is too small to tell otherwise:
// the boxes round the bodies bound it from above.
bool removedNothing(const BuildState& before, const BuildState& after) {
  double removed = 0;
  for (const auto& [id, body] : before.bodies) {
    const auto now = after.bodies.find(id);
    const TopoDS_Shape later = now == after.bodies.end() ? TopoDS_Shape() : now->second.shape;
    if (!later.IsEqual(body.shape)) removed += std::abs(lostVolume(body.shape, later));
  }
  for (const auto& [id, body] : after.bodies)
    if (!before.bodies.count(id)) removed += shapeVolume(body.shape);
  if (removed <= 1e-9) return true;
  double bound = 0;
  for (const auto& [id, body] : before.bodies) {
    Bnd_Box box;
    addToBox(body.shape, box);
    if (box.IsVoid()) continue;
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    bound += (x1 - x0) * (y1 - y0) * (z1 - z0);
  }
  if (removed > 2e-9 * std::max(bound, 1.0)) return false;
  const double total = totalVolume(before);
  return removed <= (total > 1 ? total * 1e-9 : 1e-9);
}

}  // namespace

void applyToolBuilder(ExecContext& ctx, const ToolBuilder& builder, const QString& op) {
  const std::vector<int> targets = bodyIdList(ctx, QStringLiteral("targets"));
  const bool flip = ctx.flag(QStringLiteral("flip"));
  if (op != QLatin1String("cut") || flip) {
    combineWithBodies(ctx, builder(flip), op, targets);
    return;
  }

  const BuildState saved = *ctx.state;
  const QString savedWarning = ctx.feature->warning;
  combineWithBodies(ctx, builder(false), op, targets);
  if (!removedNothing(saved, *ctx.state)) return;

  // The first direction missed the material: try the other one on a clean
  // slate, without the first try's notice about finding no body.
  *ctx.state = saved;
  ctx.feature->warning = savedWarning;
  combineWithBodies(ctx, builder(true), op, targets);
}

TopoDS_Shape taperedPrism(const TopoDS_Shape& profile, double taperDegrees, const gp_Dir& direction,
                          double length) {
  if (!(length > 0)) throw FeatureError("Abstand muss größer als 0 sein");
  if (std::abs(taperDegrees) < 1e-9) return makePrism(profile, gp_Vec(direction) * length);
  const double taper = toRadians(taperDegrees);
  if (!(std::abs(taper) < M_PI / 2)) throw FeatureError("Verjüngung nicht möglich (Winkel zu groß?)");
  // The kernel measures the height along the slanted side wall.
  const double slant = length / std::cos(taper);

  std::vector<TopoDS_Shape> parts;
  for (TopExp_Explorer it(profile, TopAbs_FACE); it.More(); it.Next()) {
    const TopoDS_Face& face = TopoDS::Face(it.Current());
    const BRepAdaptor_Surface surface(face, Standard_False);
    if (surface.GetType() != GeomAbs_Plane) throw FeatureError("Verjüngung nicht möglich (Winkel zu groß?)");
    // The kernel grows the prism along the normal of the face's surface,
    // whatever the face's orientation; one that points away is mirrored back.
    const gp_Pln plane = surface.Plane();
    LocOpe_DPrism prism(face, slant, taper);
    if (!prism.IsDone() || hasNoFaces(prism.Shape()))
      throw FeatureError("Verjüngung nicht möglich (Winkel zu groß?)");
    TopoDS_Shape part = prism.Shape();
    if (plane.Axis().Direction().Dot(direction) < 0) {
      gp_Trsf mirror;
      mirror.SetMirror(plane.Position().Ax2());
      part = transformShape(part, mirror);
    }
    parts.push_back(part);
  }
  return fuseBodies(parts);
}

}  // namespace tvk::model
