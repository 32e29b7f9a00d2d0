#include "model/ExecContext.h"
#include "io/KernelGuard.h"

#include "model/ModelRange.h"
#include "model/ShapeOps.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <gp_Ax3.hxx>
#include <gp_Pln.hxx>
#include <map>
#include <vector>

#include "model/Document.h"
#include "model/FeatureError.h"
#include "model/FeatureRefs.h"
#include "model/FeatureType.h"
#include "sketch/ProfileRegions.h"

namespace tvk::model {

namespace {

[[noreturn]] void fail(const char* message) {
  throw FeatureError(message);
}

std::atomic<UndeclaredKeyReport> undeclaredKeyReport{nullptr};

// The feature's value of the key, after telling the report when the key is
// not one of the type's parameter definitions.
QJsonValue declaredValue(const Feature& feature, const QString& key) {
  if (const UndeclaredKeyReport report = undeclaredKeyReport.load(std::memory_order_relaxed)) {
    if (const FeatureType* type = findFeatureType(feature.type)) {
      const bool declared = std::any_of(type->params.begin(), type->params.end(),
                                        [&](const ParamDef& def) { return def.key == key; });
      if (!declared) report(feature.type, key);
    }
  }
  return feature.params.value(key);
}

}  // namespace

void setUndeclaredKeyReport(UndeclaredKeyReport report) {
  undeclaredKeyReport.store(report, std::memory_order_relaxed);
}

namespace {

bool isLengthParameter(const Feature& feature, const QString& key) {
  const FeatureType* type = findFeatureType(feature.type);
  if (!type) return false;
  for (const ParamDef& def : type->params)
    if (def.key == key) return def.kind == ParamKind::Length;
  return false;
}

// The field's label as the feature panel shows it, so that a message names
// what the user typed into; the key for a type that does not declare it.
QString fieldLabel(const Feature& feature, const QString& key) {
  if (const FeatureType* type = findFeatureType(feature.type))
    for (const ParamDef& def : type->params)
      if (def.key == key && !def.label.isEmpty()) return def.label;
  return key;
}

double withinModelRange(const Feature& feature, const QString& key, double value) {
  const QString outside = outsideModelRange(value);
  if (outside.isEmpty() || !isLengthParameter(feature, key)) return value;
  throw FeatureError(QStringLiteral("%1: %2").arg(fieldLabel(feature, key), outside).toStdString());
}

}  // namespace

double ExecContext::number(const QString& key) const {
  const QJsonValue value = declaredValue(*feature, key);
  // A file's JSON holds finite numbers only.
  if (value.isDouble()) return withinModelRange(*feature, key, value.toDouble());
  const QString text = value.isString() ? value.toString().trimmed() : QString();
  if (text.isEmpty()) return 0;
  QString error;
  // The kernel hangs on an infinite length and builds nonsense from an undefined one.
  if (const std::optional<double> result = document->tryEvalFinite(text, &error))
    return withinModelRange(*feature, key, *result);
  throw FeatureError(QStringLiteral("%1: %2").arg(fieldLabel(*feature, key), error).toStdString());
}

double ExecContext::angle(const QString& key) const {
  return number(key);
}

std::int32_t ExecContext::integer(const QString& key) const {
  const double r = std::round(number(key));
  if (r <= INT32_MIN) return INT32_MIN;
  if (r >= INT32_MAX) return INT32_MAX;
  return static_cast<std::int32_t>(r);
}

bool ExecContext::flag(const QString& key) const {
  const QJsonValue value = declaredValue(*feature, key);
  return value.isBool() && value.toBool();
}

QString ExecContext::text(const QString& key) const {
  const QJsonValue value = declaredValue(*feature, key);
  return value.isString() ? value.toString() : QString();
}

QJsonArray ExecContext::array(const QString& key) const {
  const QJsonValue value = declaredValue(*feature, key);
  return value.isArray() ? value.toArray() : QJsonArray();
}

TopoDS_Shape ExecContext::profile(const QString& key, gp_Ax3* plane, gp_Pnt* centre) const {
  const QJsonArray items = array(key);
  if (items.isEmpty()) fail("Kein Profil ausgewählt");

  bool planeSet = false;
  const auto takePlane = [&](const gp_Ax3& p) {
    *plane = p;
    planeSet = true;
  };
  // Regions are gathered per sketch over all items, so that neighbours fuse.
  std::map<int, std::vector<TopoDS_Shape>> sketchFaces;
  std::vector<TopoDS_Shape> looseFaces;
  // The regions come measured: their centres weighted by area are the
  // profile's, as the faces neither overlap nor repeat. A face given twice is
  // measured as the result holds it.
  double areaSum = 0;
  gp_XYZ moment(0, 0, 0);
  bool measured = true;
  TopTools_MapOfShape taken;
  const auto takeRegion = [&](std::vector<TopoDS_Shape>& faces, const tvk::sketch::ProfileRegion& r) {
    if (centre && !taken.Add(r.face)) measured = false;
    faces.push_back(r.face);
    areaSum += r.area;
    moment += r.area * r.centre.XYZ();
  };
  for (const QJsonValue& entry : items) {
    const QJsonObject item = entry.toObject();
    const QString kind = item.value(QStringLiteral("kind")).toString();
    const bool region = kind == QLatin1String("region");
    if (region || kind == QLatin1String("sketch")) {
      const int id = item.value(region ? QStringLiteral("sketch") : QStringLiteral("id")).toInt();
      Feature* sketchFeature = document->findFeature(id);
      const auto placed = state->sketches.find(id);
      if (!sketchFeature || placed == state->sketches.end() || !sketchFeature->sketch)
        fail("Skizze des Profils fehlt");
      const gp_Ax3 sketchPlane = placed->second.plane;
      const std::vector<tvk::sketch::ProfileRegion>& regions =
          document->sketchRegions(*sketchFeature, sketchPlane);
      if (plane && !planeSet) takePlane(sketchPlane);
      std::vector<TopoDS_Shape>& faces = sketchFaces[id];
      if (region) {
        const QJsonArray pt = item.value(QStringLiteral("pt")).toArray();
        const tvk::sketch::Vec2 p{pt.at(0).toDouble(0), pt.at(1).toDouble(0)};
        const auto hit = std::find_if(regions.begin(), regions.end(), [&](const auto& r) {
          return tvk::sketch::faceContains(r.face, sketchPlane, p);
        });
        if (hit == regions.end()) fail("Profilbereich existiert nicht mehr – bitte neu auswählen");
        takeRegion(faces, *hit);
      } else {
        for (const tvk::sketch::ProfileRegion& r : regions)
          if (r.filled) takeRegion(faces, r);
      }
    } else if (kind == QLatin1String("face")) {
      const TopoDS_Shape face = resolveGeomRef(*state, item);
      if (plane && !planeSet) takePlane(planeOfFace(face));
      looseFaces.push_back(face);
    }
  }

  TopoDS_Compound result;
  BRep_Builder builder;
  builder.MakeCompound(result);
  bool any = false;
  const auto addFaces = [&](const TopoDS_Shape& shape) {
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
      builder.Add(result, it.Current());
      any = true;
    }
  };
  // Neighbouring regions become one face; faces the kernel cannot fuse are
  // taken as they are.
  for (const auto& [id, faces] : sketchFaces) addFaces(tvk::sketch::fuseRegions(faces));
  for (const TopoDS_Shape& face : looseFaces) addFaces(face);
  if (!any) fail("Das Profil enthält keinen geschlossenen Bereich");
  if (centre) {
    if (measured && looseFaces.empty() && areaSum > 0) {
      *centre = gp_Pnt(moment / areaSum);
    } else {
      GProp_GProps props;
      BRepGProp::SurfaceProperties(result, props);
      *centre = props.CentreOfMass();
    }
  }
  return result;
}

gp_Ax3 planeOfFace(const TopoDS_Shape& shape) {
  if (shape.IsNull() || shape.ShapeType() != TopAbs_FACE) fail("Keine ebene Fläche");
  const TopoDS_Face& face = TopoDS::Face(shape);
  gp_Pln pln;
  try {
    pln = io::guarded([&] {
      const BRepAdaptor_Surface surface(face, Standard_True);
      if (surface.GetType() != GeomAbs_Plane) fail("Die Fläche ist nicht eben");
      return surface.Plane();
    });
  } catch (const Standard_Failure&) {
    fail("Die Fläche ist nicht eben");
  }
  const gp_Dir n = outwardNormal(pln, face.Orientation());
  const gp_XYZ nv = n.XYZ();
  const gp_Pnt origin(nv * pln.Location().XYZ().Dot(nv));
  const gp_XYZ seed = std::abs(n.X()) > 0.9 ? gp_XYZ(0, 1, 0) : gp_XYZ(1, 0, 0);
  const gp_Dir x(seed - nv * seed.Dot(nv));
  return gp_Ax3(origin, n, x);
}

std::optional<gp_Ax3> planeOfPlanarFace(const TopoDS_Shape& face) {
  try {
    return io::guarded([&] { return planeOfFace(face); });
  } catch (const FeatureError&) {
    return std::nullopt;  // not a planar face
  } catch (const Standard_Failure&) {
    io::logFailure("Ebene einer Fläche");
    return std::nullopt;
  }
}

}  // namespace tvk::model
