#include "app/view/FieldOverlay.h"

#include <Graphic3d_MaterialAspect.hxx>
#include <Poly_Triangulation.hxx>
#include <Quantity_Color.hxx>
#include <TColStd_HArray1OfInteger.hxx>

namespace tvk::app {

Graphic3d_MaterialAspect fieldOverlayMaterial() {
  Graphic3d_MaterialAspect material(Graphic3d_NameOfMaterial_UserDefined);
  material.SetAmbientColor(Quantity_Color(0.45, 0.45, 0.45, Quantity_TOC_RGB));
  material.SetDiffuseColor(Quantity_Color(1.0, 1.0, 1.0, Quantity_TOC_RGB));
  material.SetSpecularColor(Quantity_Color(0.08, 0.08, 0.08, Quantity_TOC_RGB));
  material.SetEmissiveColor(Quantity_Color(0.0, 0.0, 0.0, Quantity_TOC_RGB));
  return material;
}

Handle(AIS_Triangulation) makeFieldOverlay(const std::vector<gp_Pnt>& nodes,
                                           const std::vector<std::array<std::int32_t, 3>>& triangles,
                                           const std::function<QColor(std::uint64_t)>& colourOf) {
  // The kernel's arrays cannot be made empty by size, only by default.
  Handle(Poly_Triangulation) mesh = new Poly_Triangulation();
  Handle(TColStd_HArray1OfInteger) colours = new TColStd_HArray1OfInteger();
  const int nodeCount = static_cast<int>(nodes.size());
  const int triangleCount = static_cast<int>(triangles.size());
  if (nodeCount > 0) {
    mesh->ResizeNodes(nodeCount, false);
    colours = new TColStd_HArray1OfInteger(1, nodeCount);
  }
  if (triangleCount > 0) mesh->ResizeTriangles(triangleCount, false);
  for (int i = 0; i < nodeCount; ++i) {
    mesh->SetNode(i + 1, nodes[i]);
    const QColor c = colourOf(static_cast<std::uint64_t>(i));
    // AIS_Triangulation reads red from the lowest byte, alpha from the top.
    const quint32 word = 0xFF000000u | quint32(c.blue()) << 16 | quint32(c.green()) << 8 | quint32(c.red());
    colours->SetValue(i + 1, static_cast<Standard_Integer>(word));
  }
  for (int k = 0; k < triangleCount; ++k)
    mesh->SetTriangle(k + 1, Poly_Triangle(triangles[k][0] + 1, triangles[k][1] + 1, triangles[k][2] + 1));

  Handle(AIS_Triangulation) overlay = new AIS_Triangulation(mesh);
  overlay->SetColors(colours);
  overlay->SetMaterial(fieldOverlayMaterial());
  return overlay;
}

}  // namespace tvk::app
