#include "app/manufacturing/FlatPatternDxf.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pln.hxx>
#include <gp_Vec.hxx>

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <optional>
#include <vector>

#include "app/shell/DocumentController.h"
#include "drawing/Sheet.h"
#include "io/AtomicFile.h"
#include "io/DxfWriter.h"
#include "io/KernelGuard.h"
#include "model/Document.h"

namespace tvk::app {

namespace {

const QString kNoFlatPattern = QStringLiteral("Keine Abwicklung vorhanden – zuerst „Abwicklung“ ausführen");

bool isFlatPattern(const model::Body& body) {
  return body.info.value(QStringLiteral("kind")).toString() == QLatin1String("flat");
}

// The pattern's frame: origin, normal and the x direction made perpendicular
// to it; none when the record cannot give one.
struct PatternFrame {
  gp_Pnt origin;
  gp_Vec n, x, y;
};

std::optional<PatternFrame> patternFrame(const QJsonArray& plane) {
  if (plane.size() != 9) return std::nullopt;
  double v[9];
  for (int i = 0; i < 9; ++i) v[i] = plane[i].toDouble();
  gp_Vec n(v[3], v[4], v[5]);
  gp_Vec x(v[6], v[7], v[8]);
  if (n.Magnitude() <= 1e-12 || x.Magnitude() <= 1e-12) return std::nullopt;
  n.Normalize();
  x -= n * x.Dot(n);
  if (x.Magnitude() <= 1e-9 * gp_Vec(v[6], v[7], v[8]).Magnitude()) return std::nullopt;  // parallel
  x.Normalize();
  return PatternFrame{gp_Pnt(v[0], v[1], v[2]), n, x, n.Crossed(x)};
}

// The contour and bend lines of one pattern, its u moved by e.
void writePattern(QByteArray& dxf, const model::Body& body, const PatternFrame& f, double shift, double e) {
  const gp_Pnt base = f.origin.Translated(f.x * shift);
  TopoDS_Face contour;
  for (TopExp_Explorer it(body.shape, TopAbs_FACE); it.More() && contour.IsNull(); it.Next()) {
    const BRepAdaptor_Surface surface(TopoDS::Face(it.Current()));
    if (surface.GetType() != GeomAbs_Plane) continue;
    const gp_Pln plane = surface.Plane();
    const gp_Vec normal(plane.Axis().Direction());
    if (std::abs(normal.Dot(f.n)) < 0.9999999) continue;
    if (std::abs(normal.Dot(gp_Vec(plane.Location(), base))) > 1e-6) continue;
    contour = TopoDS::Face(it.Current());
  }
  const auto project = [&](const gp_Pnt& p) {
    const gp_Vec d(f.origin, p);
    return drawing::P2{d.Dot(f.x) - shift + e, d.Dot(f.y)};
  };
  if (!contour.IsNull())
    for (TopExp_Explorer it(contour, TopAbs_EDGE); it.More(); it.Next()) {
      const BRepAdaptor_Curve curve(TopoDS::Edge(it.Current()));
      const double first = curve.FirstParameter(), last = curve.LastParameter();
      if (curve.GetType() == GeomAbs_Line) {
        const drawing::P2 a = project(curve.Value(first)), b = project(curve.Value(last));
        drawing::dxfLine(dxf, a.x, a.y, b.x, b.y, "SICHTBAR");
      } else if (curve.GetType() == GeomAbs_Circle && std::abs(last - first - 2 * M_PI) < 1e-9) {
        const drawing::P2 c = project(curve.Circle().Location());
        drawing::dxfCircle(dxf, c.x, c.y, curve.Circle().Radius(), "SICHTBAR");
      } else {
        const GCPnts_TangentialDeflection sampling(curve, 0.05, 0.02, 2, 1e-9, 1e-7);
        std::vector<drawing::P2> points;
        for (int i = 1; i <= sampling.NbPoints(); ++i) points.push_back(project(sampling.Value(i)));
        drawing::dxfPolyline(dxf, points, "SICHTBAR");
      }
    }
  for (const QJsonValue& value : body.info.value(QStringLiteral("bendLines")).toArray()) {
    const QJsonArray line = value.toArray();
    drawing::dxfLine(dxf, line.at(0).toDouble() + e, line.at(1).toDouble(), line.at(2).toDouble() + e,
                     line.at(3).toDouble(), "MITTELLINIEN");
  }
}

double boxDiagonal(const TopoDS_Shape& shape) {
  Bnd_Box box;
  BRepBndLib::Add(shape, box, true);
  if (box.IsVoid()) return 0;
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);  // enlarged by the box's gap
  return std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0) + (z1 - z0) * (z1 - z0));
}

}  // namespace

QString missingFlatPattern(const DocumentController& controller) {
  for (const auto& [id, body] : controller.document().finalState.bodies)
    if (isFlatPattern(body)) return {};
  return kNoFlatPattern;
}

QString exportFlatPatternDxf(const DocumentController& controller, const QString& path) {
  QByteArray dxf;
  drawing::dxfHeader(dxf);
  double e = 0;
  int n = 0;
  for (const auto& [id, body] : controller.document().finalState.bodies) {
    if (!isFlatPattern(body)) continue;
    const std::optional<PatternFrame> frame =
        patternFrame(body.info.value(QStringLiteral("plane")).toArray());
    if (!frame) continue;
    const double shift = body.info.value(QStringLiteral("shift")).toDouble(0);
    // A body the kernel cannot walk is left out whole, like a bad plane.
    QByteArray pattern;
    double diagonal = 0;
    try {
      io::guarded([&] {
        writePattern(pattern, body, *frame, shift, e);
        diagonal = boxDiagonal(body.shape);
      });
    } catch (const Standard_Failure&) {
      continue;
    }
    dxf += pattern;
    e += diagonal + 20;
    ++n;
  }
  drawing::dxfFooter(dxf);
  if (n == 0) return kNoFlatPattern;
  if (!io::writeFileAtomic(path, dxf)) return QStringLiteral("Datei konnte nicht geschrieben werden");
  return {};
}

}  // namespace tvk::app
