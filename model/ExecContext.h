// What a feature executor receives, and the readers through which it takes its
// feature's parameters. It owns nothing and lives for one call. A reader that
// cannot deliver throws FeatureError with a German message.
#pragma once

#include <QJsonArray>
#include <QString>
#include <TopoDS_Shape.hxx>
#include <cstdint>
#include <optional>

class gp_Ax3;
class gp_Pnt;

namespace tvk::model {

class Document;
struct Feature;
struct BuildState;

struct ExecContext {
  const Document* document = nullptr;
  Feature* feature = nullptr;  // not const: an executor may set its warning text
  BuildState* state = nullptr;

  // A JSON number as it is; a text evaluated against the document's parameters
  // and sketch dimensions (blank or not a text: 0).
  double number(const QString& key) const;
  double angle(const QString& key) const;          // in degrees, as written
  std::int32_t integer(const QString& key) const;  // rounded, halves away from zero
  // These three give false, the empty text and the empty array for a missing
  // or mistyped value.
  bool flag(const QString& key) const;
  QString text(const QString& key) const;
  QJsonArray array(const QString& key) const;
  // The compound of the planar faces the profile selects; the regions of one
  // sketch are fused. plane, when given, receives the plane of the first item;
  // centre the centre of area of all the faces.
  TopoDS_Shape profile(const QString& key, gp_Ax3* plane = nullptr, gp_Pnt* centre = nullptr) const;
};

// Told about every key an executor reads that its feature's registered type
// does not declare: such a read silently gives 0, false or nothing, so the
// test programs install a report that fails the running test. The program
// itself installs none, and features of unregistered types are not checked.
using UndeclaredKeyReport = void (*)(const QString& type, const QString& key);
void setUndeclaredKeyReport(UndeclaredKeyReport report);

// The right-handed plane of a planar face: normal out of the material, origin
// the foot of the world origin, X along world X projected (world Y when the
// plane is nearly perpendicular to X).
gp_Ax3 planeOfFace(const TopoDS_Shape& face);
// The same for a pick: nothing for a shape that is no planar face, or that the
// kernel cannot describe (which the log is told).
std::optional<gp_Ax3> planeOfPlanarFace(const TopoDS_Shape& face);

}  // namespace tvk::model
