// The draft: picked faces tilted by an angle about a neutral plane, each body
// rebuilt once with all its faces.
#include <BRepOffsetAPI_DraftAngle.hxx>
#include <TopoDS.hxx>
#include <cmath>
#include <gp_Pln.hxx>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/ShapeOps.h"
#include "model/builders/Bodies.h"
#include "model/builders/PickedShapes.h"
#include "sketch/Angles.h"

namespace tvk::model {

void execDraft(ExecContext& ctx) {
  const gp_Ax3 neutral = resolvePlaneRef(ctx, QStringLiteral("neutral"));
  const double radians = toRadians(ctx.angle(QStringLiteral("angle")));
  const std::map<int, std::vector<TopoDS_Shape>> faces = shapesByBody(ctx, QStringLiteral("faces"));
  if (faces.empty()) throw FeatureError("Flächen auswählen");
  const gp_Dir pull = ctx.flag(QStringLiteral("flip")) ? neutral.Direction().Reversed() : neutral.Direction();

  for (const auto& [bodyId, bodyFaces] : faces) {
    BRepOffsetAPI_DraftAngle draft(ctx.state->bodies.at(bodyId).shape);
    for (const TopoDS_Shape& face : bodyFaces) {
      // An edge picked instead of a face fails here with the kernel's type error.
      draft.Add(TopoDS::Face(face), pull, radians, gp_Pln(neutral), Standard_True);
      if (!draft.AddDone()) throw FeatureError("Formschräge für eine Fläche nicht möglich");
    }
    draft.Build();
    if (!draft.IsDone()) throw FeatureError("Formschräge fehlgeschlagen");
    replaceBodyShape(ctx, bodyId, unifySameDomain(draft.Shape()));
  }
}

}  // namespace tvk::model
