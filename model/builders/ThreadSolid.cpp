#include "model/builders/ThreadSolid.h"
#include "io/KernelGuard.h"

#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax3.hxx>
#include <gp_Vec.hxx>

#include <QString>
#include <algorithm>
#include <cmath>

#include "model/FeatureError.h"
#include "model/builders/Helix.h"

namespace tvk::model {

TopoDS_Shape threadSolid(const gp_Ax3& axes, double baseRadius, double tipRadius, double pitch, double length,
                         bool leftHand) {
  if (length / pitch > kMaxThreadTurns)
    throw FeatureError(
        QStringLiteral("Zu viele Gewindegänge für die modellierte Darstellung (höchstens %1) – "
                       "kosmetisch darstellen")
            .arg(kMaxThreadTurns)
            .toStdString());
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

}  // namespace tvk::model
