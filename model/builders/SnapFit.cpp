// The cantilever snap-fit hook: a beam standing on a plane with a catch nose at
// its tip, built as an extruded side profile and joined to the part, with the
// bending strain at snapping checked against the plastic's allowed strain.
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax3.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/Feature.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/ShapeOps.h"
#include "model/ValueText.h"
#include "model/builders/CombineBodies.h"
#include "model/builders/LocalFrame.h"
#include "sketch/Angles.h"

namespace tvk::model {

namespace {

// Allowed strain in per cent of the plastics offered; other keys count as ABS.
double allowedStrain(const QString& material) {
  struct Plastic {
    const char* key;
    double strain;
  };
  static constexpr Plastic kPlastics[] = {{"abs", 2.5}, {"pc", 4}, {"pa", 6}, {"pom", 6}, {"pp", 8}};
  for (const Plastic& p : kPlastics)
    if (material == QLatin1String(p.key)) return p.strain;
  return kPlastics[0].strain;
}

}  // namespace

void execSnapFit(ExecContext& ctx) {
  const gp_Ax3 plane = resolvePlaneRef(ctx, QStringLiteral("plane"));
  const double length = ctx.number(QStringLiteral("length"));
  const double t = ctx.number(QStringLiteral("thickness"));
  const double width = ctx.number(QStringLiteral("width"));
  const double undercut = ctx.number(QStringLiteral("undercut"));
  const double leadAngle = ctx.angle(QStringLiteral("leadAngle"));
  const double direction = ctx.angle(QStringLiteral("angle"));
  if (!(length > 0 && t > 0 && width > 0 && undercut > 0))
    throw FeatureError("Maße müssen größer als 0 sein");

  const double lead = undercut / std::tan(toRadians(std::max(leadAngle, 5.0)));  // height of the ramp
  const double land = std::min(0.3 * length, 1.2 * undercut);
  const double foot = length - lead - land;  // where the retaining face meets the beam
  // Below that the retaining face would fall under the plane and the profile
  // fold over itself, and the strain has no beam to bend.
  if (!(foot > 0))
    throw FeatureError("Haken zu kurz für Hinterschnitt und Einführschräge – Länge vergrößern");
  // A ramp leaning back far enough puts the nose above the tip, where the
  // profile folds over the beam's front.
  if (!(foot < length)) throw FeatureError("Einführwinkel ergibt keine Einführschräge");

  const bool flip = ctx.flag(QStringLiteral("flip"));
  const LocalFrame frame = offsetFrame(ctx, plane);
  const gp_Dir n = flip ? frame.n.Reversed() : frame.n;
  const gp_Dir u(gp_Vec(frame.x) * std::cos(toRadians(direction)) +
                 gp_Vec(frame.y) * std::sin(toRadians(direction)));
  const gp_Dir w = n.Crossed(u);
  const gp_Vec across = gp_Vec(w) * (-width / 2);
  const auto point = [&](double a, double s) {
    return frame.origin.Translated(gp_Vec(u) * a + gp_Vec(n) * s + across);
  };
  const TopoDS_Face profile =
      polygonFace({point(0, 0), point(t, 0), point(t, foot), point(t + undercut, foot),
                   point(t + undercut, length - lead), point(t, length), point(0, length)});
  const TopoDS_Shape hook = makePrism(profile, gp_Vec(w) * width);

  const double effective = length - lead - land / 2;
  const double strain = 1.5 * t * undercut / (effective * effective) * 100;
  const double allowed = allowedStrain(ctx.text(QStringLiteral("material")));
  if (strain > allowed)
    ctx.feature->warning =
        QStringLiteral("Dehnung beim Einrasten %1 % > zulässig %2 % – Haken länger oder dünner machen")
            .arg(formatValueComma(strain, 2), formatValueComma(allowed, 1));

  const std::vector<int> targets = bodyIdList(ctx, QStringLiteral("targets"));
  const QString op = ctx.state->bodies.empty() ? QStringLiteral("new") : QStringLiteral("join");
  combineWithBodies(ctx, hook, op, targets);
}

}  // namespace tvk::model
