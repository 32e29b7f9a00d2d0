// A scene on a shown 3D view over a document of the test's own, with the
// look-ups the scene tests share: presentations by owner, their shapes and
// line aspects, and picking as a user does it, by moving the mouse onto a
// point of the model and clicking.
#pragma once

#include "app/view/DocumentSource.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "tests/view/ViewerFixtures.h"

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <Prs3d_LineAspect.hxx>
#include <TColStd_ListOfInteger.hxx>

#include <QMouseEvent>

#include <algorithm>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace tvk::test {

inline app::DocumentSource sourceOf(model::Document& document) {
  return {[&document]() -> model::Document& { return document; }, [] { return QString(); },
          [] { return 0.0; }};
}

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override { showViewer(viewer); }

  model::Feature* add(const QString& type, const QJsonObject& params = {}) {
    return document.addFeature(type, params, -1);
  }
  // Recompute, then the scene follows as the main window makes it.
  void build() {
    document.recompute();
    scene.rebuild();
  }
  int firstBodyId() const {
    return document.finalState.bodies.empty() ? 0 : document.finalState.bodies.begin()->first;
  }

  // The presentations of extras whose owner has the kind (and the id, when given).
  std::vector<Handle(AIS_Shape)> owned(int kind, std::optional<int> id = std::nullopt) const {
    std::vector<Handle(AIS_Shape)> found;
    for (const Handle(AIS_InteractiveObject) & object : scene.extras) {
      const auto owner = scene.ownerOf(object);
      if (owner && owner->kind == kind && (!id || owner->id == *id))
        found.push_back(Handle(AIS_Shape)::DownCast(object));
    }
    return found;
  }
  // Those of extras without an owner entry, of the given kernel type.
  template <class T>
  std::vector<Handle(T)> unowned() const {
    std::vector<Handle(T)> found;
    for (const Handle(AIS_InteractiveObject) & object : scene.extras)
      if (!scene.ownerOf(object).has_value() && !Handle(T)::DownCast(object).IsNull())
        found.push_back(Handle(T)::DownCast(object));
    return found;
  }
  app::Scene::Owner ownerOf(const Handle(AIS_InteractiveObject) & object) const {
    return scene.ownerOf(object).value_or(app::Scene::Owner());
  }
  std::vector<int> ownerIds(const std::vector<Handle(AIS_Shape)>& objects) const {
    std::vector<int> ids;
    for (const Handle(AIS_Shape) & object : objects) ids.push_back(ownerOf(object).id);
    return ids;
  }
  // Sorted.
  std::vector<int> activeModes(const Handle(AIS_InteractiveObject) & object) const {
    TColStd_ListOfInteger modes;
    viewer.context->ActivatedModes(object, modes);
    std::vector<int> sorted(modes.begin(), modes.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }

  // Moves onto the point as the mouse does; what lies under it.
  app::Pick hover(const gp_Pnt& point) {
    const QPoint at = viewer.projectToWidget(point);
    viewer.context->MoveTo(at.x(), at.y(), viewer.view, false);
    return scene.detected();
  }
  // Moves onto the point and clicks it with the left button.
  void click(const gp_Pnt& point) { clickPoint(viewer, point); }

  app::Viewer viewer;
  model::Document document;
  app::Scene scene{&viewer, sourceOf(document)};
};

inline Bnd_Box boxOf(const TopoDS_Shape& shape) {
  Bnd_Box box;
  BRepBndLib::AddOptimal(shape, box, false, false);
  return box;
}

// Half the largest extent of a shape's box.
inline double halfSize(const TopoDS_Shape& shape) {
  const Bnd_Box box = boxOf(shape);
  const gp_XYZ size = box.CornerMax().XYZ() - box.CornerMin().XYZ();
  return std::max({size.X(), size.Y(), size.Z()}) / 2;
}

inline Handle(Prs3d_LineAspect) wireAspect(const Handle(AIS_InteractiveObject) & object) {
  return object->Attributes()->WireAspect();
}

inline bool sameColor(const Quantity_Color& a, const Quantity_Color& b) {
  return a.Distance(b) < 1e-5;
}

}  // namespace tvk::test
