// The thread feature: a metric thread on cylindrical faces, marked for the
// drawings and, when modelled, cut into the bodies as real turns.
#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepTools.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax3.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Vec.hxx>

#include <QJsonArray>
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
#include "model/ValueText.h"
#include "model/builders/CombineBodies.h"
#include "model/builders/HoleLabel.h"
#include "model/builders/ThreadSolid.h"
#include "sketch/ProfileRegions.h"

namespace tvk::model {

namespace {

// The table row nearest to the measured diameter: holes by their tap drill,
// shafts by their nominal diameter; ties keep the earlier row.
const ThreadSize& automaticRow(double diameter, bool internal) {
  const ThreadSize* best = nullptr;
  double bestGap = 1e9;
  for (const ThreadSize& row : threadTable()) {
    const double gap = std::abs(diameter - (internal ? row.tapDrill : row.diameter));
    if (gap < bestGap - 1e-9) {
      best = &row;
      bestGap = gap;
    }
  }
  if (!best || bestGap > std::max(0.08 * diameter / 2, 0.25))
    throw FeatureError(QStringLiteral("Kein Normgewinde für ⌀%1 mm – Größe im Feld „Gewinde“ wählen")
                           .arg(formatValueComma(diameter, 2))
                           .toStdString());
  return *best;
}

const ThreadSize& chosenRow(const QString& size, double diameter, bool internal) {
  if (size.isEmpty() || size == QLatin1String("auto")) return automaticRow(diameter, internal);
  const ThreadSize* row = findThread(size);
  if (!row) throw FeatureError("Unbekannte Gewindegröße");
  return *row;
}

// The modelled turns of the faces of one body, cut from that body alone.
struct BodyTurns {
  int bodyId;
  std::vector<TopoDS_Shape> solids;
};

void addTurns(std::vector<BodyTurns>& turns, int bodyId, const TopoDS_Shape& solid) {
  for (BodyTurns& t : turns)
    if (t.bodyId == bodyId) {
      t.solids.push_back(solid);
      return;
    }
  turns.push_back({bodyId, {solid}});
}

}  // namespace

void execThread(ExecContext& ctx) {
  // Each face is resolved on its own so that its turns go to its own body.
  std::vector<std::pair<TopoDS_Shape, int>> faces;
  for (const QJsonValue& ref : ctx.array(QStringLiteral("faces"))) {
    int bodyId = 0;
    const TopoDS_Shape face = resolveGeomRef(*ctx.state, ref.toObject(), &bodyId);
    faces.emplace_back(face, bodyId);
  }
  if (faces.empty()) throw FeatureError("Zylinderfläche(n) für das Gewinde auswählen");

  const bool modeled = ctx.text(QStringLiteral("model")) == QLatin1String("modeled");
  const bool leftHand = ctx.flag(QStringLiteral("leftHand"));
  std::vector<BodyTurns> turns;
  for (const auto& [shape, bodyId] : faces) {
    if (shape.ShapeType() != TopAbs_FACE) throw FeatureError("Gewinde nur auf zylindrischen Flächen");
    const TopoDS_Face& face = TopoDS::Face(shape);
    const BRepAdaptor_Surface surface(face, Standard_True);
    if (surface.GetType() != GeomAbs_Cylinder) throw FeatureError("Gewinde nur auf zylindrischen Flächen");
    const gp_Cylinder cylinder = surface.Cylinder();
    const gp_Pnt o = cylinder.Location();
    const gp_Vec z(cylinder.Axis().Direction());
    const double radius = cylinder.Radius();

    double umin = 0, umax = 0, vmin = 0, vmax = 0;
    BRepTools::UVBounds(face, umin, umax, vmin, vmax);
    gp_Pnt mid;
    gp_Vec normal;
    BRepGProp_Face(face).Normal((umin + umax) / 2, (vmin + vmax) / 2, mid, normal);
    const gp_Vec fromAxis(o, mid);
    const gp_Vec radial = fromAxis - z * fromAxis.Dot(z);
    // A normal towards the axis marks the wall of a hole.
    const bool internal = radial.Dot(normal) < 0;
    const ThreadSize& row = chosenRow(ctx.text(QStringLiteral("size")), 2 * radius, internal);

    gp_Pnt start = o.Translated(z * vmin);
    gp_Pnt end = o.Translated(z * vmax);
    if (ctx.flag(QStringLiteral("flip"))) std::swap(start, end);
    const double full = start.Distance(end);
    const double length = ctx.text(QStringLiteral("extent")) == QLatin1String("dist")
                              ? std::min(full, ctx.number(QStringLiteral("length")))
                              : full;
    if (!(length > 0)) throw FeatureError("Gewindelänge muss größer als 0 sein");
    const gp_Dir direction(gp_Vec(start, end) / full);
    const gp_Vec across = fromAxis - gp_Vec(direction) * fromAxis.Dot(gp_Vec(direction));

    HoleMark mark;
    mark.point = start;
    mark.direction = direction;
    mark.majorDiameter = row.diameter;
    mark.minorDiameter = internal ? 2 * radius : row.diameter - kExternalMinorByPitch * row.pitch;
    mark.pitch = row.pitch;
    mark.length = length;
    mark.internal = internal;
    mark.modeled = modeled;
    mark.leftHand = leftHand;
    // Only a hole threaded over its whole length counts as through.
    mark.label = holeLabel(row, length, internal && std::abs(length - full) < 1e-6, leftHand);
    mark.featureId = ctx.feature->id;
    ctx.state->threads.push_back(mark);

    if (!modeled) continue;
    // The turns start one pitch before the face and run the thread's length
    // beyond its start.
    const gp_Ax3 axes(start.Translated(gp_Vec(direction) * -row.pitch), direction, gp_Dir(across));
    const double nominal = row.diameter / 2;
    addTurns(
        turns, bodyId,
        internal
            ? threadTurns(axes, radius - kThreadBaseOverlap, nominal, row.pitch, length + row.pitch, leftHand)
            : threadTurns(axes, nominal + kThreadBaseOverlap, nominal - kExternalDepthByPitch * row.pitch,
                          row.pitch, length + row.pitch, leftHand));
  }

  // The grooves' faces stay as the cut leaves them; merging them is what the
  // kernel cannot do in reasonable time.
  for (const BodyTurns& t : turns)
    combineWithBodies(ctx, tvk::sketch::compoundOf(t.solids), QStringLiteral("cut"), {t.bodyId}, false);
}

}  // namespace tvk::model
