// Resolving the references stored in feature parameters against the build
// state of a running recompute. Every failure is a FeatureError whose message
// asks the user to select again.
#pragma once

#include <QJsonObject>
#include <QString>
#include <TopoDS_Shape.hxx>
#include <map>
#include <utility>
#include <vector>

#include "model/GeomSignature.h"

class TopoDS_Wire;
class gp_Ax1;
class gp_Ax3;

namespace tvk::model {

struct BuildState;
struct ExecContext;

// The face, edge or vertex that a reference {"body": id, "sig": signature}
// denotes in the state; bodyId, when given, receives the body's id. Throws
// FeatureError when the body is gone or the signature finds nothing.
TopoDS_Shape resolveGeomRef(const BuildState& state, const QJsonObject& ref, int* bodyId = nullptr);

// Resolves references one after the other as resolveGeomRef does, computing
// the signatures of each body's faces, edges or vertices only once: a list of
// n references to one body then costs about n + the body's sub-shapes, not
// their product. It must not outlive the state, whose bodies it must not see changed.
class GeomRefResolver {
 public:
  explicit GeomRefResolver(const BuildState& state) : state_(state) {}
  TopoDS_Shape resolve(const QJsonObject& ref, int* bodyId = nullptr);

 private:
  const BuildState& state_;
  std::map<std::pair<int, int>, SignatureIndex> indexes_;  // by body id and signature kind
};

// The sub-shapes of all references in the array parameter, in order; the first
// that fails aborts the whole list. bodyId receives the body of the last one.
std::vector<TopoDS_Shape> resolveGeomRefs(ExecContext& ctx, const QString& key, int* bodyId = nullptr);

// The ids in the array parameter (numbers or objects with "id") that name
// bodies of the state, in order; others are dropped silently.
std::vector<int> bodyIdList(ExecContext& ctx, const QString& key);

// The plane of an object parameter: an origin plane (also for a missing
// reference, which means XY), a datum or sketch plane, or a planar face.
gp_Ax3 resolvePlaneRef(ExecContext& ctx, const QString& key);

// The axis of an object parameter: an origin axis, a datum axis, a sketch line,
// a straight or circular edge, or a planar, cylindrical or conical face.
gp_Ax1 resolveAxisRef(ExecContext& ctx, const QString& key);

// One connected wire of the sketches and edges the parameter names; a single
// reference object instead of an array is accepted.
TopoDS_Wire resolvePathRef(ExecContext& ctx, const QString& key);

}  // namespace tvk::model
