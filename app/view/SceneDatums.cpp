// The origin planes and axes with their labels, and the datum planes and axes
// of the document, sized to the model.
#include "app/theme/Theme.h"
#include "app/view/OcctColor.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "model/Origin.h"

#include <AIS_TextLabel.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>

#include <algorithm>

namespace tvk::app {

namespace {

constexpr double kOriginTransparency = 0.86;
constexpr double kOriginAxisWidth = 2.2;
constexpr double kDatumPlaneTransparency = 0.82;
constexpr double kDatumAxisWidth = 2.0;
constexpr double kLabelHeight = 12;
// The label font, installed with the program's packages on every platform.
constexpr const char* kLabelFont = "DejaVu Sans";

// Half side of the origin squares; the axes reach 1.15 times as far.
double originSize(double modelSize) {
  return std::max(30.0, 0.35 * modelSize);
}

double datumSize(double modelSize) {
  return std::max(25.0, 0.3 * modelSize);
}

}  // namespace

void Scene::buildOrigin() {
  if (!originVisible) return;
  const double s = originSize(document().finalState.modelSize());
  const Theme& theme = Theme::instance();

  const std::pair<int, QColor> planes[] = {
      {model::OriginXY, theme.accent}, {model::OriginXZ, theme.accent2}, {model::OriginYZ, theme.accent3}};
  for (const auto& [id, color] : planes) {
    const gp_Ax3 plane = model::originPlane(id);
    const Handle(AIS_Shape) square =
        makeShapeObject(squareFace(plane, s), toOcctColor(color), kOriginTransparency, true);
    square->SetZLayer(viewer->planeLayer);
    addOwned(square, AIS_Shaded, {Pick::OriginPlane, id});

    Handle(AIS_TextLabel) label = new AIS_TextLabel();
    label->SetText(TCollection_ExtendedString(model::originName(id).toUtf8().constData(), true));
    label->SetPosition(plane.Location().Translated(gp_Vec(plane.XDirection()) * (0.98 * s) +
                                                   gp_Vec(plane.YDirection()) * (0.92 * s)));
    // Light text on a dark plate reads on its own plane, whatever its colour;
    // the plane's colour stays on the plate's border.
    label->SetColor(toOcctColor(theme.text));
    label->SetDisplayType(Aspect_TODT_SUBTITLE);
    label->SetColorSubTitle(toOcctColor(theme.bg0));
    label->SetHJustification(Graphic3d_HTA_RIGHT);
    label->SetFont(kLabelFont);
    label->SetHeight(kLabelHeight);
    // With its plane under the bodies: the model in front of the corner is
    // what the user looks at, and a name over it reads as part of it.
    label->SetZLayer(viewer->planeLayer);
    addUnpickable(label, 0);
  }

  const std::pair<int, QColor> axes[] = {{model::OriginAxisX, theme.danger},
                                         {model::OriginAxisY, theme.success},
                                         {model::OriginAxisZ, theme.accent}};
  for (const auto& [id, color] : axes) {
    const gp_Ax1 axis = model::originAxis(id);
    const TopoDS_Shape edge =
        BRepBuilderAPI_MakeEdge(axis.Location(),
                                axis.Location().Translated(gp_Vec(axis.Direction()) * (1.15 * s)))
            .Shape();
    addOwned(makeEdgeObject(edge, toOcctColor(color), kOriginAxisWidth, Aspect_TOL_SOLID), AIS_WireFrame,
             {Pick::OriginAxis, id});
  }
}

void Scene::buildDatums() {
  const model::BuildState& state = document().finalState;
  std::vector<int> planes, axes;
  for (const auto& [id, plane] : state.planes)
    if (!state.sketches.contains(id) && !isHidden(id)) planes.push_back(id);
  for (const auto& [id, axis] : state.axes)
    if (!isHidden(id)) axes.push_back(id);
  if (planes.empty() && axes.empty()) return;

  const double s = datumSize(state.modelSize());
  const Quantity_Color color = toOcctColor(Theme::instance().warning);
  for (const int id : planes) {
    const Handle(AIS_Shape) square =
        makeShapeObject(squareFace(state.planes.at(id), s), color, kDatumPlaneTransparency, true);
    square->SetZLayer(viewer->planeLayer);
    addOwned(square, AIS_Shaded, {Pick::DatumPlane, id});
  }
  for (const int id : axes) {
    const gp_Ax1& axis = state.axes.at(id);
    const gp_Vec reach = gp_Vec(axis.Direction()) * s;
    const TopoDS_Shape edge =
        BRepBuilderAPI_MakeEdge(axis.Location().Translated(-reach), axis.Location().Translated(reach))
            .Shape();
    addOwned(makeEdgeObject(edge, color, kDatumAxisWidth, Aspect_TOL_DOTDASH), AIS_WireFrame,
             {Pick::DatumAxis, id});
  }
}

}  // namespace tvk::app
