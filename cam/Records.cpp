#include "cam/Records.h"

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>

#include "io/KernelGuard.h"

namespace tvk::cam {

QString toolLabel(const Tool& tool) {
  const QString d = QString::number(tool.d, 'g', 4).replace(QLatin1Char('.'), QLatin1Char(','));
  return (tool.type == 1 ? QStringLiteral("Bohrer ⌀%1") : QStringLiteral("Schaftfräser ⌀%1")).arg(d);
}

QString operationName(int kind) {
  switch (kind) {
    case Operation::FaceMill:
      return QStringLiteral("Planfräsen");
    case Operation::Contour:
      return QStringLiteral("Kontur");
    case Operation::Pocket:
      return QStringLiteral("Tasche");
    case Operation::Drill:
      return QStringLiteral("Bohren");
    default:
      return {};
  }
}

StockBox stockBox(const TopoDS_Shape& body, const Setup& setup) {
  Bnd_Box box;
  if (!body.IsNull())
    io::guarded(
        [&] { BRepBndLib::AddOptimal(body, box, /*useTriangulation=*/false, /*useShapeTolerance=*/false); });
  if (box.IsVoid()) return {};
  StockBox s;
  box.Get(s.xmin, s.ymin, s.zmin, s.xmax, s.ymax, s.zmax);
  s.xmin -= setup.margin;
  s.ymin -= setup.margin;
  s.xmax += setup.margin;
  s.ymax += setup.margin;
  s.zmax += setup.margin;
  return s;
}

gp_Pnt zeroPoint(const StockBox& stock, int origin) {
  if (origin == 0) return {stock.xmin, stock.ymin, stock.zmax};
  if (origin == 1) return {(stock.xmin + stock.xmax) / 2, (stock.ymin + stock.ymax) / 2, stock.zmax};
  return {0, 0, 0};
}

}  // namespace tvk::cam
