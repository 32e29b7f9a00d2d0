// Parasolid surface, curve and vertex nodes as kernel geometry. Counts and
// knot vectors from the stream are checked before the kernel sees them, so
// that a damaged node fails with a German reason instead of a kernel refusal
// or a read past an array.
#include "io/XtGeometry.h"

#include <BRepBuilderAPI_MakeVertex.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp.hxx>
#include <gp_Ax2.hxx>

#include <algorithm>
#include <cmath>

namespace tvk::io {

namespace {

// Node-type codes of the geometry this reader builds.
enum XtCode : int {
  kLine = 30,
  kCircle = 31,
  kEllipse = 32,
  kIntersection = 38,
  kPlane = 50,
  kCylinder = 51,
  kCone = 52,
  kSphere = 53,
  kTorus = 54,
  kBlendedEdge = 56,
  kOffsetSurf = 60,
  kSweptSurf = 67,
  kSpunSurf = 68,
  kBSurface = 124,
  kTrimmedCurve = 133,
  kBCurve = 134,
  kSpCurve = 137,
};

const char* const kBadNumber = "Geometrie mit ungültiger Zahl";

double finite(double value) {
  if (!std::isfinite(value)) throw XtError(kBadNumber);
  return value;
}

std::string typeName(int code) {
  const auto& names = xtNodeTypeNames();
  const auto it = names.find(code);
  return it == names.end() ? std::to_string(code) : std::string(it->second);
}

const std::vector<double>& realArray(const XtNode* node, const char* name) {
  static const std::vector<double> empty;
  const XtValue* value = node ? node->field(name) : nullptr;
  if (!value) return empty;
  for (double v : value->reals) finite(v);
  return value->reals;
}

const std::vector<std::int64_t>& intArray(const XtNode* node, const char* name) {
  static const std::vector<std::int64_t> empty;
  const XtValue* value = node ? node->field(name) : nullptr;
  return value ? value->ints : empty;
}

// Distinct ascending knots with multiplicities that add up to poles +
// degree + 1, none above degree inside and degree + 1 at the ends: what the
// kernel's non-periodic constructors accept.
bool knotsFit(const std::vector<double>& knots, const std::vector<std::int64_t>& mults, std::int64_t poles,
              std::int64_t degree) {
  if (knots.size() != mults.size() || knots.size() < 2) return false;
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < mults.size(); ++i) {
    const bool end = i == 0 || i + 1 == mults.size();
    if (mults[i] < 1 || mults[i] > (end ? degree + 1 : degree)) return false;
    sum += mults[i];
    if (i > 0 && knots[i] - knots[i - 1] <= Epsilon(std::abs(knots[i - 1]))) return false;
  }
  return sum == poles + degree + 1;
}

void fillKnots(const std::vector<double>& knots, const std::vector<std::int64_t>& mults,
               TColStd_Array1OfReal& knotArray, TColStd_Array1OfInteger& multArray) {
  for (std::size_t i = 0; i < knots.size(); ++i) {
    knotArray.SetValue(static_cast<int>(i) + 1, knots[i]);
    multArray.SetValue(static_cast<int>(i) + 1, static_cast<int>(mults[i]));
  }
}

Handle(Geom_Surface) bSurface(const XtStream& stream, const XtNode* node) {
  const XtNode* nurbs = stream.follow(node, "nurbs");
  if (!nurbs) throw XtError("B-Fläche ohne NURBS-Daten");
  const XtNode* verticesNode = stream.follow(nurbs, "bspline_vertices");
  const XtNode* uKnotsNode = stream.follow(nurbs, "u_knots");
  const XtNode* vKnotsNode = stream.follow(nurbs, "v_knots");
  const XtNode* uMultNode = stream.follow(nurbs, "u_knot_mult");
  const XtNode* vMultNode = stream.follow(nurbs, "v_knot_mult");
  if (!verticesNode || !uKnotsNode || !vKnotsNode || !uMultNode || !vMultNode)
    throw XtError("B-Fläche unvollständig");
  const std::int64_t uDegree = xtInteger(nurbs, "u_degree");
  const std::int64_t vDegree = xtInteger(nurbs, "v_degree");
  const std::int64_t nu = xtInteger(nurbs, "n_u_vertices");
  const std::int64_t nv = xtInteger(nurbs, "n_v_vertices");
  const std::int64_t d = xtInteger(nurbs, "vertex_dim");
  const bool rational = xtInteger(nurbs, "rational") != 0;
  const std::int64_t maxDegree = Geom_BSplineSurface::MaxDegree();
  if (uDegree < 1 || vDegree < 1 || uDegree > maxDegree || vDegree > maxDegree)
    throw XtError("B-Fläche: ungültiger Grad");
  if (nu < 2 || nv < 2) throw XtError("B-Fläche: ungültige Zahl von Kontrollpunkten");
  if (d != (rational ? 4 : 3)) throw XtError("B-Fläche: ungültige Punktdimension");
  const std::vector<double>& vertices = realArray(verticesNode, "vertices");
  // Each count alone first: two 32-bit counts and the dimension together could
  // overflow 64 bits.
  const auto stored = static_cast<std::int64_t>(vertices.size());
  if (nu > stored || nv > stored || stored < nu * nv * d) throw XtError("B-Fläche: zu wenige Kontrollpunkte");
  const std::vector<double>& uKnots = realArray(uKnotsNode, "knots");
  const std::vector<double>& vKnots = realArray(vKnotsNode, "knots");
  const std::vector<std::int64_t>& uMults = intArray(uMultNode, "mult");
  const std::vector<std::int64_t>& vMults = intArray(vMultNode, "mult");
  if (!knotsFit(uKnots, uMults, nu, uDegree) || !knotsFit(vKnots, vMults, nv, vDegree))
    throw XtError("B-Fläche: Knotenvektor passt nicht");

  const int rows = static_cast<int>(nu);
  const int columns = static_cast<int>(nv);
  TColgp_Array2OfPnt poles(1, rows, 1, columns);
  TColStd_Array2OfReal weights(1, rows, 1, columns);
  for (int i = 1; i <= rows; ++i) {
    for (int j = 1; j <= columns; ++j) {
      const double* c = vertices.data() + ((static_cast<std::int64_t>(i) - 1) * nv + (j - 1)) * d;
      const double w = rational ? c[d - 1] : 1.0;
      if (w <= gp::Resolution()) throw XtError("B-Fläche: ungültiges Gewicht");
      poles.SetValue(i, j, gp_Pnt(c[0] / w, c[1] / w, c[2] / w));
      weights.SetValue(i, j, w);
    }
  }
  TColStd_Array1OfReal uKnotArray(1, static_cast<int>(uKnots.size()));
  TColStd_Array1OfReal vKnotArray(1, static_cast<int>(vKnots.size()));
  TColStd_Array1OfInteger uMultArray(1, static_cast<int>(uMults.size()));
  TColStd_Array1OfInteger vMultArray(1, static_cast<int>(vMults.size()));
  fillKnots(uKnots, uMults, uKnotArray, uMultArray);
  fillKnots(vKnots, vMults, vKnotArray, vMultArray);
  const int ud = static_cast<int>(uDegree);
  const int vd = static_cast<int>(vDegree);
  if (rational)
    return new Geom_BSplineSurface(poles, weights, uKnotArray, vKnotArray, uMultArray, vMultArray, ud, vd,
                                   false, false);
  return new Geom_BSplineSurface(poles, uKnotArray, vKnotArray, uMultArray, vMultArray, ud, vd, false, false);
}

Handle(Geom_Surface) buildSurface(XtBuildContext& ctx, const XtNode* node) {
  const XtStream& stream = *ctx.stream;
  switch (node->type) {
    case kPlane:
      return new Geom_Plane(
          xtFrame(xtVector(node, "pvec").XYZ(), xtVector(node, "normal"), xtVector(node, "x_axis")));
    case kCylinder:
      return new Geom_CylindricalSurface(
          xtFrame(xtVector(node, "pvec").XYZ(), xtVector(node, "axis"), xtVector(node, "x_axis")),
          xtReal(node, "radius"));
    case kCone: {
      const gp_Ax3 frame =
          xtFrame(xtVector(node, "pvec").XYZ(), xtVector(node, "axis"), xtVector(node, "x_axis"));
      const double angle = std::atan2(xtReal(node, "sin_half_angle"), xtReal(node, "cos_half_angle"));
      const double radius = xtReal(node, "radius");
      if (std::abs(angle) < 1e-12) return new Geom_CylindricalSurface(frame, radius);
      return new Geom_ConicalSurface(frame, angle, radius);
    }
    case kSphere:
      return new Geom_SphericalSurface(
          xtFrame(xtVector(node, "centre").XYZ(), xtVector(node, "axis"), xtVector(node, "x_axis")),
          xtReal(node, "radius"));
    case kTorus: {
      double major = xtReal(node, "major_radius");
      if (major < 0) {
        // A lemon torus intersects itself; the ordinary torus is the nearest
        // the kernel can hold.
        major = -major;
        ctx.addNote(QStringLiteral("Zitronen-Torus angenähert"));
      }
      return new Geom_ToroidalSurface(
          xtFrame(xtVector(node, "centre").XYZ(), xtVector(node, "axis"), xtVector(node, "x_axis")), major,
          xtReal(node, "minor_radius"));
    }
    case kBlendedEdge:
      return xtBlendSurface(ctx, node);
    case kOffsetSurf: {
      const XtNode* basisNode = stream.follow(node, "surface");
      if (!basisNode) throw XtError("Versatzfläche ohne Grundfläche");
      const Handle(Geom_Surface) basis = xtSurface(ctx, basisNode);
      // The distance runs along the basis node's own normal, which its sense
      // may have turned against the kernel surface's.
      double distance = xtReal(node, "offset");
      if (xtChar(basisNode, "sense") != '+') distance = -distance;
      return new Geom_OffsetSurface(basis, distance, false);
    }
    case kSweptSurf: {
      const XtNode* section = stream.follow(node, "section");
      if (!section) throw XtError("Extrusionsfläche ohne Querschnitt");
      bool forward = true;
      bool approximated = false;
      const Handle(Geom_Curve) curve = xtCurve(ctx, section, forward, approximated);
      return new Geom_SurfaceOfLinearExtrusion(curve, xtDirection(xtVector(node, "sweep"), gp_Vec(0, 0, 1)));
    }
    case kSpunSurf: {
      const XtNode* profile = stream.follow(node, "profile");
      if (!profile) throw XtError("Rotationsfläche ohne Profil");
      bool forward = true;
      bool approximated = false;
      const Handle(Geom_Curve) curve = xtCurve(ctx, profile, forward, approximated);
      return new Geom_SurfaceOfRevolution(
          curve, gp_Ax1(xtVector(node, "base").XYZ(), xtDirection(xtVector(node, "axis"), gp_Vec(0, 0, 1))));
    }
    case kBSurface:
      return bSurface(stream, node);
    default:
      throw XtError("Flächentyp " + typeName(node->type) + " nicht unterstützt");
  }
}

gp_Ax2 curveFrame(const XtNode* node) {
  return gp_Ax2(xtVector(node, "centre").XYZ(), xtDirection(xtVector(node, "normal"), gp_Vec(0, 0, 1)),
                xtDirection(xtVector(node, "x_axis"), gp_Vec(1, 0, 0)));
}

}  // namespace

double xtReal(const XtNode* node, const char* name, int position) {
  const XtValue* value = node ? node->field(name) : nullptr;
  if (!value || position < 0 || static_cast<std::size_t>(position) >= value->reals.size()) return 0;
  return finite(value->reals[static_cast<std::size_t>(position)]);
}

gp_Vec xtVector(const XtNode* node, const char* name) {
  const XtValue* value = node ? node->field(name) : nullptr;
  if (!value || value->reals.size() < 3) return gp_Vec(0, 0, 0);
  return gp_Vec(finite(value->reals[0]), finite(value->reals[1]), finite(value->reals[2]));
}

std::int64_t xtInteger(const XtNode* node, const char* name) {
  const XtValue* value = node ? node->field(name) : nullptr;
  return value && !value->ints.empty() ? value->ints.front() : 0;
}

char xtChar(const XtNode* node, const char* name, char fallback) {
  const XtValue* value = node ? node->field(name) : nullptr;
  if (!value) return fallback;
  if (!value->text.empty()) return value->text.front();
  if (!value->ints.empty()) return static_cast<char>(value->ints.front() & 0xff);
  return fallback;
}

XtBuildGuard::XtBuildGuard(XtBuildContext& ctx, const XtNode* node) : ctx_(ctx) {
  if (std::find(ctx.building.begin(), ctx.building.end(), node->index) != ctx.building.end())
    throw XtError("Geometrie verweist auf sich selbst");
  if (static_cast<int>(ctx.building.size()) >= kXtMaxGeometryDepth)
    throw XtError("Geometrie zu tief verschachtelt");
  ctx.building.push_back(node->index);
}

XtBuildGuard::~XtBuildGuard() {
  ctx_.building.pop_back();
}

gp_Dir xtDirection(gp_Vec v, gp_Vec fallback) {
  if (v.Magnitude() < 1e-15) return gp_Dir(fallback);
  return gp_Dir(v);
}

gp_Ax3 xtFrame(gp_Pnt location, gp_Vec axis, gp_Vec reference) {
  const gp_Dir n = xtDirection(axis, gp_Vec(0, 0, 1));
  const gp_Vec normal(n);
  const gp_Vec x = reference - normal * reference.Dot(normal);
  if (x.Magnitude() < 1e-12) return gp_Ax3(location, n);
  return gp_Ax3(location, n, gp_Dir(x / x.Magnitude()));
}

Handle(Geom_Surface) xtSurface(XtBuildContext& ctx, const XtNode* node) {
  if (!node) throw XtError("Fläche fehlt");
  if (const auto it = ctx.surfaceCache.find(node->index); it != ctx.surfaceCache.end()) return it->second;
  const XtBuildGuard guard(ctx, node);
  Handle(Geom_Surface) surface = buildSurface(ctx, node);
  ctx.surfaceCache.emplace(node->index, surface);
  return surface;
}

Handle(Geom_Curve) xtCurve(XtBuildContext& ctx, const XtNode* node, bool& forward, bool& approximated) {
  if (!node) throw XtError("Kurve fehlt");
  const XtBuildGuard guard(ctx, node);
  forward = xtChar(node, "sense") == '+';
  approximated = false;
  switch (node->type) {
    case kLine:
      return new Geom_Line(xtVector(node, "pvec").XYZ(),
                           xtDirection(xtVector(node, "direction"), gp_Vec(0, 0, 1)));
    case kCircle:
      return new Geom_Circle(curveFrame(node), xtReal(node, "radius"));
    case kEllipse: {
      gp_Ax2 frame = curveFrame(node);
      double major = xtReal(node, "major_radius");
      double minor = xtReal(node, "minor_radius");
      if (major < minor) {
        frame.Rotate(frame.Axis(), M_PI / 2);
        std::swap(major, minor);
        ctx.addNote(QStringLiteral("Ellipse mit vertauschten Halbachsen gedreht"));
      }
      return new Geom_Ellipse(frame, major, minor);
    }
    case kIntersection:
      approximated = true;
      return xtIntersectionCurve(ctx, node);
    case kTrimmedCurve: {
      const XtNode* basisNode = ctx.stream->follow(node, "basis_curve");
      if (!basisNode) throw XtError("Getrimmte Kurve ohne Basis");
      bool basisForward = true;
      bool basisApproximated = false;
      const Handle(Geom_Curve) basis = xtCurve(ctx, basisNode, basisForward, basisApproximated);
      const bool ascending = xtReal(node, "parm_1") < xtReal(node, "parm_2");
      const bool t = xtChar(node, "sense") == '+' ? ascending : !ascending;
      forward = basisForward ? t : !t;
      approximated = basisApproximated;
      return basis;
    }
    case kBCurve: {
      int dimension = 0;
      Handle(Geom_BSplineCurve) curve = xtBCurve(ctx, node, &dimension);
      if (dimension != 3) throw XtError("2D-B-Kurve direkt an einer Kante");
      return curve;
    }
    case kSpCurve:
      approximated = true;
      return xtSurfaceParameterCurve(ctx, node);
    default:
      throw XtError("Kurventyp " + typeName(node->type) + " nicht unterstützt");
  }
}

Handle(Geom_BSplineCurve) xtBCurve(XtBuildContext& ctx, const XtNode* node, int* dimension) {
  const XtStream& stream = *ctx.stream;
  const XtNode* nurbs = stream.follow(node, "nurbs");
  if (!nurbs) throw XtError("B-Kurve ohne NURBS-Daten");
  const std::int64_t degree = xtInteger(nurbs, "degree");
  const std::int64_t n = xtInteger(nurbs, "n_vertices");
  const std::int64_t d = xtInteger(nurbs, "vertex_dim");
  const bool rational = xtInteger(nurbs, "rational") != 0;
  const XtNode* verticesNode = stream.follow(nurbs, "bspline_vertices");
  const XtNode* multNode = stream.follow(nurbs, "knot_mult");
  const XtNode* knotsNode = stream.follow(nurbs, "knots");
  if (!verticesNode || !multNode || !knotsNode) throw XtError("B-Kurve unvollständig");
  const std::int64_t space = d - (rational ? 1 : 0);
  if (dimension) *dimension = static_cast<int>(std::clamp<std::int64_t>(space, -1, 4));
  if (space != 2 && space != 3) throw XtError("B-Kurve: ungültige Punktdimension");
  if (degree < 1 || degree > Geom_BSplineCurve::MaxDegree()) throw XtError("B-Kurve: ungültiger Grad");
  if (n < 2) throw XtError("B-Kurve: ungültige Zahl von Kontrollpunkten");
  const std::vector<double>& vertices = realArray(verticesNode, "vertices");
  if (static_cast<std::int64_t>(vertices.size()) < n * d) throw XtError("B-Kurve: zu wenige Kontrollpunkte");
  const std::vector<double>& knots = realArray(knotsNode, "knots");
  const std::vector<std::int64_t>& mults = intArray(multNode, "mult");
  if (!knotsFit(knots, mults, n, degree)) throw XtError("B-Kurve: Knotenvektor passt nicht");

  const int count = static_cast<int>(n);
  TColgp_Array1OfPnt poles(1, count);
  TColStd_Array1OfReal weights(1, count);
  for (int i = 1; i <= count; ++i) {
    const double* c = vertices.data() + (static_cast<std::int64_t>(i) - 1) * d;
    const double w = rational ? c[d - 1] : 1.0;
    if (w <= gp::Resolution()) throw XtError("B-Kurve: ungültiges Gewicht");
    poles.SetValue(i, gp_Pnt(c[0] / w, c[1] / w, space >= 3 ? c[2] / w : 0.0));
    weights.SetValue(i, w);
  }
  TColStd_Array1OfReal knotArray(1, static_cast<int>(knots.size()));
  TColStd_Array1OfInteger multArray(1, static_cast<int>(mults.size()));
  fillKnots(knots, mults, knotArray, multArray);
  if (rational)
    return new Geom_BSplineCurve(poles, weights, knotArray, multArray, static_cast<int>(degree), false, true);
  return new Geom_BSplineCurve(poles, knotArray, multArray, static_cast<int>(degree), false);
}

TopoDS_Vertex xtPoint(XtBuildContext& ctx, const XtNode* vertex) {
  if (!vertex) throw XtError("Ecke ohne Punkt");
  if (const auto it = ctx.vertexCache.find(vertex->index); it != ctx.vertexCache.end()) return it->second;
  const XtNode* point = ctx.stream->follow(vertex, "point");
  if (!point) throw XtError("Ecke ohne Punkt");
  const TopoDS_Vertex shape = BRepBuilderAPI_MakeVertex(xtVector(point, "pvec").XYZ());
  ctx.vertexCache.emplace(vertex->index, shape);
  return shape;
}

}  // namespace tvk::io
