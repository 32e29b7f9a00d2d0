// Contours and pockets: the face moved onto the XY plane, its boundary offset
// there, the offset wires sampled and cut level by level as closed passes.
#include <BRepAdaptor_Curve.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepLib.hxx>
#include <BRepLib_FindSurface.hxx>
#include <BRepOffsetAPI_MakeOffset.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <Geom_Plane.hxx>
#include <ShapeFix_Face.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp.hxx>

#include <algorithm>
#include <stdexcept>

#include "cam/Toolpaths.h"
#include "io/KernelGuard.h"

namespace tvk::cam {

namespace {

std::function<void()>& flattenHook() {
  static std::function<void()> hook;
  return hook;
}

[[noreturn]] void fail(const char* utf8) {
  throw std::runtime_error(utf8);
}

}  // namespace

void setFlattenFaceHook(std::function<void()> hook) {
  flattenHook() = std::move(hook);
}

bool horizontalPlane(const TopoDS_Face& face, double& z, bool& up) {
  if (face.IsNull()) return false;
  return io::guarded([&] {
    BRepLib_FindSurface find(face, 1e-6, /*OnlyPlane=*/true);
    if (!find.Found()) return false;
    const Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(find.Surface());
    if (plane.IsNull()) return false;
    const gp_Dir axis = plane->Axis().Direction().Transformed(find.Location().Transformation());
    if (std::abs(axis.Z()) < 0.999999) return false;
    BRepGProp_Face props(face);
    double u1 = 0, u2 = 0, v1 = 0, v2 = 0;
    props.Bounds(u1, u2, v1, v2);
    gp_Pnt p;
    gp_Vec n;
    props.Normal((u1 + u2) / 2, (v1 + v2) / 2, p, n);
    z = p.Z();
    up = n.Z() > 0;
    return true;
  });
}

TopoDS_Face flattenFace(const TopoDS_Face& face, double z) {
  if (flattenHook()) flattenHook()();
  return io::guarded([&] {
    gp_Trsf down;
    down.SetTranslation(gp_Vec(0, 0, -z));
    const TopoDS_Face moved = TopoDS::Face(BRepBuilderAPI_Transform(face, down, true).Shape());
    const TopoDS_Wire outer = BRepTools::OuterWire(moved);
    if (outer.IsNull()) return moved;
    BRepBuilderAPI_MakeFace make(gp_Pln(gp::XOY()), outer, true);
    if (!make.IsDone()) return moved;
    for (TopExp_Explorer ex(moved, TopAbs_WIRE); ex.More(); ex.Next())
      if (!ex.Current().IsSame(outer)) make.Add(TopoDS::Wire(ex.Current()));
    if (!make.IsDone()) return moved;
    TopoDS_Face flat = make.Face();
    BRepLib::BuildCurves3d(flat);
    ShapeFix_Face fix(flat);
    fix.FixOrientation();
    fix.Perform();
    return fix.Face();
  });
}

std::vector<TopoDS_Wire> offsetWire(const TopoDS_Shape& shape, double offset) {
  std::vector<TopoDS_Wire> wires;
  try {
    io::guarded([&] {
      BRepOffsetAPI_MakeOffset make;
      if (shape.ShapeType() == TopAbs_FACE) {
        make.Init(TopoDS::Face(shape), GeomAbs_Arc, false);
      } else {
        make.Init(GeomAbs_Arc, false);
        make.AddWire(TopoDS::Wire(shape));
      }
      make.Perform(offset, 0);
      if (!make.IsDone()) return;
      for (TopExp_Explorer ex(make.Shape(), TopAbs_WIRE); ex.More(); ex.Next())
        wires.push_back(TopoDS::Wire(ex.Current()));
    });
  } catch (const Standard_Failure&) {
    // A vanishing offset region often ends inside the kernel: no wire.
    wires.clear();
  }
  return wires;
}

std::vector<gp_Pnt> sampleWire(const TopoDS_Wire& wire, double z) {
  std::vector<gp_Pnt> points;
  const auto append = [&](gp_Pnt p) {
    p.SetZ(z);
    if (points.empty() || points.back().Distance(p) > 1e-7) points.push_back(p);
  };
  io::guarded([&] {
    for (BRepTools_WireExplorer ex(wire); ex.More(); ex.Next()) {
      const TopoDS_Edge& edge = ex.Current();
      if (BRep_Tool::Degenerated(edge)) continue;
      const BRepAdaptor_Curve curve(edge);
      std::vector<gp_Pnt> onEdge;
      if (curve.GetType() == GeomAbs_Line) {
        onEdge = {curve.Value(curve.FirstParameter()), curve.Value(curve.LastParameter())};
      } else {
        const GCPnts_TangentialDeflection sampler(curve, 0.01, 0.1, 2, 1e-9, 1e-7);
        for (int i = 1; i <= sampler.NbPoints(); ++i) onEdge.push_back(sampler.Value(i));
      }
      if (edge.Orientation() == TopAbs_REVERSED) std::reverse(onEdge.begin(), onEdge.end());
      for (const gp_Pnt& p : onEdge) append(p);
    }
  });
  return points;
}

void cutPass(PathWriter& w, const std::vector<gp_Pnt>& points, double z, const Tool& tool,
             double materialTop) {
  if (points.size() < 2) return;
  const gp_Pnt& p0 = points.front();
  w.rapid({p0.X(), p0.Y(), w.safeZ});
  // A rapid ending 1 mm above the cut level would run into the material that
  // still stands above it; the plunge starts above that material instead.
  w.rapid({p0.X(), p0.Y(), std::max(materialTop, z) + 1});
  w.feed({p0.X(), p0.Y(), z}, tool.plunge);
  for (std::size_t i = 1; i < points.size(); ++i) w.feed({points[i].X(), points[i].Y(), z}, tool.feed);
  const double gap = p0.Distance(points.back());
  if (gap > 1e-6 && gap < tool.d) w.feed({p0.X(), p0.Y(), z}, tool.feed);
  w.rapid({w.last.X(), w.last.Y(), w.safeZ});
}

namespace {

// The wires' points, sampled once for all levels.
std::vector<std::vector<gp_Pnt>> sampled(const std::vector<TopoDS_Wire>& wires) {
  std::vector<std::vector<gp_Pnt>> out;
  for (const TopoDS_Wire& wire : wires) out.push_back(sampleWire(wire, 0));
  return out;
}

// Every level from the highest down, in it every group of wires in order. The
// first level enters above the stock top, every later one above the level
// cut before it at the same place.
void cutLevels(PathWriter& w, const std::vector<std::vector<std::vector<gp_Pnt>>>& groups,
               const std::vector<double>& levels, const Tool& t, double stockTop) {
  double materialTop = stockTop;
  for (const double z : levels) {
    for (const auto& group : groups)
      for (std::vector<gp_Pnt> points : group) {
        for (gp_Pnt& p : points) p.SetZ(z);
        cutPass(w, points, z, t, materialTop);
      }
    materialTop = z;
  }
}

}  // namespace

namespace detail {

void contourPaths(PathWriter& w, const Operation& op, const TopoDS_Shape& body, const Heights& h) {
  const Tool& t = op.tool;
  if (op.faces.empty()) fail("Ebene Fläche wählen, deren Umriss abgefahren wird");
  for (const TopoDS_Face& face : op.faces) {
    double zf = 0;
    bool up = false;
    if (!horizontalPlane(face, zf, up)) fail("Kontur: nur waagerechte ebene Flächen");
    double floor = zf - 0.5;
    if (op.depth > 0) {
      floor = h.modelTop - op.depth;
    } else if (up) {
      Bnd_Box box;
      io::guarded([&] { BRepBndLib::Add(body, box, true); });
      floor = (box.IsVoid() ? zf : box.CornerMin().Z()) - 0.5;
    }
    const TopoDS_Face flat = flattenFace(face, zf);
    const std::vector<TopoDS_Wire> wires = io::guarded([&] {
      const TopoDS_Wire outer = BRepTools::OuterWire(flat);
      const double offset = (op.allowance + h.r) * (op.outside ? 1 : -1);
      BRepBuilderAPI_MakeFace outline(outer, /*OnlyPlane=*/true);
      return outline.IsDone() ? offsetWire(outline.Face(), offset) : offsetWire(outer, offset);
    });
    if (wires.empty()) fail("Kontur: Werkzeug zu groß für den Umriss");
    cutLevels(w, {sampled(wires)}, depthLevels(h.modelTop, floor, t.stepdown), t, h.stockTop);
  }
}

void pocketPaths(PathWriter& w, const Operation& op, const Heights& h) {
  const Tool& t = op.tool;
  if (op.faces.empty()) fail("Boden der Tasche wählen (ebene Fläche, Normale nach oben)");
  for (const TopoDS_Face& face : op.faces) {
    double zf = 0;
    bool up = false;
    if (!horizontalPlane(face, zf, up) || !up) fail("Tasche: Bodenfläche muss waagerecht nach oben zeigen");
    const TopoDS_Face flat = flattenFace(face, zf);
    const double step = std::max(0.05, op.tool.stepover * t.d);
    constexpr int maxRings = 2000;
    std::vector<std::vector<TopoDS_Wire>> rings;
    double lastOffset = 0;
    for (int i = 0; i < maxRings; ++i) {
      const double offset = i * step + op.allowance + h.r;
      std::vector<TopoDS_Wire> ring = offsetWire(flat, -offset);
      if (ring.empty()) break;
      rings.push_back(std::move(ring));
      lastOffset = offset;
    }
    if (rings.empty()) fail("Tasche: Werkzeug zu groß für die Tasche");
    // A side step wider than the radius leaves a rib between the last ring and
    // the next, empty one: one more ring in the middle of what is left.
    if (step > h.r && rings.size() < static_cast<std::size_t>(maxRings)) {
      std::vector<TopoDS_Wire> ring = offsetWire(flat, -(lastOffset + step - h.r));
      if (!ring.empty()) rings.push_back(std::move(ring));
    }
    // Innermost ring first.
    std::vector<std::vector<std::vector<gp_Pnt>>> sampledRings;
    for (auto ring = rings.rbegin(); ring != rings.rend(); ++ring) sampledRings.push_back(sampled(*ring));
    cutLevels(w, sampledRings, depthLevels(h.modelTop, zf, t.stepdown), t, h.stockTop);
  }
}

}  // namespace detail

}  // namespace tvk::cam
