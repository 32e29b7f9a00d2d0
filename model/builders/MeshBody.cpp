// Imported mesh bodies (STL, OBJ) rebuilt in place as solids of planar faces.
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/Feature.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/LongWork.h"
#include "model/builders/Bodies.h"
#include "model/builders/MeshToSolid.h"

namespace tvk::model {

void execMeshBody(ExecContext& ctx) {
  const std::vector<int> ids = bodyIdList(ctx, QStringLiteral("body"));
  if (ids.empty()) throw FeatureError("Netzkörper (STL/OBJ) wählen");
  const bool merge = ctx.flag(QStringLiteral("merge"));
  // Set once all bodies are done: a failing later body must not leave the
  // warning of one whose conversion recompute then undoes.
  QString warning;
  for (const int id : ids) {
    QString message;
    int triangles = 0;
    const TopoDS_Shape result =
        remeshToSolid(ctx.state->bodies.at(id).shape, merge, &message, &triangles, [](int percent) {
          return longWorkGoesOn(QStringLiteral("Netz wird in einen Volumenkörper umgewandelt …"), percent);
        });
    if (result.IsNull()) throw FeatureError(message.toStdString());
    replaceBodyShape(ctx, id, result);
    if (message.isEmpty()) {
      TopTools_IndexedMapOfShape faces;
      TopExp::MapShapes(result, TopAbs_FACE, faces);
      message = QStringLiteral("%1 Dreiecke → %2 Flächen").arg(triangles).arg(faces.Extent());
    }
    warning = message;  // the last body's text remains
  }
  ctx.feature->warning = warning;
}

}  // namespace tvk::model
