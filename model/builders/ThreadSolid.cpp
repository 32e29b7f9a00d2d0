#include "model/builders/ThreadSolid.h"
#include "io/KernelGuard.h"

#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRep_Builder.hxx>
#include <Standard_Failure.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax3.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>

#include <QString>
#include <algorithm>
#include <cmath>

#include "model/FeatureError.h"
#include "model/builders/Helix.h"

namespace tvk::model {

namespace {

void checkTurnCount(double pitch, double length) {
  if (length / pitch > kMaxThreadTurns)
    throw FeatureError(
        QStringLiteral("Zu viele Gewindegänge für die modellierte Darstellung (höchstens %1) – "
                       "kosmetisch darstellen")
            .arg(kMaxThreadTurns)
            .toStdString());
}

// A last piece shorter than this share of a turn is swept together with the
// turn before it rather than as a sliver of its own.
constexpr double kShortestPiece = 0.1;

}  // namespace

TopoDS_Shape threadSolid(const gp_Ax3& axes, double baseRadius, double tipRadius, double pitch, double length,
                         bool leftHand) {
  checkTurnCount(pitch, length);
  const double width = std::min(0.98 * pitch, 2 * std::abs(tipRadius - baseRadius) * std::tan(M_PI / 6));
  const gp_Pnt o = axes.Location();
  const gp_Vec z(axes.Direction());
  const gp_Vec x(axes.XDirection());
  try {
    TopoDS_Shape solid = io::guarded([&] {
      const TopoDS_Wire helix = helixEdge(axes, baseRadius, pitch, length, leftHand);
      // The base is centred on the helix's start point.
      const TopoDS_Wire section = BRepBuilderAPI_MakePolygon(o.Translated(x * baseRadius - z * (width / 2)),
                                                             o.Translated(x * baseRadius + z * (width / 2)),
                                                             o.Translated(x * tipRadius), Standard_True)
                                      .Wire();
      // A fixed binormal along the axis keeps the section in the axial plane
      // all the way round.
      BRepOffsetAPI_MakePipeShell sweep(helix);
      sweep.SetMode(axes.Direction());
      sweep.Add(section, Standard_False, Standard_False);
      sweep.Build();
      return sweep.IsDone() && sweep.MakeSolid() ? sweep.Shape() : TopoDS_Shape();
    });
    if (!solid.IsNull()) return solid;
  } catch (const Standard_Failure&) {
    // A degenerate section or helix fails like a failed sweep.
  }
  throw FeatureError("Gewindegang konnte nicht erzeugt werden");
}

TopoDS_Shape threadTurns(const gp_Ax3& axes, double baseRadius, double tipRadius, double pitch, double length,
                         bool leftHand) {
  checkTurnCount(pitch, length);
  if (!(pitch > 0) || !(length > 0)) return threadSolid(axes, baseRadius, tipRadius, pitch, length, leftHand);
  int whole = int(std::floor(length / pitch));
  double rest = length - whole * pitch;
  if (whole > 0 && rest < kShortestPiece * pitch) {
    --whole;
    rest += pitch;
  }
  BRep_Builder builder;
  TopoDS_Compound turns;
  builder.MakeCompound(turns);
  // A helix moved up by a pitch lies on itself, so every whole turn is the
  // first one moved.
  if (whole > 0) {
    const TopoDS_Shape turn = threadSolid(axes, baseRadius, tipRadius, pitch, pitch, leftHand);
    for (int k = 0; k < whole; ++k) {
      gp_Trsf up;
      up.SetTranslation(gp_Vec(axes.Direction()) * (k * pitch));
      builder.Add(turns, turn.Moved(TopLoc_Location(up)));
    }
  }
  builder.Add(turns, threadSolid(axes.Translated(gp_Vec(axes.Direction()) * (whole * pitch)), baseRadius,
                                 tipRadius, pitch, rest, leftHand));
  return turns;
}

}  // namespace tvk::model
