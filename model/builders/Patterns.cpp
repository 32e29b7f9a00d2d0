// The rectangular, circular and path patterns and the mirror: each turns its
// parameters into the transformations of the instances and repeats its
// sources with them.
#include <BRepAdaptor_CompCurve.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <Precision.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <gp_Quaternion.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/builders/PatternSources.h"
#include "sketch/Angles.h"

namespace tvk::model {

namespace {

// Instances of one pattern, the source included; every instance is a full copy
// of the geometry.
constexpr int kMaxInstances = 2000;
constexpr int kMaxPathInstances = 1000;

gp_Dir directionParam(ExecContext& ctx, const QString& axisKey, const QString& flipKey) {
  const gp_Dir d = resolveAxisRef(ctx, axisKey).Direction();
  return ctx.flag(flipKey) ? d.Reversed() : d;
}

gp_Trsf translation(const gp_Vec& by) {
  gp_Trsf t;
  t.SetTranslation(by);
  return t;
}

// Carries a source at `from`, lying along `fromTangent`, to `to`, turned so
// that it lies along `toTangent`.
gp_Trsf carriedAlong(const gp_Pnt& from, const gp_Vec& fromTangent, const gp_Pnt& to,
                     const gp_Vec& toTangent) {
  gp_Quaternion turn;
  turn.SetRotation(fromTangent, toTangent);
  gp_Trsf rotation;
  rotation.SetRotation(turn);
  gp_Trsf t = translation(gp_Vec(to.XYZ()));
  t.Multiply(rotation);
  t.Multiply(translation(gp_Vec(from.XYZ()).Reversed()));
  return t;
}

// The kernel sets a wire's closed flag only where its maker did, which the
// joining of path edges does not; a loop has its ends on one vertex or point.
bool endsMeet(const TopoDS_Wire& wire, const BRepAdaptor_CompCurve& curve) {
  if (BRep_Tool::IsClosed(wire)) return true;
  return curve.Value(curve.FirstParameter()).Distance(curve.Value(curve.LastParameter())) <=
         Precision::Confusion();
}

}  // namespace

void execPatternRect(ExecContext& ctx) {
  const int p = std::max(1, ctx.integer(QStringLiteral("count1")));
  const int q = std::max(1, ctx.integer(QStringLiteral("count2")));
  if (std::int64_t(p) * q > kMaxInstances) throw FeatureError("Zu viele Exemplare (max. 2000)");
  const gp_Vec step1 = gp_Vec(directionParam(ctx, QStringLiteral("direction1"), QStringLiteral("flip1"))) *
                       ctx.number(QStringLiteral("spacing1"));
  gp_Vec step2;
  if (q >= 2)
    step2 = gp_Vec(directionParam(ctx, QStringLiteral("direction2"), QStringLiteral("flip2"))) *
            ctx.number(QStringLiteral("spacing2"));

  std::vector<gp_Trsf> transforms;
  for (int i = 0; i < p; ++i)
    for (int j = 0; j < q; ++j)
      if (i || j) transforms.push_back(translation(step1 * i + step2 * j));
  if (transforms.empty()) throw FeatureError("Anzahl muss größer als 1 sein");
  patternSources(ctx, transforms);
}

void execPatternCirc(ExecContext& ctx) {
  const int n = ctx.integer(QStringLiteral("count"));
  if (n < 2) throw FeatureError("Anzahl muss mindestens 2 sein");
  if (n > kMaxInstances) throw FeatureError("Zu viele Exemplare (max. 2000)");
  const gp_Ax1 axis = resolveAxisRef(ctx, QStringLiteral("axis"));
  const double angle = ctx.angle(QStringLiteral("angle"));
  // On a full turn the last instance would fall on the source.
  const bool fullTurn = std::abs(std::abs(angle) - 360.0) < 1e-9;
  const double step = fullTurn ? angle / n : angle / (n - 1);

  std::vector<gp_Trsf> transforms;
  for (int i = 1; i < n; ++i) {
    gp_Trsf t;
    t.SetRotation(axis, toRadians(i * step));
    transforms.push_back(t);
  }
  patternSources(ctx, transforms);
}

void execPatternPath(ExecContext& ctx) {
  const TopoDS_Wire wire = resolvePathRef(ctx, QStringLiteral("path"));
  const BRepAdaptor_CompCurve curve(wire);
  const double length = GCPnts_AbscissaPoint::Length(curve);
  const int n = ctx.integer(QStringLiteral("count"));
  if (n < 2) throw FeatureError("Anzahl muss mindestens 2 sein");
  if (n > kMaxPathInstances) throw FeatureError("Zu viele Exemplare (max. 1000)");

  const bool closed = wire.Closed() || curve.IsClosed() || endsMeet(wire, curve);
  double step;
  if (ctx.text(QStringLiteral("spacing")) == QLatin1String("dist"))
    step = ctx.number(QStringLiteral("distance"));
  else
    step = closed ? length / n : length / (n - 1);
  if (!(step > 0)) throw FeatureError("Abstand muss größer als 0 sein");

  const bool flip = ctx.flag(QStringLiteral("flip"));
  const bool orient = ctx.flag(QStringLiteral("orient"));
  const double first = curve.FirstParameter(), last = curve.LastParameter();
  const double t0 = flip ? last : first;
  gp_Pnt p0;
  gp_Vec tangent0;
  curve.D1(t0, p0, tangent0);
  if (flip) tangent0.Reverse();

  // Instances past an end of the path cannot be placed on it; the kernel
  // would extrapolate the end's curve instead.
  const double slack = 1e-7 * std::max(1.0, last - first);
  std::vector<gp_Trsf> transforms;
  for (int i = 1; i < n; ++i) {
    const GCPnts_AbscissaPoint at(curve, flip ? -i * step : i * step, t0);
    if (!at.IsDone()) break;
    const double t = at.Parameter();
    if (t < first - slack || t > last + slack) break;
    gp_Pnt p;
    gp_Vec tangent;
    curve.D1(std::clamp(t, first, last), p, tangent);
    if (flip) tangent.Reverse();
    if (orient && tangent0.Magnitude() > 1e-9 && tangent.Magnitude() > 1e-9)
      transforms.push_back(carriedAlong(p0, tangent0, p, tangent));
    else
      transforms.push_back(translation(gp_Vec(p0, p)));
  }
  if (transforms.empty()) throw FeatureError("Pfad zu kurz für die gewählte Anzahl und den Abstand");
  patternSources(ctx, transforms);
}

void execMirror(ExecContext& ctx) {
  const gp_Ax3 plane = resolvePlaneRef(ctx, QStringLiteral("plane"));
  gp_Trsf mirror;
  mirror.SetMirror(gp_Ax2(plane.Location(), plane.Direction()));
  patternSources(ctx, {mirror});
}

}  // namespace tvk::model
