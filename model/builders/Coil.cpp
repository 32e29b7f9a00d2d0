// The coil spring: a round or square wire swept along a helix about an axis.
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <TopoDS_Wire.hxx>
#include <cmath>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Vec.hxx>

#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/builders/CombineBodies.h"
#include "model/builders/Helix.h"
#include "model/builders/LocalFrame.h"

namespace tvk::model {

namespace {

// More turns than any spring has would only keep the sweep busy for minutes.
constexpr double kMaxTurns = 200;

// The wire's cross-section around the helix start S, in the plane through
// the axis and S.
TopoDS_Wire crossSection(const gp_Pnt& s, const gp_Dir& x, const gp_Dir& v, double size, bool square) {
  if (!square) {
    const gp_Circ circle(gp_Ax2(s, v.Crossed(x)), size / 2);
    return BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circle).Edge()).Wire();
  }
  const gp_Vec hx = gp_Vec(x) * (size / 2), hv = gp_Vec(v) * (size / 2);
  BRepBuilderAPI_MakePolygon polygon(s.Translated(-hx - hv), s.Translated(hx - hv), s.Translated(hx + hv),
                                     s.Translated(-hx + hv), Standard_True);
  return polygon.Wire();
}

}  // namespace

void execCoil(ExecContext& ctx) {
  const gp_Ax1 axis = resolveAxisRef(ctx, QStringLiteral("axis"));
  const double diameter = ctx.number(QStringLiteral("diameter"));
  const double pitch = ctx.number(QStringLiteral("pitch"));
  const double section = ctx.number(QStringLiteral("section"));
  if (!(diameter > 0) || !(pitch > 0) || !(section > 0)) throw FeatureError("Maße müssen größer als 0 sein");
  if (diameter <= section) throw FeatureError("Drahtstärke muss kleiner als der Federdurchmesser sein");
  const double height = ctx.text(QStringLiteral("extent")) == QLatin1String("height")
                            ? ctx.number(QStringLiteral("height"))
                            : ctx.number(QStringLiteral("turns")) * pitch;
  if (!(height > 0)) throw FeatureError("Höhe bzw. Windungen müssen größer als 0 sein");
  if (height / pitch > kMaxTurns) throw FeatureError("Höchstens 200 Windungen");
  const bool square = ctx.text(QStringLiteral("profile")) == QLatin1String("square");
  if (pitch <= section + 1e-6)
    throw FeatureError("Steigung muss größer als die Drahtstärke sein (sonst berühren sich die Windungen)");

  const gp_Dir v = ctx.flag(QStringLiteral("flip")) ? axis.Direction().Reversed() : axis.Direction();
  const gp_Dir x = perpendicularTo(v);
  const gp_Ax3 frame(axis.Location(), v, x);
  const TopoDS_Wire spine =
      helixEdge(frame, diameter / 2, pitch, height, ctx.flag(QStringLiteral("leftHand")));
  const gp_Pnt start = axis.Location().Translated(gp_Vec(x) * (diameter / 2));

  BRepOffsetAPI_MakePipeShell pipe(spine);
  // A fixed binormal along the axis keeps a square wire's sides parallel to it.
  pipe.SetMode(v);
  pipe.Add(crossSection(start, x, v, section, square), Standard_False, Standard_False);
  pipe.Build();
  if (!pipe.IsDone()) throw FeatureError("Feder konnte nicht erzeugt werden");
  pipe.MakeSolid();
  combineWithBodies(ctx, pipe.Shape(), ctx.text(QStringLiteral("op")),
                    bodyIdList(ctx, QStringLiteral("targets")));
}

}  // namespace tvk::model
