// The hole: one drilled hole at every point of a sketch, simple, counterbored
// or countersunk, to a depth or through everything, sized freely or from the
// thread table, with thread marks and optionally modelled thread turns.
#include <BRepPrimAPI_MakeRevol.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax3.hxx>
#include <gp_Lin.hxx>
#include <gp_Vec.hxx>

#include <QJsonObject>
#include <cmath>
#include <vector>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/Feature.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/ShapeOps.h"
#include "model/ThreadTable.h"
#include "model/builders/CombineBodies.h"
#include "model/builders/HoleLabel.h"
#include "model/builders/LocalFrame.h"
#include "model/builders/SketchParam.h"
#include "model/builders/SketchPoints.h"
#include "model/builders/ThreadSolid.h"
#include "sketch/Angles.h"
#include "sketch/ProfileRegions.h"
#include "sketch/Sketch.h"
#include "sketch/SketchEdges.h"

namespace tvk::model {

namespace {

// tan 59°: the slope of a 118° drill tip.
constexpr double kTanHalfDrillTip = 1.6642794823505183;
// The section starts this far above the sketch plane, so that the tool
// clears the face it is drilled from.
constexpr double kLead = 0.05;

// Free points of the sketch (construction points too); only when there are
// none, the centres of its circles that are not construction geometry.
std::vector<gp_Pnt> holePoints(const SketchEntry& entry) {
  std::vector<gp_Pnt> points = sketchFreePoints(entry);
  if (!points.empty()) return points;
  const tvk::sketch::Sketch& sketch = *entry.sketch;
  for (const tvk::sketch::Entity& e : sketch.entities)
    if (e.kind == tvk::sketch::Circle && !e.construction)
      points.push_back(tvk::sketch::planeToWorld(entry.plane, sketch.anchorPoint(e.id)));
  return points;
}

struct Section {
  QString kind;
  double radius, depth;
  bool tip;
  double cboreDiameter, cboreDepth, csinkDiameter, csinkAngle;  // angle in degrees
};

// The half cross-section as (distance from the axis, depth below the plane).
std::vector<std::pair<double, double>> halfSection(const Section& s) {
  const double r = s.radius;
  std::vector<std::pair<double, double>> pts{{0, -kLead}};
  if (s.kind == QLatin1String("cbore")) {
    pts.insert(pts.end(),
               {{s.cboreDiameter / 2, -kLead}, {s.cboreDiameter / 2, s.cboreDepth}, {r, s.cboreDepth}});
  } else if (s.kind == QLatin1String("csink")) {
    // The cone keeps its slope up to the start of the section.
    const double t = std::tan(toRadians(s.csinkAngle / 2));
    pts.insert(pts.end(), {{s.csinkDiameter / 2 + kLead * t, -kLead}, {r, (s.csinkDiameter / 2 - r) / t}});
  } else {
    pts.push_back({r, -kLead});
  }
  pts.push_back({r, s.depth});
  pts.push_back({0, s.tip ? s.depth + r / kTanHalfDrillTip : s.depth});
  return pts;
}

TopoDS_Shape holeTool(const gp_Pnt& p, const gp_Dir& axis, const Section& section) {
  const gp_Vec radial(perpendicularTo(axis));
  std::vector<gp_Pnt> points;
  for (const auto& [rho, z] : halfSection(section))
    points.push_back(p.Translated(radial * rho + gp_Vec(axis) * z));
  return BRepPrimAPI_MakeRevol(polygonFace(points), gp_Ax1(p, axis), 2 * M_PI, Standard_True).Shape();
}

// How far a through hole really reaches: the farthest wall its axis meets in
// any body, measured from the start of the section; `depth` when it meets none.
double throughValue(const BuildState& state, const gp_Pnt& p, const gp_Dir& axis, double depth) {
  const gp_Lin ray(p.Translated(gp_Vec(axis) * -kLead), axis);
  double farthest = 0;
  for (const auto& [id, body] : state.bodies) {
    if (body.shape.IsNull()) continue;
    IntCurvesFace_ShapeIntersector hits;
    hits.Load(body.shape, 1e-6);
    hits.Perform(ray, -0.001, depth);
    for (int i = 1; i <= hits.NbPnt(); ++i) farthest = std::max(farthest, hits.WParameter(i));
  }
  return farthest > 1e-6 ? farthest : depth;
}

}  // namespace

void execHole(ExecContext& ctx) {
  const SketchEntry& entry =
      resolveSketchRef(ctx, QStringLiteral("points"), "Skizze mit den Bohrungspunkten auswählen");
  const std::vector<gp_Pnt> points = holePoints(entry);
  if (points.empty()) throw FeatureError("Die Skizze enthält keine Punkte für Bohrungen");
  // Drilling at circle centres is a stand-in the user did not ask for by
  // name: the panel says where the holes went.
  if (sketchFreePoints(entry).empty() && ctx.feature)
    ctx.feature->warning =
        points.size() == 1
            ? QStringLiteral("Die Skizze enthält keine Punkte – gebohrt am Mittelpunkt des Kreises")
            : QStringLiteral("Die Skizze enthält keine Punkte – gebohrt an den Mittelpunkten der %1 Kreise")
                  .arg(points.size());
  const gp_Ax3& plane = entry.plane;

  const double freeDiameter = ctx.number(QStringLiteral("diameter"));
  const ThreadSize* row = findThread(ctx.text(QStringLiteral("thread")));
  const QString fit = ctx.text(QStringLiteral("fit"));
  const bool tapped = fit == QLatin1String("tap") || fit == QLatin1String("threaded");
  const double diameter = !row ? freeDiameter : tapped ? row->tapDrill : row->clearanceHole;
  if (!(diameter > 0)) throw FeatureError("Durchmesser muss größer als 0 sein");

  const bool throughAll = ctx.text(QStringLiteral("extent")) == QLatin1String("all");
  const double depth =
      throughAll ? throughLength(ctx.state->bodies, plane.Location()) : ctx.number(QStringLiteral("depth"));
  if (!(depth > 0)) throw FeatureError("Tiefe muss größer als 0 sein");
  // Into the material below a sketch on a top face, unless flipped.
  const gp_Dir axis = ctx.flag(QStringLiteral("flip")) ? plane.Direction() : plane.Direction().Reversed();

  // Every size value is evaluated whatever the kind, so a broken expression
  // shows even while its field is hidden.
  const Section section{ctx.text(QStringLiteral("kind")),
                        diameter / 2,
                        depth,
                        !throughAll && ctx.flag(QStringLiteral("tip")),
                        ctx.number(QStringLiteral("cboreDiameter")),
                        ctx.number(QStringLiteral("cboreDepth")),
                        ctx.number(QStringLiteral("csinkDiameter")),
                        ctx.angle(QStringLiteral("csinkAngle"))};
  std::vector<TopoDS_Shape> tools;
  std::vector<double> reach;  // per hole, measured from the start of its section
  for (const gp_Pnt& p : points) {
    tools.push_back(holeTool(p, axis, section));
    reach.push_back(throughAll ? throughValue(*ctx.state, p, axis, depth) : depth);
  }

  const std::vector<int> drilled = combineWithBodies(
      ctx, tvk::sketch::compoundOf(tools), QStringLiteral("cut"), bodyIdList(ctx, QStringLiteral("targets")));
  if (!row || fit != QLatin1String("threaded")) return;

  const bool modeled = ctx.text(QStringLiteral("threadModel")) == QLatin1String("modeled");
  const bool leftHand = ctx.flag(QStringLiteral("leftHand"));
  const bool limited = ctx.text(QStringLiteral("threadExtent")) == QLatin1String("dist");
  const double threadDepth = limited ? ctx.number(QStringLiteral("threadDepth")) : 0;
  std::vector<TopoDS_Shape> turns;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double length = limited ? std::min(threadDepth, reach[i]) : reach[i] - kLead;
    if (!(length > 0)) throw FeatureError("Gewindetiefe muss größer als 0 sein");
    HoleMark mark;
    mark.point = points[i];
    mark.direction = axis;
    mark.majorDiameter = row->diameter;
    mark.minorDiameter = row->tapDrill;
    mark.pitch = row->pitch;
    mark.length = length;
    mark.internal = true;
    mark.modeled = modeled;
    mark.leftHand = leftHand;
    mark.label = holeLabel(*row, length, throughAll && !limited, leftHand);
    mark.featureId = ctx.feature->id;
    ctx.state->threads.push_back(mark);
    if (!modeled) continue;
    // The turns start one pitch above the face and reach the thread's length
    // below it, from just inside the drilled wall out to the nominal diameter.
    const gp_Ax3 axes(points[i].Translated(gp_Vec(axis) * -row->pitch), axis, perpendicularTo(axis));
    turns.push_back(threadTurns(axes, row->tapDrill / 2 - kThreadBaseOverlap, row->diameter / 2, row->pitch,
                                length + row->pitch, leftHand));
  }
  // The turns go only into the bodies the holes were cut from; left to their
  // own search they would groove whatever else stands near. The grooves' faces
  // stay unmerged, as for the thread feature. The holes stay the feature's
  // tool, so that a pattern repeats the holes themselves.
  if (turns.empty() || drilled.empty()) return;
  const ToolRecord holes = ctx.state->tools[ctx.feature->id];
  combineWithBodies(ctx, tvk::sketch::compoundOf(turns), QStringLiteral("cut"), drilled, false);
  ctx.state->tools[ctx.feature->id] = holes;
}

}  // namespace tvk::model
