// The spur gear: an involute gear standing on a plane, with an optional bore
// and an optional mating gear placed at the centre distance beside it.
#include "model/builders/Gear.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <cmath>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <gp_Vec.hxx>
#include <vector>

#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/Feature.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/ShapeOps.h"
#include "model/ValueText.h"
#include "model/builders/Bodies.h"
#include "model/builders/CombineBodies.h"
#include "model/builders/Primitives.h"
#include "model/calculators/GearGeometry.h"
#include "sketch/SketchEdges.h"

namespace tvk::model {

namespace {

// Builds spur gears by turning a computed tooth outline into a wire, a face and a prism. execGear
// checks the parameters first, then makes the gear, cuts the bore and either combines the result
// with existing bodies or adds it as a new one. The optional mate goes through the same
// gearProfile with another tooth count, the opposite shift and a turned frame. gearProfile does
// not check ranges itself, so its callers must do so before.
constexpr int kMinTeeth = 6;
constexpr int kMaxTeeth = 400;
// Steps along each flank; the flank curve runs through one point more.
constexpr int kFlankSteps = 14;

// Turns the point about the gear's centre before it goes into the plane; (1, 0) turned by 90°
// becomes (0, 1). The caller passes sine and cosine so that they are computed once per gear.
gp_Pnt placed(const gp_Ax3& frame, double cosine, double sine, tvk::sketch::Vec2 p) {
  return tvk::sketch::planeToWorld(frame, {p.x * cosine - p.y * sine, p.x * sine + p.y * cosine});
}

// The wire accepts only an edge that touches what it already holds, so segments must arrive in
// order along the outline. Testing after each edge reports a gap where it occurs.
void addEdge(BRepBuilderAPI_MakeWire& wire, const TopoDS_Edge& edge) {
  wire.Add(edge);
  if (!wire.IsDone()) throw FeatureError("Zahnradkontur ist nicht geschlossen");
}

}  // namespace

// The rotation is in radians about the frame's main direction, and the width extends along that
// direction from the frame's plane.
TopoDS_Shape gearProfile(const GearParams& params, const gp_Ax3& frame, double width, double rotation) {
  const std::vector<GearSegment> segments = gearToothProfile(params, kFlankSteps);
  if (segments.empty())
    throw FeatureError(
        "Zahnform nicht möglich – Zähne zu spitz (Profilverschiebung oder Kopfhöhe verringern)");
  const double cosine = std::cos(rotation), sine = std::sin(rotation);

  BRepBuilderAPI_MakeWire wire;
  for (const GearSegment& s : segments) {
    std::vector<gp_Pnt> pts;
    pts.reserve(s.points.size());
    for (const tvk::sketch::Vec2& p : s.points) pts.push_back(placed(frame, cosine, sine, p));
    if (s.kind == GearSegment::Arc) {
      const GC_MakeArcOfCircle arc(pts[0], pts[1], pts[2]);
      // Three points that coincide or lie on one line define no arc and are passed over; if that
      // leaves a real gap, adding the next edge throws.
      if (!arc.IsDone()) continue;
      addEdge(wire, BRepBuilderAPI_MakeEdge(arc.Value()).Edge());
    } else if (s.kind == GearSegment::Line) {
      // The kernel makes no edge between points this close, and the wire closes over such a gap
      // within its tolerance.
      if (pts[0].Distance(pts[1]) < 1e-7) continue;
      addEdge(wire, BRepBuilderAPI_MakeEdge(pts[0], pts[1]).Edge());
    } else {
      // The kernel's array counts from 1, the vector from 0. The curve is open and passes through
      // every flank point.
      Handle(TColgp_HArray1OfPnt) through = new TColgp_HArray1OfPnt(1, static_cast<int>(pts.size()));
      for (size_t i = 0; i < pts.size(); ++i) through->SetValue(static_cast<int>(i) + 1, pts[i]);
      GeomAPI_Interpolate interpolate(through, Standard_False, 1e-9);
      interpolate.Perform();
      if (!interpolate.IsDone()) throw FeatureError("Zahnflanke konnte nicht erzeugt werden");
      addEdge(wire, BRepBuilderAPI_MakeEdge(interpolate.Curve()).Edge());
    }
  }
  const TopoDS_Face face = BRepBuilderAPI_MakeFace(wire.Wire(), Standard_True).Face();
  return makePrism(face, gp_Vec(frame.Direction()) * width);
}

QString gearLabel(const GearParams& params, int teeth) {
  return QStringLiteral("Zahnrad m%1 z%2").arg(formatValueComma(params.module, 3)).arg(teeth);
}

void execGear(ExecContext& ctx) {
  GearParams params;
  params.module = ctx.number(QStringLiteral("module"));
  params.teeth = ctx.integer(QStringLiteral("teeth"));
  params.pressureAngle = ctx.angle(QStringLiteral("pressure"));
  params.shift = ctx.number(QStringLiteral("shift"));
  params.addendum = 1.0;
  params.dedendum = 1.25;
  const double width = ctx.number(QStringLiteral("width"));
  // Written as a negated comparison so that NaN is rejected too.
  if (!(width > 0) || !(params.module > 0)) throw FeatureError("Modul und Breite müssen größer als 0 sein");
  if (params.teeth < kMinTeeth || params.teeth > kMaxTeeth) throw FeatureError("Zähnezahl 6 … 400");
  if (!(params.pressureAngle >= 10 && params.pressureAngle <= 30))
    throw FeatureError("Eingriffswinkel 10° … 30°");
  // The mating gear has no lower bound of its own (fewer teeth mean none), but
  // its tooth count drives the amount of geometry just as the gear's does.
  const int mateTeeth = ctx.integer(QStringLiteral("mate"));
  if (mateTeeth > kMaxTeeth) throw FeatureError("Gegenrad: höchstens 400 Zähne");
  const GearDimensions dims = gearGeometry(params);

  const gp_Ax3 frame = planeParam(ctx);
  TopoDS_Shape gear = gearProfile(params, frame, width, 0);

  const double bore = ctx.number(QStringLiteral("bore"));
  if (bore > 0) {
    // Keeps more than one module of material between the bore and the root circle: with a root
    // radius of 17.5 and module 2, the bore must stay below 31.
    if (bore / 2 >= dims.rootRadius - params.module) throw FeatureError("Bohrung zu groß für den Fußkreis");
    const TopoDS_Shape hole =
        BRepPrimAPI_MakeCylinder(gp_Ax2(frame.Location(), frame.Direction()), bore / 2, width).Shape();
    gear = BRepAlgoAPI_Cut(gear, hole).Shape();
  }

  // Undercut only sets a warning; the gear is still made.
  if (dims.undercut)
    ctx.feature->warning = QStringLiteral("Unterschnitt zu erwarten – Profilverschiebung x ≥ %1 empfohlen")
                               .arg(formatValueComma(dims.minShift, 2));

  const QString op = ctx.text(QStringLiteral("op"));
  // Only the literal "new" gets the merged faces and the gear's label here. An empty op goes to
  // combineWithBodies, which reads it as a new body as well; empty targets let it find the bodies
  // the gear reaches.
  if (op != QLatin1String("new")) {
    combineWithBodies(ctx, gear, op, bodyIdList(ctx, QStringLiteral("targets")));
  } else {
    addBody(ctx, unifySameDomain(gear), gearLabel(params, params.teeth));
  }

  // The gear is already in the model at this point. The mate gets no bore and becomes a separate
  // body whatever the op is.
  if (mateTeeth < kMinTeeth) return;
  GearParams mate = params;
  mate.teeth = mateTeeth;
  // Opposite shifts keep the pair at the centre distance of unshifted gears.
  mate.shift = -params.shift;
  const double distance = gearCentreDistance(params.module, params.teeth, mateTeeth);
  // Keeps the gear's X direction, because the mate's turn is measured from it. Half a turn would
  // point its tooth 0 at the gear; taking off half a pitch puts a space there instead, so 20 teeth
  // give 180° − 9° = 171°.
  const gp_Ax3 mateFrame(frame.Location().Translated(gp_Vec(frame.XDirection()) * distance),
                         frame.Direction(), frame.XDirection());
  // Half a pitch beyond facing: a tooth space of the mate meets tooth 0.
  const TopoDS_Shape mateGear = gearProfile(mate, mateFrame, width, M_PI - M_PI / mateTeeth);
  addBody(ctx, unifySameDomain(mateGear), gearLabel(mate, mateTeeth));
}

}  // namespace tvk::model
