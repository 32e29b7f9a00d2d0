/*
 * Rebuilds the example bracket from changed parameter expressions, then tests the resulting body
 * by geometry instead of comparing it with stored shapes. A caller passes the same depth and
 * thickness to both functions, because the limits and the probe point are computed from them.
 * Findings are collected as German text, so one call can report several faults at once.
 */
#include "tests/app/BracketChecks.h"

#include <BRepCheck_Analyzer.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <gp_Pnt.hxx>

#include <QStringList>

#include <algorithm>
#include <cmath>

#include "app/automation/ExampleModels.h"
#include "model/Document.h"
#include "model/analysis/SurfaceFields.h"
#include "tests/support/TestSupport.h"

namespace tvk::test {

std::unique_ptr<model::Document> bracketExample(double depth, double thickness) {
  auto doc = std::make_unique<model::Document>();
  app::fillExample(*doc, QStringLiteral("bracket"), [&doc] { doc->recompute(); });
  for (model::Parameter& p : doc->parameters) {
    if (p.name == QLatin1String("Tiefe")) p.expr = QStringLiteral("%1 mm").arg(depth);
    if (p.name == QLatin1String("Dicke")) p.expr = QStringLiteral("%1 mm").arg(thickness);
  }
  // The new expressions change the body only through this second recompute.
  doc->recompute();
  return doc;
}

QString bracketFindings(const model::Document& bracket, double depth, double thickness) {
  // Returns at once, since the checks below need exactly one body to look at.
  if (bracket.finalState.bodies.size() != 1)
    return QStringLiteral("%1 Körper").arg(bracket.finalState.bodies.size());
  const TopoDS_Shape& shape = bracket.finalState.bodies.begin()->second.shape;
  QStringList found;
  if (!BRepCheck_Analyzer(shape).IsValid()) found << QStringLiteral("ungültig");
  const ShapeMeasure m = measure(shape);
  if (m.solids != 1) found << QStringLiteral("%1 Volumenkörper").arg(m.solids);
  // For a depth of 70 the body may span y = −35 to 35, with 1e-6 allowed for rounding.
  if (m.ymin < -35 - 1e-6 || m.ymax > depth - 35 + 1e-6)
    found
        << QStringLiteral("y %1 … %2 auf einer Platte von −35 … %3").arg(m.ymin).arg(m.ymax).arg(depth - 35);
  // Just above the plate, half-way along the 33 mm foot of the rib, which
  // starts at the upright's face (y = −35 + Dicke).
  BRepClass3d_SolidClassifier under(shape, gp_Pnt(0, thickness - 18.5, thickness + 1), 1e-6);
  // With a thickness of 12 the point is (0, −6.5, 13): the foot runs from y = −23 to 10, and z is
  // 1 mm above the plate. A point on the surface counts as a gap too.
  if (under.State() != TopAbs_IN) found << QStringLiteral("Lücke unter der Rippe");
  // The analysis as the window runs it: deflection a 400th of the box diagonal.
  const double diagonal = std::sqrt(m.dx() * m.dx() + m.dy() * m.dy() + m.dz() * m.dz());
  const model::MeshField wall = model::wallThickness(shape, diagonal / 400);
  const double thinnest = wall.values.empty() ? 0 : *std::min_element(wall.values.begin(), wall.values.end());
  // Written as a negation so that NaN is reported as well. An empty result was set to 0 above and
  // also fails.
  if (!(thinnest > 1)) found << QStringLiteral("dünnste Wand %1 mm").arg(thinnest, 0, 'f', 2);
  return found.isEmpty() ? QStringLiteral("ein gültiger Körper, Wände über 1 mm")
                         : found.join(QStringLiteral("; "));
}

}  // namespace tvk::test
