#include "app/review/ReviewRecords.h"

#include "model/Document.h"
#include "model/MassProperties.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>

#include <QDateTime>
#include <QSettings>

#include <cmath>

namespace tvk::app {

namespace {

bool finite(const gp_Pnt& p) {
  return std::isfinite(p.X()) && std::isfinite(p.Y()) && std::isfinite(p.Z());
}

gp_Pnt boxCentre(const Bnd_Box& box) {
  if (box.IsVoid()) return gp_Pnt(0, 0, 0);
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  return gp_Pnt((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
}

gp_Pnt exactAnchor(const TopoDS_Shape& shape) {
  switch (shape.ShapeType()) {
    case TopAbs_VERTEX:
      return BRep_Tool::Pnt(TopoDS::Vertex(shape));
    case TopAbs_EDGE: {
      const BRepAdaptor_Curve curve(TopoDS::Edge(shape));
      return curve.Value((curve.FirstParameter() + curve.LastParameter()) / 2);
    }
    case TopAbs_FACE: {
      const TopoDS_Face& face = TopoDS::Face(shape);
      double u0, u1, v0, v1;
      BRepTools::UVBounds(face, u0, u1, v0, v1);
      return BRepAdaptor_Surface(face, true).Value((u0 + u1) / 2, (v0 + v1) / 2);
    }
    default:
      return model::massProperties(shape, false).centre;
  }
}

}  // namespace

QString currentUserName() {
  QString name = QSettings().value(QStringLiteral("titleBlock/Gezeichnet")).toString();
  if (name.isEmpty()) name = qEnvironmentVariable("USER");
  if (name.isEmpty()) name = QStringLiteral("Unbekannt");
  return name;
}

gp_Pnt anchorOfSelection(const Pick& pick) {
  if (pick.shape.IsNull()) return gp_Pnt(0, 0, 0);
  try {
    const gp_Pnt anchor = exactAnchor(pick.shape);
    if (finite(anchor)) return anchor;
  } catch (const Standard_Failure&) {
    // An edge without a curve, a face without bounds or a shape without
    // volume has no such point; the middle of its box is the next best place.
  }
  Bnd_Box box;
  BRepBndLib::Add(pick.shape, box, false);
  return boxCentre(box);
}

gp_Pnt anchorOfModel(const model::Document& document) {
  Bnd_Box box;
  for (const auto& [id, body] : document.finalState.bodies)
    if (!body.shape.IsNull()) BRepBndLib::Add(body.shape, box, true);
  return boxCentre(box);
}

QString reviewTimeStamp() {
  return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

}  // namespace tvk::app
