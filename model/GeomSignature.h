// Geometry signatures: how a face, edge or vertex of a body is named so that it
// can be found again after a rebuild has renumbered and recreated the body's
// sub-shapes.
#pragma once

#include <QJsonObject>

#include <TopoDS_Shape.hxx>
#include <array>
#include <cstdint>
#include <vector>

namespace tvk::model {

struct GeomSignature {
  enum Kind : int32_t { Face = 0, Edge = 1, Vertex = 2 };

  int32_t kind = Face;
  // GeomAbs_SurfaceType of a face or GeomAbs_CurveType of an edge; 0 for a vertex.
  int32_t type = 0;
  std::array<double, 3> point{};
  // Unit direction, or zero where the sub-shape has none.
  std::array<double, 3> direction{};
  // Area of a face, length of an edge, 0 for a vertex.
  double size = 0;

  // Distance of two signatures, 0 when identical; distances count in units of
  // `scale` (usually the diagonal of the searched body).
  double matchScore(const GeomSignature& other, double scale) const;
};

// Signature of a face, edge or vertex; the zero signature for anything else.
// Kernel failures end the computation and leave the fields set so far.
GeomSignature computeSignature(const TopoDS_Shape& shape);

QJsonObject signatureToJson(const GeomSignature& sig);
// Absent or malformed members read as 0.
GeomSignature signatureFromJson(const QJsonObject& obj);

// The sub-shape of `shape` of the signature's kind that scores best against
// `sig`, or the null shape when none scores at most 1.5. `bestScore` receives
// the best score (1e18 without candidates) unless `shape` is null.
TopoDS_Shape findBySignature(const TopoDS_Shape& shape, const GeomSignature& sig,
                             double* bestScore = nullptr);

// The sub-shapes of one kind of a shape with their signatures, each computed
// at most once, so that many signatures can be looked up in it as
// findBySignature does. A candidate whose kind of surface or curve differs
// from the sought one scores at least 3, so its signature (an area or length
// integral) is computed only when no candidate of the sought kind scored
// below that. Not for use from several threads at once.
class SignatureIndex {
 public:
  SignatureIndex(const TopoDS_Shape& shape, GeomSignature::Kind kind);
  // As findBySignature on the indexed shape; `sig` should be of the indexed kind.
  TopoDS_Shape find(const GeomSignature& sig, double* bestScore = nullptr) const;

 private:
  const GeomSignature& signature(std::size_t i) const;

  bool null_ = true;
  double scale_ = 1;
  std::vector<TopoDS_Shape> candidates_;
  std::vector<int32_t> types_;  // as the signature's type; -1 where the kernel could not tell
  mutable std::vector<GeomSignature> signatures_;
  mutable std::vector<bool> computed_;
};

}  // namespace tvk::model
