// Parts for the milling panel's tests: plates with holes as imported bodies,
// faces put into the 3D selection as a click would, and the panel opened
// through the window's command.
#pragma once

#include "app/manufacturing/CamPanelWidget.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "io/ShapeBlob.h"
#include "model/Document.h"
#include "tests/window/WindowToolsFixtures.h"

#include <AIS_InteractiveContext.hxx>
#include <AIS_Shape.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <SelectMgr_Selection.hxx>
#include <StdSelect_BRepOwner.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <QAction>
#include <QJsonArray>

#include <cmath>
#include <functional>
#include <vector>

namespace tvk::test {

struct CamHole {
  double x, y, d;
};

// A plate from (0, 0, 0) to (length, width, height) with vertical through holes.
inline TopoDS_Shape drilledPlate(double length, double width, double height,
                                 const std::vector<CamHole>& holes) {
  TopoDS_Shape plate = BRepPrimAPI_MakeBox(length, width, height).Shape();
  for (const CamHole& h : holes)
    plate = BRepAlgoAPI_Cut(
                plate,
                BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(h.x, h.y, -1), gp::DZ()), h.d / 2, height + 2).Shape())
                .Shape();
  return plate;
}

// The shape as an imported body of the window's document; its body id.
inline int addImportedBody(app::MainWindow& window, const TopoDS_Shape& shape, const QString& name) {
  app::DocumentController* controller = window.context().document();
  const int feature =
      controller->document()
          .addFeature(
              QStringLiteral("import"),
              QJsonObject{{"file", name}, {"brep", io::shapeToBlob(shape)}, {"names", QJsonArray{name}}}, -1)
          ->id;
  controller->commit(QStringLiteral("Import"));
  for (const auto& [id, body] : controller->document().finalState.bodies)
    if (body.owner == feature) return id;
  return 0;
}

inline const TopoDS_Shape& bodyShape(const app::MainWindow& window, int bodyId) {
  return window.context().document()->document().finalState.bodies.at(bodyId).shape;
}

// The faces of the body that pass the test, in the body's face order.
inline std::vector<TopoDS_Face> facesWhere(const TopoDS_Shape& body,
                                           const std::function<bool(const BRepAdaptor_Surface&)>& wanted) {
  std::vector<TopoDS_Face> faces;
  for (TopExp_Explorer ex(body, TopAbs_FACE); ex.More(); ex.Next()) {
    const TopoDS_Face face = TopoDS::Face(ex.Current());
    if (wanted(BRepAdaptor_Surface(face, true))) faces.push_back(face);
  }
  return faces;
}

// The cylinder faces of that diameter.
inline std::vector<TopoDS_Face> holeFaces(const TopoDS_Shape& body, double d) {
  return facesWhere(body, [d](const BRepAdaptor_Surface& s) {
    return s.GetType() == GeomAbs_Cylinder && std::abs(2 * s.Cylinder().Radius() - d) < 1e-6;
  });
}

// The 3D selection becomes these faces of the body, in this order, as the
// view's picks would make it; `add` keeps what was selected before.
inline void selectFaces(app::MainWindow& window, int bodyId, const std::vector<TopoDS_Face>& faces,
                        bool add = false) {
  const Handle(AIS_InteractiveContext)& context = window.context().viewer()->context;
  if (!add) context->ClearSelected(false);
  window.context().scene()->flush();
  const Handle(AIS_InteractiveObject) object = window.context().scene()->bodyObject(bodyId);
  ASSERT_FALSE(object.IsNull());
  const Handle(SelectMgr_Selection) selection = object->Selection(AIS_Shape::SelectionMode(TopAbs_FACE));
  ASSERT_FALSE(selection.IsNull());
  for (const TopoDS_Face& face : faces) {
    bool found = false;
    for (const Handle(SelectMgr_SensitiveEntity) & entity : selection->Entities()) {
      const Handle(StdSelect_BRepOwner) owner =
          Handle(StdSelect_BRepOwner)::DownCast(entity->BaseSensitive()->OwnerId());
      if (owner.IsNull() || !owner->Shape().IsSame(face) || context->IsSelected(owner)) continue;
      context->AddOrRemoveSelected(owner, false);
      found = true;
      break;
    }
    ASSERT_TRUE(found);
  }
}

// The milling panel through the window's command "cam".
inline app::CamPanelWidget* camPanel(app::MainWindow& window) {
  window.context().commands().action(QStringLiteral("cam"))->trigger();
  return qobject_cast<app::CamPanelWidget*>(window.context().camPanel());
}

}  // namespace tvk::test
