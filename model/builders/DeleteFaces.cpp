// Deleting faces: picked faces such as hole walls or fillets removed, the
// neighbouring faces grown to close the gap; each body with its own faces.
#include <BOPAlgo_Alerts.hxx>
#include <BRepAlgoAPI_Defeaturing.hxx>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/ShapeOps.h"
#include "model/builders/Bodies.h"
#include "model/builders/PickedShapes.h"

namespace tvk::model {

void execDeleteFaces(ExecContext& ctx) {
  const std::map<int, std::vector<TopoDS_Shape>> faces = shapesByBody(ctx, QStringLiteral("faces"));
  if (faces.empty()) throw FeatureError("Zu löschende Flächen auswählen (z. B. Bohrungswand, Verrundung)");

  for (const auto& [bodyId, bodyFaces] : faces) {
    BRepAlgoAPI_Defeaturing defeaturing;
    defeaturing.SetShape(ctx.state->bodies.at(bodyId).shape);
    for (const TopoDS_Shape& face : bodyFaces) defeaturing.AddFaceToRemove(face);
    defeaturing.SetRunParallel(Standard_True);
    defeaturing.SetToFillHistory(Standard_False);
    defeaturing.Build();
    // Faces the kernel could not take away come back only as a warning, with the
    // body unchanged; that is no success either.
    if (!defeaturing.IsDone() || defeaturing.HasErrors() ||
        defeaturing.HasWarning(STANDARD_TYPE(BOPAlgo_AlertUnableToRemoveTheFeature)))
      throw FeatureError(
          "Flächen können nicht gelöscht werden – die Nachbarflächen lassen sich nicht schließen");
    replaceBodyShape(ctx, bodyId, unifySameDomain(defeaturing.Shape()));
  }
}

}  // namespace tvk::model
