#include "app/analysis/MeasurePanel.h"

#include "app/theme/Theme.h"
#include "io/KernelGuard.h"
#include "sketch/Angles.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GProp_GProps.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>
#include <gp_Dir.hxx>

#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include <exception>

namespace tvk::app {

namespace {

constexpr int kPanelWidth = 300;

QString n(double value, int decimals) {
  return QLocale(QLocale::German).toString(value, 'f', decimals);
}

void faceLines(const TopoDS_Face& face, QStringList& lines) {
  GProp_GProps props;
  BRepGProp::SurfaceProperties(face, props, false, false);
  lines << QStringLiteral("Fläche: <b>%1 mm²</b>").arg(n(props.Mass(), 2));
  const BRepAdaptor_Surface surface(face, true);
  if (surface.GetType() == GeomAbs_Cylinder)
    lines << QStringLiteral("Zylinder ⌀ <b>%1 mm</b>").arg(n(2 * surface.Cylinder().Radius(), 3));
  else if (surface.GetType() == GeomAbs_Sphere)
    lines << QStringLiteral("Kugel ⌀ <b>%1 mm</b>").arg(n(2 * surface.Sphere().Radius(), 3));
}

void edgeLines(const TopoDS_Edge& edge, QStringList& lines) {
  const BRepAdaptor_Curve curve(edge);
  lines << QStringLiteral("Länge: <b>%1 mm</b>").arg(n(GCPnts_AbscissaPoint::Length(curve), 3));
  if (curve.GetType() == GeomAbs_Circle) {
    const double r = curve.Circle().Radius();
    lines << QStringLiteral("Kreis ⌀ <b>%1 mm</b> (R %2)").arg(n(2 * r, 3), n(r, 3));
  }
}

void singleLines(const TopoDS_Shape& shape, QStringList& lines) {
  switch (shape.ShapeType()) {
    case TopAbs_FACE:
      faceLines(TopoDS::Face(shape), lines);
      break;
    case TopAbs_EDGE:
      edgeLines(TopoDS::Edge(shape), lines);
      break;
    case TopAbs_VERTEX: {
      const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(shape));
      lines << QStringLiteral("Punkt: X %1  Y %2  Z %3").arg(n(p.X(), 2), n(p.Y(), 2), n(p.Z(), 2));
      break;
    }
    default:
      break;
  }
}

void pairLines(const TopoDS_Shape& a, const TopoDS_Shape& b, QStringList& lines) {
  BRepExtrema_DistShapeShape distance(a, b);
  if (distance.IsDone() && distance.NbSolution() > 0) {
    const gp_Pnt p1 = distance.PointOnShape1(1);
    const gp_Pnt p2 = distance.PointOnShape2(1);
    lines << QStringLiteral("Abstand: <b>%1 mm</b>").arg(n(distance.Value(), 3))
          << QStringLiteral("ΔX %1  ΔY %2  ΔZ %3")
                 .arg(n(p2.X() - p1.X(), 2), n(p2.Y() - p1.Y(), 2), n(p2.Z() - p1.Z(), 2));
  }
  gp_Dir da, db;
  if (directionOf(a, da) && directionOf(b, db))
    lines << QStringLiteral("Winkel: <b>%1°</b>").arg(n(toDegrees(da.Angle(db)), 2));
}

}  // namespace

bool directionOf(const TopoDS_Shape& shape, gp_Dir& direction) {
  if (shape.IsNull()) return false;
  if (shape.ShapeType() == TopAbs_FACE) {
    const BRepAdaptor_Surface surface(TopoDS::Face(shape), true);
    if (surface.GetType() != GeomAbs_Plane) return false;
    direction = surface.Plane().Axis().Direction();
    if (shape.Orientation() == TopAbs_REVERSED) direction.Reverse();
    return true;
  }
  if (shape.ShapeType() == TopAbs_EDGE) {
    const BRepAdaptor_Curve curve(TopoDS::Edge(shape));
    if (curve.GetType() != GeomAbs_Line) return false;
    direction = curve.Line().Direction();
    return true;
  }
  return false;
}

QStringList measureLines(const std::vector<Pick>& picks) {
  QStringList lines;
  if (picks.size() == 1 && !picks[0].shape.IsNull())
    singleLines(picks[0].shape, lines);
  else if (picks.size() >= 2 && !picks[0].shape.IsNull() && !picks[1].shape.IsNull())
    pairLines(picks[0].shape, picks[1].shape, lines);
  return lines;
}

MeasurePanel::MeasurePanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("Hud"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 10, 14, 12);
  auto* heading = new QLabel(QStringLiteral("MESSEN"));
  heading->setObjectName(QStringLiteral("GroupLabel"));
  layout->addWidget(heading);
  resultLabel = new QLabel(QStringLiteral("Ein oder zwei Elemente wählen\n(Strg/Umschalt für das zweite)"));
  resultLabel->setTextFormat(Qt::RichText);
  resultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  resultLabel->setFont(Theme::instance().monoFont(12));
  layout->addWidget(resultLabel);
  setFixedWidth(kPanelWidth);
}

void MeasurePanel::updateSelection(const std::vector<Pick>& picks) {
  QStringList lines;
  try {
    lines = io::guarded([&picks] { return measureLines(picks); });
  } catch (const Standard_Failure&) {
    lines = {QStringLiteral("Messung nicht möglich")};
  } catch (const std::exception&) {
    lines = {QStringLiteral("Messung nicht möglich")};
  }
  if (lines.isEmpty()) lines << QStringLiteral("Ein oder zwei Elemente wählen");
  resultLabel->setText(lines.join(QStringLiteral("<br>")));
  adjustSize();
}

}  // namespace tvk::app
