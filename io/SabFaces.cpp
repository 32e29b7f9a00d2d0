#include "io/SabFaces.h"

#include "io/KernelGuard.h"
#include "io/SabCurves.h"

#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepLib.hxx>
#include <BRepOffsetAPI_MakeFilling.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <ShapeFix_Edge.hxx>
#include <ShapeFix_Shape.hxx>
#include <ShapeFix_Solid.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax3.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>
#include <vector>

namespace tvk::io {

namespace {

using Kind = SabValue::Kind;

constexpr double kFaceTolerance = 1e-7;
constexpr double kFrameProjection = 1e-12;
constexpr double kCylinderSine = 1e-12;
// Scaled axes of a placement must be this close to orthogonal and equal.
constexpr double kPlacementTolerance = 1e-6;

void requireValues(const SabRecord& record, std::size_t count) {
  if (record.values.size() < count) throw SabError("Datensatz " + record.type + " zu kurz");
}

bool reversedSense(const SabValue& value) {
  return value.kind == Kind::True;
}

// Walks a chain of records linked by their pointer at position 3 (visit
// returns the link) until it ends, repeats itself or, where a type is given,
// reaches a record of another type.
template <typename Visit>
void walkChain(const SabContext& context, const SabValue& first, const char* type, Visit&& visit) {
  std::unordered_set<const SabRecord*> visited;
  for (const SabRecord* record = context.resolve(first); record;) {
    if (type && record->type != type) return;
    if (!visited.insert(record).second) return;
    const SabValue& next = visit(*record);
    record = context.resolve(next);
  }
}

// The frame on the main direction n whose x direction follows d, when d is
// not (nearly) along n.
gp_Ax3 frame(const gp_Pnt& origin, const gp_Dir& n, const gp_XYZ& d, bool atLeast) {
  const gp_XYZ projection = d - n.XYZ() * d.Dot(n.XYZ());
  const double length = projection.Modulus();
  if (atLeast ? length >= kFrameProjection : length > kFrameProjection)
    return gp_Ax3(origin, n, gp_Dir(projection));
  return gp_Ax3(origin, n);
}

struct Surface {
  Handle(Geom_Surface) geometry;
  bool reversed = false;
};

Surface analyticSurface(const SabRecord& record) {
  Surface surface;
  const bool plane = record.type == "plane-surface";
  const bool cone = record.type == "cone-surface";
  const bool sphere = record.type == "sphere-surface";
  const bool torus = record.type == "torus-surface";
  if (!plane && !cone && !sphere && !torus) return surface;
  requireValues(record, 4);
  SabFieldCursor cursor{&record, 3};
  if (plane) {
    const gp_Pnt root(sabCoordinates(cursor.next()));
    const gp_Dir normal = sabDirection(sabCoordinates(cursor.next()));
    const gp_XYZ u = sabCoordinates(cursor.next());
    const gp_XYZ projection = u - normal.XYZ() * u.Dot(normal.XYZ());
    surface.geometry = projection.Modulus() >= kFrameProjection ? new Geom_Plane(frame(root, normal, u, true))
                                                                : new Geom_Plane(root, normal);
  } else if (cone) {
    const gp_Pnt origin(sabCoordinates(cursor.next()));
    const gp_Dir axis = sabDirection(sabCoordinates(cursor.next()));
    const gp_XYZ major = sabCoordinates(cursor.next());
    const gp_Dir majorDirection = sabDirection(major);
    cursor.next();  // the radius ratio: elliptical cones are built circular
    cursor.next();
    cursor.next();
    const double sine = sabNumber(cursor.next());
    const double cosine = sabNumber(cursor.next());
    if (axis.IsParallel(majorDirection, Precision::Angular()))
      throw SabError("Kegel: Hauptachse parallel zur Achse");
    const gp_Ax3 axes(origin, axis, majorDirection);
    const double radius = major.Modulus();
    if (std::abs(sine) < kCylinderSine)
      surface.geometry = new Geom_CylindricalSurface(axes, radius);
    else
      surface.geometry = new Geom_ConicalSurface(axes, std::atan2(sine, std::abs(cosine)), radius);
    surface.reversed = cosine < 0.0;
  } else if (sphere) {
    const gp_Pnt centre(sabCoordinates(cursor.next()));
    const double radius = sabNumber(cursor.next());
    const gp_XYZ reference = sabCoordinates(cursor.next());
    const gp_Dir pole = sabDirection(sabCoordinates(cursor.next()));
    surface.geometry = new Geom_SphericalSurface(frame(centre, pole, reference, false), std::abs(radius));
    surface.reversed = radius < 0.0;
  } else {
    const gp_Pnt centre(sabCoordinates(cursor.next()));
    const gp_Dir axis = sabDirection(sabCoordinates(cursor.next()));
    const double major = sabNumber(cursor.next());
    const double minor = sabNumber(cursor.next());
    const gp_XYZ reference = sabCoordinates(cursor.next());
    surface.geometry =
        new Geom_ToroidalSurface(frame(centre, axis, reference, false), std::abs(major), std::abs(minor));
    surface.reversed = minor < 0.0;
  }
  return surface;
}

// A spline face's surface, filled from the longest of its boundary loops (the
// first of equally long ones).
Handle(Geom_Surface)
    filledSurface(SabContext& context, const std::vector<std::vector<TopoDS_Edge>>& edgeLists) {
  if (edgeLists.empty()) throw SabError("Spline-Fläche ohne Rand");
  const std::vector<TopoDS_Edge>* longest = &edgeLists.front();
  for (const auto& list : edgeLists)
    if (list.size() > longest->size()) longest = &list;
  if (longest->size() > static_cast<std::size_t>(kSabMaxFillingEdges))
    throw SabError(
        QStringLiteral("Spline-Fläche mit mehr als %1 Randkanten").arg(kSabMaxFillingEdges).toStdString());
  BRepOffsetAPI_MakeFilling filling(3, 15, 2, false, 1e-5, 1e-4, 0.01, 0.1, 8, 9);
  for (const TopoDS_Edge& edge : *longest) filling.Add(edge, GeomAbs_C0);
  filling.Build();
  if (!filling.IsDone()) throw SabError("Spline-Fläche nicht aufbaubar");
  const Handle(Geom_Surface) surface = BRep_Tool::Surface(TopoDS::Face(filling.Shape()));
  ++context.rebuiltFaces;
  addSkipMessage(context.skipped,
                 QStringLiteral("Spline-Flächen (Verrundungen u. a.) aus ihren Randkurven aufgebaut"));
  return surface;
}

TopoDS_Face buildFace(SabContext& context, const SabRecord& record) {
  requireValues(record, 9);
  const SabValue& firstLoop = record.values[4];
  const SabRecord* surfaceRecord = context.resolve(record.values[7]);
  const bool reversed = reversedSense(record.values[8]);
  if (!surfaceRecord) throw SabError("Fläche ohne Geometrie");
  Surface surface = analyticSurface(*surfaceRecord);

  BRep_Builder builder;
  std::vector<TopoDS_Wire> wires;
  std::vector<std::vector<TopoDS_Edge>> edgeLists;
  walkChain(context, firstLoop, nullptr, [&](const SabRecord& loop) -> const SabValue& {
    requireValues(loop, 5);
    TopoDS_Wire wire;
    builder.MakeWire(wire);
    std::vector<TopoDS_Edge> edges;
    walkChain(context, loop.values[4], nullptr, [&](const SabRecord& coedge) -> const SabValue& {
      requireValues(coedge, 8);
      if (const SabRecord* edgeRecord = context.resolve(coedge.values[6])) {
        const TopoDS_Edge edge = sabCurve(context, *edgeRecord);
        builder.Add(wire, edge.Oriented(reversedSense(coedge.values[7]) ? TopAbs_REVERSED : TopAbs_FORWARD));
        edges.push_back(edge);
      }
      return coedge.values[3];
    });
    wires.push_back(wire);
    edgeLists.push_back(std::move(edges));
    return loop.values[3];
  });
  if (surface.geometry.IsNull()) surface.geometry = filledSurface(context, edgeLists);

  TopoDS_Face face;
  builder.MakeFace(face, surface.geometry, kFaceTolerance);
  for (const TopoDS_Wire& wire : wires) builder.Add(face, wire);
  if (reversed != surface.reversed) face.Reverse();
  for (TopExp_Explorer explorer(face, TopAbs_EDGE); explorer.More(); explorer.Next()) {
    const TopoDS_Edge& edge = TopoDS::Edge(explorer.Current());
    double first = 0.0, last = 0.0;
    if (BRep_Tool::CurveOnSurface(edge, face, first, last).IsNull())
      ShapeFix_Edge().FixAddPCurve(edge, face, false, kFaceTolerance);
  }
  return face;
}

// Sewing hands back the sewn shells without the solids they bounded: a body
// with a rebuilt or left-out face would come out as a sheet (and be dropped
// beside the solids of its file). Each shell becomes a solid again.
TopoDS_Shape solidsOfShells(const TopoDS_Shape& sewn) {
  if (TopExp_Explorer(sewn, TopAbs_SOLID).More() || !TopExp_Explorer(sewn, TopAbs_SHELL).More()) return sewn;
  BRep_Builder builder;
  TopoDS_Compound solids;
  builder.MakeCompound(solids);
  for (TopExp_Explorer shells(sewn, TopAbs_SHELL); shells.More(); shells.Next())
    builder.Add(solids, ShapeFix_Solid().SolidFromShell(TopoDS::Shell(shells.Current())));
  for (TopExp_Explorer faces(sewn, TopAbs_FACE, TopAbs_SHELL); faces.More(); faces.Next())
    builder.Add(solids, faces.Current());
  return solids;
}

void heal(const SabContext& context, TopoDS_Shape& result) {
  try {
    guarded([&] {
      BRepLib::BuildCurves3d(result);
      Handle(ShapeFix_Shape) fix = new ShapeFix_Shape(result);
      fix->SetPrecision(kFaceTolerance);
      fix->SetMaxTolerance(1e-3);
      fix->Perform();
      result = fix->Shape();
      if (context.rebuiltFaces == 0 && context.skippedFaces == 0) return;
      BRepBuilderAPI_Sewing sewing(1e-4, true, true, true, false);
      sewing.Add(result);
      sewing.Perform();
      Handle(ShapeFix_Shape) sewn = new ShapeFix_Shape(sewing.SewedShape());
      sewn->Perform();
      result = solidsOfShells(sewn->Shape());
    });
  } catch (...) {
    // Healing is a courtesy: the body as last healed is still the body.
    logFailure("SAB-Körper heilen");
  }
}

// The body's placement: scaled images of the axes and a translation. A
// shearing or unevenly scaling matrix would distort the body silently.
void place(const SabRecord& transform, TopoDS_Shape& result) {
  SabFieldCursor cursor{&transform, 2};
  const gp_XYZ a = sabCoordinates(cursor.next());
  const gp_XYZ b = sabCoordinates(cursor.next());
  const gp_XYZ c = sabCoordinates(cursor.next());
  const gp_XYZ t = sabCoordinates(cursor.next());
  const double s = sabNumber(cursor.next());
  const gp_XYZ x = s * a, y = s * b, z = s * c;
  const double length = std::max({x.Modulus(), y.Modulus(), z.Modulus()});
  const double tolerance = kPlacementTolerance * length;
  const bool sound = std::isfinite(length) && length > 0.0 && std::abs(x.Modulus() - length) <= tolerance &&
                     std::abs(y.Modulus() - length) <= tolerance &&
                     std::abs(z.Modulus() - length) <= tolerance &&
                     std::abs(x.Dot(y)) <= tolerance * length && std::abs(x.Dot(z)) <= tolerance * length &&
                     std::abs(y.Dot(z)) <= tolerance * length;
  if (!sound) throw SabError("Ungültige Lage (Scherung oder ungleiche Skalierung)");
  gp_Trsf trsf;
  trsf.SetValues(x.X(), y.X(), z.X(), t.X(), x.Y(), y.Y(), z.Y(), t.Y(), x.Z(), y.Z(), z.Z(), t.Z());
  if (trsf.Form() != gp_Identity) result = BRepBuilderAPI_Transform(result, trsf, true).Shape();
}

}  // namespace

TopoDS_Shape buildSabFaces(SabContext& context, const SabRecord& body) {
  SabFieldCursor cursor{&body, 3};
  const SabValue& firstLump = cursor.next();
  cursor.next();
  const SabRecord* transform = context.resolve(cursor.next());

  BRep_Builder builder;
  TopoDS_Compound compound;
  builder.MakeCompound(compound);
  bool anySolid = false;
  walkChain(context, firstLump, "lump", [&](const SabRecord& lump) -> const SabValue& {
    SabFieldCursor lumpCursor{&lump, 3};
    const SabValue& nextLump = lumpCursor.next();
    const SabValue& firstShell = lumpCursor.next();
    TopoDS_Solid solid;
    builder.MakeSolid(solid);
    bool anyShell = false;
    walkChain(context, firstShell, "shell", [&](const SabRecord& shellRecord) -> const SabValue& {
      requireValues(shellRecord, 6);
      TopoDS_Shell shell;
      builder.MakeShell(shell);
      bool anyFace = false;
      walkChain(context, shellRecord.values[5], "face", [&](const SabRecord& faceRecord) -> const SabValue& {
        ++context.totalFaces;
        std::optional<QString> failure;
        try {
          const TopoDS_Face face = guarded([&] { return buildFace(context, faceRecord); });
          builder.Add(shell, face);
          anyFace = true;
        } catch (const Standard_Failure& error) {
          failure = failureText(error);
        } catch (const std::exception& error) {
          failure = QString::fromUtf8(error.what());
        }
        if (failure) {
          ++context.skippedFaces;
          addSkipMessage(context.skipped, QStringLiteral("Fläche ausgelassen: %1").arg(*failure));
        }
        requireValues(faceRecord, 4);
        return faceRecord.values[3];
      });
      if (anyFace) {
        builder.Add(solid, shell);
        anyShell = true;
      }
      return shellRecord.values[3];
    });
    if (anyShell) {
      builder.Add(compound, solid);
      anySolid = true;
    }
    return nextLump;
  });
  if (!anySolid) return {};

  TopoDS_Shape result = compound;
  heal(context, result);
  if (transform && transform->type == "transform") place(*transform, result);
  return result;
}

}  // namespace tvk::io
