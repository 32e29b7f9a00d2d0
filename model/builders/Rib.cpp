// The rib: each straight line of a sketch becomes a thin wall, centred on the
// sketch plane, that fills the region between the line and a body and is fused
// into that body. The region is found by sweeping a slab from the line to
// either side and keeping what the body closes off.
#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <Bnd_Box.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax3.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <vector>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/ShapeOps.h"
#include "model/builders/Bodies.h"
#include "model/builders/SketchParam.h"
#include "sketch/SketchEdges.h"

namespace tvk::model {

namespace {

// How far the slab reaches past each end of the line, so that a line ending
// on the body's surface still closes the region.
constexpr double kEndReach = 0.02;

struct RibLine {
  gp_Pnt p0, p1;
  gp_Dir side;          // in the sketch plane, square to the line
  TopoDS_Face section;  // the rib's cross-section through the line
};

// The smallest region on either side of the line that the body closes off:
// a slab part that touches the line and does not reach the slab's far end.
TopoDS_Shape closedRegion(const RibLine& line, const TopoDS_Shape& body, double reach, double probe) {
  const gp_Pnt mid((line.p0.XYZ() + line.p1.XYZ()) / 2);
  TopoDS_Shape best;
  double bestVolume = 1e300;
  for (const double s : {1.0, -1.0}) {
    const gp_Vec sweep = gp_Vec(line.side) * (s * reach);
    BRepAlgoAPI_Cut cut(makePrism(line.section, sweep), body);
    if (!cut.IsDone()) continue;
    const gp_Pnt inner = mid.Translated(gp_Vec(line.side) * (s * probe));
    const gp_Pnt far = mid.Translated(sweep * 0.999);
    for (TopExp_Explorer solid(cut.Shape(), TopAbs_SOLID); solid.More(); solid.Next()) {
      BRepClass3d_SolidClassifier classifier(solid.Current(), inner, 1e-6);
      if (classifier.State() != TopAbs_IN) continue;
      Bnd_Box box;
      addToBox(solid.Current(), box);
      if (!box.IsOut(far)) continue;  // open towards the far end: nothing closes it off
      const double volume = shapeVolume(solid.Current());
      if (volume > 1e-9 && volume < bestVolume) {
        best = solid.Current();
        bestVolume = volume;
      }
    }
  }
  return best;
}

// Fuses the line's rib into the first target that closes it off; false when
// none does.
bool attach(ExecContext& ctx, const RibLine& line, const std::vector<int>& targets, double reach,
            double probe) {
  for (const int id : targets) {
    const TopoDS_Shape body = ctx.state->bodies.at(id).shape;
    const TopoDS_Shape rib = closedRegion(line, body, reach, probe);
    if (rib.IsNull()) continue;
    BRepAlgoAPI_Fuse fuse(body, rib);
    if (!fuse.IsDone()) continue;
    replaceBodyShape(ctx, id, unifySameDomain(fuse.Shape()));
    return true;
  }
  return false;
}

}  // namespace

void execRib(ExecContext& ctx) {
  const SketchEntry& entry = resolveSketchRef(ctx, QStringLiteral("sketch"),
                                              "Skizze mit dem Rippenverlauf (offene Linie) auswählen");
  const TopoDS_Compound edges = sketch::sketchEdges(*entry.sketch, entry.plane, false);
  const double t = ctx.number(QStringLiteral("thickness"));
  if (!(t > 0)) throw FeatureError("Dicke muss größer als 0 sein");

  std::vector<int> targets = bodyIdList(ctx, QStringLiteral("targets"));
  if (targets.empty())
    for (const auto& [id, body] : ctx.state->bodies) targets.push_back(id);
  if (targets.empty()) throw FeatureError("Kein Körper vorhanden, an den die Rippe anschließen kann");

  const double reach = throughLength(ctx.state->bodies, entry.plane.Location());
  const double probe = std::min(t / 4, 0.05);
  const gp_Vec normal(entry.plane.Direction());
  const gp_Vec half = normal * (t / 2);

  int attached = 0;
  for (TopExp_Explorer it(edges, TopAbs_EDGE); it.More(); it.Next()) {
    const BRepAdaptor_Curve curve(TopoDS::Edge(it.Current()));
    if (curve.GetType() != GeomAbs_Line) throw FeatureError("Rippen bestehen aus geraden Linien");
    RibLine line;
    line.p0 = curve.Value(curve.FirstParameter());
    line.p1 = curve.Value(curve.LastParameter());
    const gp_Vec d(line.p0, line.p1);
    if (d.Magnitude() < 1e-6) continue;
    const gp_Vec along = d.Normalized() * kEndReach;
    line.side = gp_Dir(normal.Crossed(d));
    const gp_Pnt a = line.p0.Translated(-along), b = line.p1.Translated(along);
    line.section =
        polygonFace({a.Translated(-half), b.Translated(-half), b.Translated(half), a.Translated(half)});
    if (!attach(ctx, line, targets, reach, probe))
      throw FeatureError("Rippe nicht möglich – die Linie muss mit beiden Enden an den Körper heranreichen");
    ++attached;
  }
  if (attached == 0) throw FeatureError("Die Skizze enthält keine Linien");
}

}  // namespace tvk::model
