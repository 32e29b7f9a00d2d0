// Standard parts: a metric screw, nut, washer or pin modelled about its own
// axis, placed on the edge of a hole or on a plane, added as a new body with a
// thread mark for screws and nuts.
#include "model/builders/StandardPart.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>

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
#include "model/builders/Bodies.h"
#include "model/builders/Primitives.h"
#include "model/builders/StandardPartSizes.h"

namespace tvk::model {

namespace {

bool isScrew(const QString& standard) {
  return standard == QLatin1String("iso4762") || standard == QLatin1String("iso4017") ||
         standard == QLatin1String("iso10642");
}

// Up to six significant digits, as sizes are written in names and labels.
QString significant(double value, bool comma) {
  const QString text = QString::number(value, 'g', 6);
  return comma ? QString(text).replace(QLatin1Char('.'), QLatin1Char(',')) : text;
}

const StandardPartSize* sizeRow(const QString& size) {
  bool ok = false;
  const double d = size.mid(1).toDouble(&ok);
  if (!ok) return nullptr;
  for (const StandardPartSize& row : standardPartSizes())
    if (std::abs(row.nominal - d) < 1e-6) return &row;
  return nullptr;
}

TopoDS_Shape cut(const TopoDS_Shape& from, const TopoDS_Shape& tool) {
  return BRepAlgoAPI_Cut(from, tool).Shape();
}

struct Thread {
  double start = 0;  // on the part's axis
  double length = 0;
  bool internal = false;
};

// The part in its own coordinates: +Z is its axis, z = 0 the seat of a head,
// the top of a countersunk head, the top end of a pin, the bottom of a nut or
// washer.
TopoDS_Shape modelPart(const QString& standard, const StandardPartSize& s, double length, Thread& thread) {
  const double d = s.nominal;
  if (isScrew(standard)) {
    TopoDS_Shape head;
    TopoDS_Shape socket;
    if (standard == QLatin1String("iso4762")) {
      head = zCylinder(s.headDiameter / 2, 0, d);
      socket = hexPrism(s.socketWidth, s.socketDepth + 0.01, d - s.socketDepth);
    } else if (standard == QLatin1String("iso4017")) {
      head = hexPrism(s.hexWidth, s.hexHeight, 0);
    } else {
      if (s.csHeadDiameter <= 0) throw FeatureError("ISO 10642 bis M20");
      // A 90° head: its height follows from the two diameters.
      const double height = (s.csHeadDiameter - d) / 2;
      head =
          BRepPrimAPI_MakeCone(gp_Ax2(gp_Pnt(0, 0, -height), gp::DZ()), d / 2, s.csHeadDiameter / 2, height)
              .Shape();
      socket = hexPrism(s.csSocketWidth, s.socketDepth + 0.01, -s.socketDepth);
    }
    const double usable = length <= 125 ? 2 * d + 6 : 2 * d + 12;
    thread = {-length, std::min(usable, length), false};
    // The socket goes last: a countersunk head sits on the shank, which would
    // fill a socket cut before.
    const TopoDS_Shape screw = fuseBodies({head, zCylinder(d / 2, -length, length)});
    return socket.IsNull() ? screw : cut(screw, socket);
  }
  if (standard == QLatin1String("iso4032")) {
    thread = {0, s.nutHeight, true};
    return cut(hexPrism(s.hexWidth, s.nutHeight, 0),
               zCylinder(d / 2 - kExternalDepthByPitch * s.pitch, -0.01, s.nutHeight + 0.02));
  }
  if (standard == QLatin1String("iso7089"))
    return cut(zCylinder(s.washerOuter / 2, 0, s.washerThickness),
               zCylinder(s.washerInner / 2, -0.01, s.washerThickness + 0.02));
  return zCylinder(d / 2, -length, length);
}

// The frame on the circular edge of a hole, its axis pointing out of the
// material so that a screw's shank enters the hole.
gp_Ax3 holeFrame(ExecContext& ctx) {
  int bodyId = 0;
  const std::vector<TopoDS_Shape> edges = resolveGeomRefs(ctx, QStringLiteral("edge"), &bodyId);
  if (edges.empty() || edges.front().IsNull()) throw FeatureError("Kreiskante einer Bohrung auswählen");
  if (edges.front().ShapeType() != TopAbs_EDGE)
    throw FeatureError("Die Kante muss ein Kreis sein (Rand einer Bohrung)");
  const BRepAdaptor_Curve curve(TopoDS::Edge(edges.front()));
  if (curve.GetType() != GeomAbs_Circle)
    throw FeatureError("Die Kante muss ein Kreis sein (Rand einer Bohrung)");
  const gp_Circ circle = curve.Circle();
  const gp_Pnt centre = circle.Location();
  gp_Dir normal = circle.Axis().Direction();
  const gp_Dir x = circle.XAxis().Direction();

  // Probes just outside the hole, a little above and below the edge.
  const TopoDS_Shape& body = ctx.state->bodies.at(bodyId).shape;
  const auto inside = [&](double side) {
    const gp_Pnt p =
        centre.Translated(gp_Vec(x) * (1.15 * circle.Radius() + 0.05) + gp_Vec(normal) * (0.3 * side));
    return BRepClass3d_SolidClassifier(body, p, 1e-6).State() == TopAbs_IN;
  };
  if (inside(1) && !inside(-1)) normal.Reverse();
  return gp_Ax3(centre, normal, x);
}

}  // namespace

TopoDS_Shape zCylinder(double radius, double z0, double height) {
  return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, z0), gp::DZ()), radius, height).Shape();
}

TopoDS_Shape hexPrism(double width, double height, double z0) {
  const double r = width / std::sqrt(3.0);
  std::vector<gp_Pnt> corners;
  for (int k = 0; k < 6; ++k)
    corners.emplace_back(r * std::cos(k * M_PI / 3), r * std::sin(k * M_PI / 3), z0);
  return makePrism(polygonFace(corners), gp_Vec(0, 0, height));
}

void execStandardPart(ExecContext& ctx) {
  const QString standard = ctx.text(QStringLiteral("standard"));
  const QString size = ctx.text(QStringLiteral("size"));
  const StandardPartSize* row = sizeRow(size);
  if (!row) throw FeatureError("Größe nicht in der Normtabelle");
  const double length = ctx.number(QStringLiteral("length"));
  const bool pin = standard == QLatin1String("iso2338");
  if ((isScrew(standard) || pin) && !(length > 0)) throw FeatureError("Länge muss größer als 0 sein");

  Thread thread;
  const TopoDS_Shape part = modelPart(standard, *row, length, thread);

  const gp_Ax3 placed =
      ctx.text(QStringLiteral("place")) == QLatin1String("hole") ? holeFrame(ctx) : planeParam(ctx);
  const gp_Dir axis = ctx.flag(QStringLiteral("flip")) ? placed.Direction().Reversed() : placed.Direction();
  const gp_Ax3 frame(placed.Location().Translated(gp_Vec(axis) * ctx.number(QStringLiteral("offset"))), axis,
                     placed.XDirection());
  gp_Trsf toWorld;
  toWorld.SetTransformation(frame, gp_Ax3());

  const QString name = standardDisplayName(standard);
  if (name.isEmpty()) throw FeatureError("Unbekanntes Normteil");
  QString bodyName;
  if (isScrew(standard))
    bodyName = QStringLiteral("%1 – %2 × %3").arg(name, size, formatValueComma(length, 1));
  else if (standard == QLatin1String("iso4032"))
    bodyName = QStringLiteral("%1 – %2").arg(name, size);
  else if (standard == QLatin1String("iso7089"))
    bodyName = QStringLiteral("%1 – %2").arg(name, significant(row->washerInner, true));
  else
    bodyName = QStringLiteral("%1 – %2 × %3")
                   .arg(name, significant(row->nominal, false), significant(length, false));
  addBody(ctx, transformShape(part, toWorld), bodyName);

  if (!(thread.length > 0)) return;
  HoleMark mark;
  mark.point = gp_Pnt(0, 0, thread.start).Transformed(toWorld);
  mark.direction = gp::DZ().Transformed(toWorld);
  mark.majorDiameter = row->nominal;
  mark.minorDiameter =
      row->nominal - (thread.internal ? kInternalMinorByPitch : kExternalMinorByPitch) * row->pitch;
  mark.pitch = row->pitch;
  mark.length = thread.length;
  mark.internal = thread.internal;
  mark.label = QStringLiteral("M") + significant(row->nominal, true);
  mark.featureId = ctx.feature->id;
  ctx.state->threads.push_back(mark);
}

}  // namespace tvk::model
