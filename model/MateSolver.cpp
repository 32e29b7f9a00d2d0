// The mate solver: a damped least-squares iteration over six variables per
// free component (a rotation about the component's centre and a translation)
// that drives the residuals of all mates to zero.
#include "model/MateSolver.h"
#include "io/KernelGuard.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pln.hxx>

#include <Eigen/Core>
#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>

#include <algorithm>
#include <cmath>

#include "model/Document.h"
#include "model/ShapeOps.h"
#include "sketch/Angles.h"

namespace tvk::model {

namespace {

using Vec3 = std::array<double, 3>;

constexpr int kMaxIterations = 200;
constexpr int kMaxTries = 12;
constexpr double kConverged = 1e-9;
constexpr double kSatisfied = 1e-4;
// One radian of angle weighs like 50 mm of distance.
constexpr double kAngleWeight = 50.0;
// The least damping. A long chain of components (a stack of parts, each
// mated to the one below) bends softly, the more so the longer it is; a
// damping above that stiffness let each step take back only a small part of
// the bend, so the iteration count grew with the chain.
constexpr double kMinDamping = 1e-14;
// The probe length, as a fraction of the step, of the second derivative of the
// residuals along the step, and the largest ratio of the curvature
// correction to the step that is still trusted.
constexpr double kCurvatureProbe = 0.1;
constexpr double kCurvatureTrust = 0.75;

gp_XYZ xyz(const Vec3& v) {
  return {v[0], v[1], v[2]};
}
Vec3 vec3(const gp_XYZ& v) {
  return {v.X(), v.Y(), v.Z()};
}

// The residuals of the mate with its sides' components placed so.
void placedResidual(const ResolvedMate& mate, const gp_Trsf& placeA, const gp_Trsf& placeB,
                    std::vector<double>& out);

QString notSupported() {
  return QStringLiteral("Diese Kombination wird nicht unterstützt");
}

// A found element as plane, axis or point; false for any other geometry.
bool reduceElement(const TopoDS_Shape& element, MateGeom& out) {
  const auto axis = [&out](const gp_Ax3& position) {
    out.kind = MateGeom::Axis;
    out.point = vec3(position.Location().XYZ());
    out.direction = vec3(position.Direction().XYZ());
  };
  switch (element.ShapeType()) {
    case TopAbs_FACE: {
      const BRepAdaptor_Surface surface(TopoDS::Face(element));
      switch (surface.GetType()) {
        case GeomAbs_Plane: {
          const gp_Pln plane = surface.Plane();
          const gp_Dir normal = outwardNormal(plane, element.Orientation());
          out.kind = MateGeom::Plane;
          out.point = vec3(plane.Location().XYZ());
          out.direction = vec3(normal.XYZ());
          return true;
        }
        case GeomAbs_Cylinder:
          axis(surface.Cylinder().Position());
          return true;
        case GeomAbs_Cone:
          axis(surface.Cone().Position());
          return true;
        case GeomAbs_Torus:
          axis(surface.Torus().Position());
          return true;
        case GeomAbs_Sphere:
          out.kind = MateGeom::Point;
          out.point = vec3(surface.Sphere().Location().XYZ());
          return true;
        default:
          return false;
      }
    }
    case TopAbs_EDGE: {
      const BRepAdaptor_Curve curve(TopoDS::Edge(element));
      switch (curve.GetType()) {
        case GeomAbs_Line:
          out.kind = MateGeom::Axis;
          out.point = vec3(curve.Line().Location().XYZ());
          out.direction = vec3(curve.Line().Direction().XYZ());
          return true;
        case GeomAbs_Circle:
          out.kind = MateGeom::Axis;
          out.point = vec3(curve.Circle().Location().XYZ());
          out.direction = vec3(curve.Circle().Axis().Direction().XYZ());
          return true;
        default:
          return false;
      }
    }
    case TopAbs_VERTEX:
      out.kind = MateGeom::Point;
      out.point = vec3(BRep_Tool::Pnt(TopoDS::Vertex(element)).XYZ());
      return true;
    default:
      return false;
  }
}

std::vector<double> allResiduals(const MateSolveContext& context, const std::vector<ResolvedMate>& mates,
                                 const std::vector<double>& x) {
  std::vector<double> r;
  for (const ResolvedMate& m : mates) mateResidual(context, m, x, r);
  return r;
}

double squaredNorm(const std::vector<double>& r) {
  double w = 0;
  for (double v : r) w += v * v;
  return w;
}

Eigen::Map<const Eigen::VectorXd> asEigen(const std::vector<double>& v) {
  return Eigen::Map<const Eigen::VectorXd>(v.data(), Eigen::Index(v.size()));
}

// Where one mate's residuals sit among all residuals and which variables it
// reads: the six of each of its sides' components that has any.
struct MateRows {
  Eigen::Index first = 0;
  Eigen::Index count = 0;
  std::vector<Eigen::Index> columns;
};

std::vector<MateRows> mateRows(const MateSolveContext& context, const std::vector<ResolvedMate>& mates,
                               const std::vector<double>& x) {
  std::vector<MateRows> rows;
  rows.reserve(mates.size());
  std::vector<double> own;
  Eigen::Index first = 0;
  for (const ResolvedMate& m : mates) {
    own.clear();
    mateResidual(context, m, x, own);
    MateRows r;
    r.first = first;
    r.count = Eigen::Index(own.size());
    first += r.count;
    for (const Component* c : {m.a.component, m.b.component}) {
      const auto offset = context.offsets.find(c->id);
      if (offset == context.offsets.end()) continue;
      for (Eigen::Index k = offset->second; k < offset->second + 6; ++k)
        if (std::find(r.columns.begin(), r.columns.end(), k) == r.columns.end()) r.columns.push_back(k);
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

using SparseMatrix = Eigen::SparseMatrix<double>;

// The central-difference Jacobian. A mate's residuals depend only on the
// variables of its two components, so each is differentiated in those alone:
// every other entry of a column is the difference of two equal values, zero.
// The entries are the very numbers a difference over all residuals gives.
SparseMatrix jacobianOf(const MateSolveContext& context, const std::vector<ResolvedMate>& mates,
                        const std::vector<MateRows>& rows, std::vector<double>& x, Eigen::Index m) {
  std::vector<Eigen::Triplet<double>> entries;
  std::vector<double> plus, minus;
  // A variable moves one component; the other side keeps its placement at x,
  // computed once per mate.
  const auto owns = [&context](const Component* c, Eigen::Index i) {
    const auto offset = context.offsets.find(c->id);
    return offset != context.offsets.end() && i >= offset->second && i < offset->second + 6;
  };
  for (std::size_t k = 0; k < mates.size(); ++k) {
    const MateRows& r = rows[k];
    if (r.count == 0) continue;
    const ResolvedMate& mate = mates[k];
    const gp_Trsf placeA = placedTrsf(context, *mate.a.component, x);
    const gp_Trsf placeB = placedTrsf(context, *mate.b.component, x);
    const auto residuals = [&](Eigen::Index i, std::vector<double>& out) {
      out.clear();
      placedResidual(mate, owns(mate.a.component, i) ? placedTrsf(context, *mate.a.component, x) : placeA,
                     owns(mate.b.component, i) ? placedTrsf(context, *mate.b.component, x) : placeB, out);
    };
    for (const Eigen::Index i : r.columns) {
      const double h = i % 6 < 3 ? 1e-7 : 1e-6;  // radians, then millimetres
      const double saved = x[size_t(i)];
      x[size_t(i)] = saved + h;
      residuals(i, plus);
      x[size_t(i)] = saved - h;
      residuals(i, minus);
      x[size_t(i)] = saved;
      for (Eigen::Index j = 0; j < r.count; ++j)
        entries.emplace_back(r.first + j, i, (plus[size_t(j)] - minus[size_t(j)]) / (2 * h));
    }
  }
  SparseMatrix jacobian(m, Eigen::Index(x.size()));
  jacobian.setFromTriplets(entries.begin(), entries.end());
  return jacobian;
}

// Levenberg–Marquardt with the linear system set up in the space of the
// residuals (J Jᵀ, one row per residual) and a central-difference Jacobian,
// all sparse: each mate couples only its two components.
void minimise(const MateSolveContext& context, const std::vector<ResolvedMate>& mates, std::vector<double>& x,
              std::vector<double>& r, double& w) {
  const Eigen::Index n = Eigen::Index(x.size());
  const std::vector<MateRows> rows = mateRows(context, mates, x);
  double lambda = 1e-6;
  for (int iteration = 0; iteration < kMaxIterations && std::sqrt(w) > kConverged; ++iteration) {
    const Eigen::Index m = Eigen::Index(r.size());
    const SparseMatrix jacobian = jacobianOf(context, mates, rows, x, m);
    // The step is −Jᵀ (J Jᵀ + λcI)⁻¹ r = −(Jᵀ J + λcI)⁻¹ Jᵀ r, with c one plus
    // the mean of the diagonal of J Jᵀ so that λ is measured against the size
    // of the Jacobian. The damping must be the same for every residual: a
    // damping that differs from row to row no longer turns the step towards
    // the gradient as λ grows, and the iteration then stalls on a slope, far
    // from a solution it could reach. Both forms give the same step; the one
    // in the variables is far smaller when many mates act on few components,
    // which would otherwise cost the cube of the residual count.
    const double scale = 1.0 + (m > 0 ? jacobian.squaredNorm() / double(m) : 0.0);
    const bool inVariables = m > n;
    const SparseMatrix a = inVariables ? SparseMatrix(jacobian.transpose() * jacobian)
                                       : SparseMatrix(jacobian * jacobian.transpose());
    SparseMatrix identity(a.rows(), a.cols());
    identity.setIdentity();
    Eigen::SimplicialLDLT<SparseMatrix> ldlt;
    ldlt.analyzePattern(SparseMatrix(a + identity));  // the damped matrices share it
    bool accepted = false;
    for (int attempt = 0; attempt < kMaxTries && !accepted; ++attempt) {
      ldlt.factorize(SparseMatrix(a + identity * (lambda * scale)));
      if (ldlt.info() != Eigen::Success) {
        lambda *= 10;
        continue;
      }
      // The least-squares step for right-hand side b: −(Jᵀ J + λcI)⁻¹ Jᵀ b.
      const auto solveFor = [&](const Eigen::VectorXd& b) {
        const Eigen::VectorXd y = ldlt.solve(inVariables ? Eigen::VectorXd(jacobian.transpose() * b) : b);
        return inVariables ? Eigen::VectorXd(-y) : Eigen::VectorXd(-(jacobian.transpose() * y));
      };
      Eigen::VectorXd step = solveFor(asEigen(r));
      if (!step.allFinite()) {
        lambda *= 10;
        continue;
      }
      // A component turned about its centre moves on an arc, which the linear
      // step follows along the tangent; down a long chain the arcs add up and
      // the step overshoots. The second derivative of the residuals along the
      // step, from one more evaluation, bends the step onto the arc (geodesic
      // acceleration), unless the correction is too large to trust.
      {
        std::vector<double> probe = x;
        for (Eigen::Index i = 0; i < n; ++i) probe[size_t(i)] += kCurvatureProbe * step(i);
        const Eigen::VectorXd curvature =
            (2.0 / kCurvatureProbe) *
            ((asEigen(allResiduals(context, mates, probe)) - asEigen(r)) / kCurvatureProbe - jacobian * step);
        const Eigen::VectorXd correction = solveFor(curvature);
        if (correction.allFinite() && 2 * correction.norm() <= kCurvatureTrust * step.norm())
          step += 0.5 * correction;
      }
      std::vector<double> trial = x;
      for (Eigen::Index i = 0; i < n; ++i) trial[size_t(i)] += step(i);
      std::vector<double> trialResiduals = allResiduals(context, mates, trial);
      const double trialW = squaredNorm(trialResiduals);
      if (trialW < w) {
        x = std::move(trial);
        r = std::move(trialResiduals);
        w = trialW;
        lambda = std::max(lambda / 10, kMinDamping);
        accepted = true;
      } else {
        lambda *= 10;
      }
    }
    if (!accepted) break;
  }
}

// Some starts are stationary points of the residuals: the cross product of
// perpendicular axes (a concentric mate) and the angle between parallel
// normals (an angle mate) do not change to first order under the turn that
// would fix them, so the Jacobian cannot see it and the iteration stops there.
// Such starts are common, since parts are modelled along the main axes. One
// more run from a slightly turned start gets past them; the better end wins.
void retryTurned(const MateSolveContext& context, const std::vector<ResolvedMate>& mates,
                 std::vector<double>& x, std::vector<double>& r, double& w) {
  std::vector<double> turned = x;
  const double nudge[3] = {0.05, 0.1, 0.15};  // radians about a skew axis
  for (size_t k = 0; k < turned.size(); k += 6)
    for (size_t i = 0; i < 3; ++i) turned[k + i] += nudge[i];
  std::vector<double> turnedResiduals = allResiduals(context, mates, turned);
  double turnedW = squaredNorm(turnedResiduals);
  minimise(context, mates, turned, turnedResiduals, turnedW);
  if (turnedW < w) {
    x = std::move(turned);
    r = std::move(turnedResiduals);
    w = turnedW;
  }
}

// The centre of the component's bounding box in assembly coordinates, the
// origin's image for a component without geometry.
Vec3 pivotOf(const Document& doc, const Component& c, const gp_Trsf& base) {
  Bnd_Box box;
  for (const NamedShape& s : doc.componentShape(c, nullptr)) addToBox(s.shape, box);
  gp_Pnt centre(0, 0, 0);
  if (!box.IsVoid()) {
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    centre.SetCoord((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
  }
  return vec3(centre.Transformed(base).XYZ());
}

}  // namespace

gp_Trsf placedTrsf(const MateSolveContext& context, const Component& component,
                   const std::vector<double>& x) {
  const auto offset = context.offsets.find(component.id);
  if (offset == context.offsets.end()) return component.trsf();
  const size_t k = size_t(offset->second);
  const gp_XYZ omega(x[k], x[k + 1], x[k + 2]);
  gp_Trsf rotation;
  const double angle = omega.Modulus();
  if (angle > 1e-15) {
    const Vec3& pivot = context.pivots[k / 6];
    rotation.SetRotation(gp_Ax1(gp_Pnt(xyz(pivot)), gp_Dir(omega / angle)), angle);
  }
  gp_Trsf translation;
  translation.SetTranslation(gp_Vec(x[k + 3], x[k + 4], x[k + 5]));
  return translation * rotation * context.bases[k / 6];
}

void mateResidual(const MateSolveContext& context, const ResolvedMate& mate, const std::vector<double>& x,
                  std::vector<double>& out) {
  placedResidual(mate, placedTrsf(context, *mate.a.component, x), placedTrsf(context, *mate.b.component, x),
                 out);
}

namespace {

void placedResidual(const ResolvedMate& mate, const gp_Trsf& placeA, const gp_Trsf& placeB,
                    std::vector<double>& out) {
  const gp_XYZ pA = gp_Pnt(xyz(mate.a.point)).Transformed(placeA).XYZ();
  const gp_XYZ pB = gp_Pnt(xyz(mate.b.point)).Transformed(placeB).XYZ();
  const gp_XYZ dA = gp_Vec(xyz(mate.a.direction)).Transformed(placeA).XYZ();
  const gp_XYZ dB = gp_Vec(xyz(mate.b.direction)).Transformed(placeB).XYZ();
  const gp_XYZ w = pB - pA;
  const double v = mate.value;
  const QString& type = mate.mate->type;
  const int kindA = mate.a.kind, kindB = mate.b.kind;
  const bool planarOrFlush = type == QLatin1String("planar") || type == QLatin1String("flush");
  const auto push3 = [&out](const gp_XYZ& p) {
    out.push_back(p.X());
    out.push_back(p.Y());
    out.push_back(p.Z());
  };

  if (planarOrFlush && kindA == MateGeom::Plane && kindB == MateGeom::Plane) {
    // "planar" faces the planes against each other, "flush" aligns them; flip swaps.
    const bool aligned = mate.mate->flip == (type == QLatin1String("planar"));
    if (aligned) {
      push3(dA - dB);
      out.push_back(w * dA + v);
    } else {
      push3(dA + dB);
      out.push_back(w * dA - v);
    }
  } else if (type == QLatin1String("concentric") ||
             (planarOrFlush && kindA == MateGeom::Axis && kindB == MateGeom::Axis)) {
    push3(dA.Crossed(dB));
    push3(w - dA * (w * dA));
  } else if (type == QLatin1String("angle")) {
    const double theta = std::atan2(dA.Crossed(dB).Modulus(), dA * dB);
    out.push_back(kAngleWeight * (theta - toRadians(v)));
  } else if (kindA == MateGeom::Plane && kindB == MateGeom::Point) {
    out.push_back(w * dA - v);
  } else if (kindA == MateGeom::Point && kindB == MateGeom::Plane) {
    out.push_back((pA - pB) * dB - v);
  } else if (kindA == MateGeom::Plane && kindB == MateGeom::Axis) {
    out.push_back(dA * dB);
    out.push_back(w * dA - v);
  } else if (kindA == MateGeom::Axis && kindB == MateGeom::Plane) {
    out.push_back(dA * dB);
    out.push_back((pA - pB) * dB - v);
  } else if (kindA != kindB || kindA == MateGeom::Point) {
    push3(w);
  } else {
    mate.mate->error = notSupported();
  }
}

}  // namespace

bool Document::resolveMateRef(const MateRef& ref, MateGeom* out, QString* message) const {
  const auto fail = [message](const QString& text) {
    if (message) *message = text;
    return false;
  };
  const Component* component = findComponent(ref.comp);
  out->component = component;
  if (!component) return fail(QStringLiteral("Komponente fehlt"));

  TopoDS_Shape element;
  double best = 1e18;
  for (const NamedShape& s : componentShape(*component, nullptr)) {
    double score = 1e18;
    const TopoDS_Shape found = findBySignature(s.shape, ref.sig, &score);
    if (!found.IsNull() && score < best) {
      element = found;
      best = score;
    }
  }
  if (element.IsNull())
    return fail(QStringLiteral("Bezugsgeometrie nicht mehr gefunden – Bauteil geändert?"));

  bool reduced = false;
  try {
    reduced = io::guarded([&] { return reduceElement(element, *out); });
  } catch (const Standard_Failure&) {
    reduced = false;
  }
  if (!reduced)
    return fail(QStringLiteral(
        "Gewähltes Element ist weder eben, zylindrisch, kegelig noch ein Punkt – bitte eine ebene Fläche, "
        "Bohrung/Welle oder Kante wählen"));
  return true;
}

bool Document::solveMates(QString* message) {
  if (mates.empty()) return true;
  for (Mate& m : mates) m.error.clear();

  std::vector<ResolvedMate> resolved;
  bool anyActive = false;
  for (Mate& m : mates) {
    if (m.suppressed) continue;
    anyActive = true;
    ResolvedMate r;
    r.mate = &m;
    QString failure;
    if (!resolveMateRef(m.a, &r.a, &failure) || !resolveMateRef(m.b, &r.b, &failure)) {
      m.error = failure;
      continue;
    }
    // An infinite or undefined value would turn every residual, and with them
    // the whole solve, into no number.
    r.value = tryEvalFinite(m.value).value_or(0.0);
    resolved.push_back(r);
  }
  if (!anyActive) return true;
  if (resolved.empty()) return false;

  MateSolveContext context;
  std::vector<const Component*> free;
  for (const ResolvedMate& r : resolved)
    for (const Component* c : {r.a.component, r.b.component}) {
      if (c->grounded || context.offsets.count(c->id)) continue;
      context.offsets[c->id] = 6 * int(free.size());
      free.push_back(c);
    }
  for (const Component* c : free) {
    const gp_Trsf base = c->trsf();
    context.bases.push_back(base);
    context.pivots.push_back(pivotOf(*this, *c, base));
  }

  std::vector<double> x(6 * free.size(), 0.0);
  std::vector<double> r = allResiduals(context, resolved, x);
  double w = squaredNorm(r);
  if (!x.empty()) {
    minimise(context, resolved, x, r, w);
    if (std::sqrt(w) >= kSatisfied) retryTurned(context, resolved, x, r, w);
  }

  // The best placements found are kept also when the mates cannot all hold.
  for (const Component* c : free) {
    const gp_Trsf placed = placedTrsf(context, *c, x);
    findComponent(c->id)->setPlacement(placed);
  }
  if (std::sqrt(w) < kSatisfied) return true;

  for (const ResolvedMate& m : resolved) {
    if (!m.mate->error.isEmpty()) continue;
    std::vector<double> own;
    mateResidual(context, m, x, own);
    if (std::sqrt(squaredNorm(own)) > kSatisfied)
      m.mate->error = QStringLiteral("Nicht erfüllbar (widersprüchlich oder überbestimmt)");
  }
  if (message) *message = QStringLiteral("Beziehungen lassen sich nicht gleichzeitig erfüllen");
  return false;
}

}  // namespace tvk::model
