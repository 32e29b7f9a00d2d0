// The lattice: a body filled with a periodic truss of cylindrical struts and
// spherical nodes, inside a closed skin or clipped to the body's outline.
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepOffsetAPI_MakeOffsetShape.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <Bnd_Box.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Solid.hxx>
#include <gp_Ax2.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <set>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/Feature.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/ShapeOps.h"
#include "model/ValueText.h"
#include "model/builders/Bodies.h"
#include "model/builders/LatticeCells.h"

namespace tvk::model {

namespace {

// Struts and nodes of one body that one Boolean run still fuses in
// reasonable time.
constexpr double kMaxSolids = 6000;

using PointKey = std::array<std::int64_t, 3>;
using SegmentKey = std::array<std::int64_t, 6>;

// Thousandths of a millimetre: ends that meet from neighbouring cells land on
// one key despite rounding.
PointKey pointKey(const gp_Pnt& p) {
  return {std::llround(p.X() * 1000), std::llround(p.Y() * 1000), std::llround(p.Z() * 1000)};
}

SegmentKey segmentKey(const PointKey& a, const PointKey& b) {
  return {a[0], a[1], a[2], b[0], b[1], b[2]};
}

[[noreturn]] void refuseCount(double count) {
  throw FeatureError(QStringLiteral("Zu viele Stäbe (%1) – Zellgröße erhöhen")
                         .arg(QString::number(count, 'f', 0))
                         .toStdString());
}

struct Strut {
  double radius = 0;  // of the cylinders
  double node = 0;    // radius of the spheres
  double trim = 0;    // cut off each end, inside the node
};

// The struts and node spheres of the grid, each segment and node made once.
std::vector<TopoDS_Shape> truss(const LatticeGrid& grid, const std::vector<LatticeSegment>& cell,
                                const Strut& strut) {
  std::vector<TopoDS_Shape> solids;
  std::set<SegmentKey> segments;
  std::set<PointKey> nodes;
  for (std::int64_t i = 0; i <= grid.count[0]; ++i)
    for (std::int64_t j = 0; j <= grid.count[1]; ++j)
      for (std::int64_t k = 0; k <= grid.count[2]; ++k)
        for (const LatticeSegment& s : cell) {
          const gp_Pnt a = grid.point(s.from, i, j, k), b = grid.point(s.to, i, j, k);
          if (!grid.inside(a) || !grid.inside(b)) continue;
          const PointKey ka = pointKey(a), kb = pointKey(b);
          if (segments.count(segmentKey(kb, ka)) || !segments.insert(segmentKey(ka, kb)).second) continue;
          const double length = a.Distance(b);
          if (length < 1e-9 || length <= 2 * strut.trim) continue;
          const gp_Dir u(gp_Vec(a, b));
          solids.push_back(BRepPrimAPI_MakeCylinder(gp_Ax2(a.Translated(gp_Vec(u) * strut.trim), u),
                                                    strut.radius, length - 2 * strut.trim)
                               .Shape());
          for (const auto& [p, key] : {std::pair{a, ka}, std::pair{b, kb}})
            if (nodes.insert(key).second) solids.push_back(BRepPrimAPI_MakeSphere(p, strut.node).Shape());
        }
  return solids;
}

// The body shrunk by the skin thickness, as a solid whose material is inside.
TopoDS_Shape core(const TopoDS_Shape& body, double skin) {
  BRepOffsetAPI_MakeOffsetShape offset;
  offset.PerformByJoin(body, -skin, 1e-6, BRepOffset_Skin, Standard_False, Standard_False, GeomAbs_Arc,
                       Standard_False);
  if (!offset.IsDone()) throw FeatureError("Außenhaut zu dick für den Körper");
  BRepBuilderAPI_MakeSolid solid;
  bool any = false;
  for (TopExp_Explorer e(offset.Shape(), TopAbs_SHELL); e.More(); e.Next()) {
    solid.Add(TopoDS::Shell(e.Current()));
    any = true;
  }
  if (!any) throw FeatureError("Außenhaut zu dick für den Körper");
  TopoDS_Shape inner = solid.Solid();
  BRepClass3d_SolidClassifier classifier(inner);
  classifier.PerformInfinitePoint(1e-7);
  if (classifier.State() == TopAbs_IN) inner.Reverse();
  return inner;
}

// Fills one body and returns the weight saving for the feature's warning.
QString fill(ExecContext& ctx, int id, double cellSize, const std::vector<LatticeSegment>& cell,
             const std::vector<LatticeSegment>& longEnough, const Strut& strut, double skin) {
  const TopoDS_Shape body = ctx.state->bodies.at(id).shape;
  Bnd_Box box;
  addToBox(body, box);
  const LatticeGrid grid(box, cellSize);
  // Counted first: a fine cell on a large body would otherwise make millions
  // of primitives before the limit is seen.
  if (const double count = latticeSolidCount(grid, longEnough); count > kMaxSolids) refuseCount(count);
  const std::vector<TopoDS_Shape> solids = truss(grid, cell, strut);
  if (double(solids.size()) > kMaxSolids) refuseCount(double(solids.size()));
  // Only rounding could leave nothing after a count above zero; the fuse
  // needs a first solid.
  if (solids.empty()) throw FeatureError("Keine Stäbe im Körper möglich – Zellgröße erhöhen");
  const TopoDS_Shape lattice = fuseInOneRun(solids, true, "Gitter konnte nicht vereinigt werden");

  TopoDS_Shape result;
  if (skin > 0) {
    const TopoDS_Shape inner = core(body, skin);
    result =
        BRepAlgoAPI_Fuse(BRepAlgoAPI_Cut(body, inner).Shape(), BRepAlgoAPI_Common(lattice, inner).Shape())
            .Shape();
  } else {
    result = BRepAlgoAPI_Common(lattice, body).Shape();
  }
  const double before = shapeVolume(body);
  const double after = shapeVolume(result);
  replaceBodyShape(ctx, id, result);
  return QStringLiteral("Gewicht −%1 % (%2 Stäbe)")
      .arg(formatValueComma((1 - after / std::max(before, 1e-9)) * 100, 0))
      .arg(solids.size());
}

}  // namespace

void execLattice(ExecContext& ctx) {
  const std::vector<int> ids = bodyIdList(ctx, QStringLiteral("body"));
  if (ids.empty()) throw FeatureError("Körper wählen, der mit einem Gitter gefüllt wird");
  const double cellSize = ctx.number(QStringLiteral("cell"));
  const double diameter = ctx.number(QStringLiteral("strut"));
  const double skin = ctx.number(QStringLiteral("skin"));
  const QString type = ctx.text(QStringLiteral("type"));
  if (!(cellSize > 0 && diameter > 0 && diameter < cellSize))
    throw FeatureError("Stabdurchmesser muss kleiner als die Zellgröße sein");
  const std::vector<LatticeSegment> cell = unitCell(type);
  if (cell.empty()) throw FeatureError(QStringLiteral("Unbekannte Zellart „%1“").arg(type).toStdString());

  Strut strut;
  strut.radius = diameter / 2;
  strut.node = latticeNodeFactor(type) * strut.radius;
  strut.trim = 0.92 * strut.node;
  // Struts shorter than the two trims would vanish inside their nodes.
  std::vector<LatticeSegment> longEnough;
  std::copy_if(cell.begin(), cell.end(), std::back_inserter(longEnough), [&](const LatticeSegment& s) {
    const double length = cellSize * (s.to - s.from).Modulus();
    return length >= 1e-9 && length > 2 * strut.trim;
  });
  if (longEnough.empty()) throw FeatureError("Stabdurchmesser zu groß für diese Zelle – keine Stäbe möglich");

  // Set once all bodies are filled, so a failing later body leaves no
  // warning of one that recompute undoes; the last body's text remains.
  QString warning;
  for (const int id : ids) warning = fill(ctx, id, cellSize, cell, longEnough, strut, skin);
  ctx.feature->warning = warning;
}

}  // namespace tvk::model
