// How shapes look in the scene: the two presentation helpers, the planar
// squares of planes, and the bodies with their material and edge lines.
#include "app/theme/Theme.h"
#include "app/view/OcctColor.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "io/BoundedMesh.h"
#include "model/Document.h"
#include "model/MaterialLibrary.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <Prs3d_LineAspect.hxx>
#include <Prs3d_PointAspect.hxx>
#include <StdPrs_ToolTriangulatedShape.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Pln.hxx>

#include <algorithm>

namespace tvk::app {

namespace {

constexpr double kOutlineWidth = 1.2;
constexpr double kPointScale = 2.0;
// Finer than the kernel's defaults: curved faces stay round when zoomed.
constexpr double kBodyDeviation = 0.0006;
constexpr double kBodyDeviationAngle = 0.10471975511965977;  // 6°
// Each step to a coarser display mesh widens the deviation this much; after
// the last one the view shows what it has.
constexpr double kCoarserStep = 4.0;
constexpr int kMostCoarserSteps = 8;
constexpr double kCoarsestAngle = 0.8;
// A B-spline face of more knot spans than this is meshed along its knot
// lines at fine deviations, each point costing far more than on other faces
// (a terrain of 98 880 spans took 83 s for 250 000 triangles): its display
// is coarsened until its curvature asks for at most so many triangles.
constexpr double kMostDisplaySplineSpans = 20000;
constexpr qint64 kMostDisplaySplineTriangles = 20000;
// The display factor of a material the library does not know.
constexpr double kUnknownMaterialFactor = 0.3;

bool splineFaceTooCostly(const TopoDS_Shape& shape, double deflection, double angle) {
  for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
    const TopoDS_Face& face = TopoDS::Face(it.Current());
    const BRepAdaptor_Surface surface(face, Standard_False);
    if (surface.GetType() != GeomAbs_BSplineSurface) continue;
    const double spans = double(surface.NbUKnots() - 1) * double(surface.NbVKnots() - 1);
    if (spans > kMostDisplaySplineSpans &&
        io::estimatedCurvedFaceTriangles(face, deflection, angle) > kMostDisplaySplineTriangles)
      return true;
  }
  return false;
}

Handle(Prs3d_LineAspect) solidLine(const QColor& color, double width) {
  return new Prs3d_LineAspect(toOcctColor(color), Aspect_TOL_SOLID, width);
}

// Colours from files may lie outside [0, 1], which the kernel refuses.
double channel(double value) {
  return std::clamp(value, 0.0, 1.0);
}

}  // namespace

Handle(AIS_Shape) Scene::makeShapeObject(const TopoDS_Shape& shape, const Quantity_Color& color,
                                         double transparency, bool outline) {
  Handle(AIS_Shape) object = new AIS_Shape(shape);
  object->SetDisplayMode(AIS_Shaded);
  Graphic3d_MaterialAspect material(Graphic3d_NameOfMaterial_UserDefined);
  material.SetMaterialType(Graphic3d_MATERIAL_ASPECT);
  object->SetMaterial(material);
  object->SetColor(color);
  object->SetTransparency(transparency);
  object->Attributes()->SetFaceBoundaryDraw(outline);
  object->Attributes()->SetFaceBoundaryAspect(new Prs3d_LineAspect(color, Aspect_TOL_SOLID, kOutlineWidth));
  return object;
}

Handle(AIS_Shape) Scene::makeEdgeObject(const TopoDS_Shape& shape, const Quantity_Color& color, double width,
                                        Aspect_TypeOfLine lineType) {
  Handle(AIS_Shape) object = new AIS_Shape(shape);
  object->SetDisplayMode(AIS_WireFrame);
  object->SetColor(color);
  object->SetWidth(width);
  const Handle(Prs3d_Drawer)& drawer = object->Attributes();
  drawer->SetWireAspect(new Prs3d_LineAspect(color, lineType, width));
  drawer->SetLineAspect(new Prs3d_LineAspect(color, lineType, width));
  drawer->SetFreeBoundaryAspect(new Prs3d_LineAspect(color, lineType, width));
  drawer->SetUnFreeBoundaryAspect(new Prs3d_LineAspect(color, lineType, width));
  drawer->SetPointAspect(new Prs3d_PointAspect(Aspect_TOM_BALL, color, kPointScale));
  return object;
}

TopoDS_Face Scene::squareFace(const gp_Ax3& plane, double s) {
  return BRepBuilderAPI_MakeFace(gp_Pln(plane), -s, s, -s, s).Face();
}

Graphic3d_MaterialAspect Scene::makeBodyMaterial(double r, double g, double b, double f) {
  r = channel(r);
  g = channel(g);
  b = channel(b);
  f = channel(f);
  Graphic3d_MaterialAspect material(Graphic3d_NameOfMaterial_UserDefined);
  material.SetMaterialType(Graphic3d_MATERIAL_PHYSIC);
  material.SetAmbientColor(Quantity_Color(0.55 * r, 0.55 * g, 0.6 * b, Quantity_TOC_sRGB));
  const Quantity_Color diffuse(0.78 * r, 0.78 * g, 0.8 * b, Quantity_TOC_sRGB);
  material.SetDiffuseColor(diffuse);
  // The path tracer shades by this alone; without it the bodies were black.
  material.SetBSDF(Graphic3d_BSDF::CreateDiffuse(diffuse.Rgb()));
  const double s = 0.18 + 0.32 * f;
  material.SetSpecularColor(Quantity_Color(s, s, 1.05 * s, Quantity_TOC_RGB));
  material.SetEmissiveColor(Quantity_Color(Quantity_NOC_BLACK));
  material.SetShininess(static_cast<float>(0.35 + 0.35 * f));
  return material;
}

bool Scene::edgesShown() const {
  // The ray-traced modes draw no edge lines.
  return displayMode == 0 && viewer->renderMode == 0;
}

void Scene::styleBody(const Handle(AIS_Shape) & object, int bodyId) const {
  const model::Appearance look = document().appearance(bodyId);
  const model::Material* material = model::findMaterial(look.material);
  object->SetMaterial(
      makeBodyMaterial(look.r, look.g, look.b, material ? material->gloss : kUnknownMaterialFactor));
  object->Attributes()->SetFaceBoundaryDraw(edgesShown());
}

int Scene::bodyDisplayMode() const {
  return displayMode == 2 ? AIS_WireFrame : AIS_Shaded;
}

void Scene::meshForDisplay(const model::Body& body, const Handle(Prs3d_Drawer) & drawer) {
  double coefficient = kBodyDeviation;
  double angle = kBodyDeviationAngle;
  drawer->SetDeviationCoefficient(coefficient);
  drawer->SetDeviationAngle(angle);
  // The view's deviation is relative to the body's size; the estimate and
  // the mesher take it absolute, as the presentation will.
  double deflection = StdPrs_ToolTriangulatedShape::GetDeflection(body.shape, drawer);
  int steps = 0;
  qint64 estimate = io::estimatedTriangles(body.shape, deflection, angle);
  while (steps < kMostCoarserSteps &&
         (estimate > io::meshTriangleLimit() || splineFaceTooCostly(body.shape, deflection, angle))) {
    coefficient *= kCoarserStep;
    deflection *= kCoarserStep;
    angle = std::min(angle * 2, kCoarsestAngle);
    estimate = io::estimatedTriangles(body.shape, deflection, angle);
    ++steps;
  }
  drawer->SetDeviationCoefficient(coefficient);
  drawer->SetDeviationAngle(angle);
  const QString failure = estimate <= io::meshTriangleLimit()
                              ? io::meshWithinBudget(body.shape, deflection, angle)
                              : io::meshTooFineMessage(estimate);
  // What the budget allowed is shown; the presentation must not mesh on
  // without it.
  drawer->SetAutoTriangulation(Standard_False);
  if (failure.startsWith(QStringLiteral("Netz zu fein"))) {
    Q_EMIT displayCoarsened(QStringLiteral("„%1“ kann nicht dargestellt werden: %2").arg(body.name, failure));
  } else if (steps > 0) {
    Q_EMIT displayCoarsened(
        QStringLiteral("Netz zu fein für „%1“ – der Körper wird gröber dargestellt").arg(body.name));
  }
}

Scene::BodyRecord Scene::addBody(int id, const model::Body& body, const std::vector<int>& modes) {
  Handle(AIS_Shape) object = new BodyShape(body.shape, id);
  const Handle(Prs3d_Drawer)& drawer = object->Attributes();
  meshForDisplay(body, drawer);
  drawer->SetFaceBoundaryDraw(edgesShown());
  const Theme& theme = Theme::instance();
  drawer->SetFaceBoundaryAspect(solidLine(Theme::mix(theme.bg0, theme.bg2, 0.3), 1.25));
  drawer->SetWireAspect(solidLine(theme.accent, 1.2));
  drawer->SetFreeBoundaryAspect(solidLine(theme.accent, 1.2));
  drawer->SetUnFreeBoundaryAspect(solidLine(Theme::mix(theme.textDim, theme.accent, 0.3), 1.0));
  styleBody(object, id);
  object->SetDisplayMode(bodyDisplayMode());
  displayBody(object, modes);
  // Computed for the body where it lies: no shift, and the exploded view
  // moves it again.
  BodyRecord record;
  record.id = id;
  record.object = object;
  record.shape = body.shape;
  record.shown = true;
  return record;
}

}  // namespace tvk::app
