#include "app/simulation/StudyRecords.h"

#include "drawing/NumberFormat.h"
#include "model/Document.h"
#include "model/GeomSignature.h"
#include "model/MaterialLibrary.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <Bnd_Box.hxx>

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tvk::app {

namespace {

constexpr int kDefaultMesh = 25;
constexpr int kDefaultModes = 6;
// Fewer element lengths across the body would no longer be a mesh of it.
constexpr int kMinMesh = 5;

QString unitOf(int kind) {
  switch (kind) {
    case sim::Load::Force:
      return QStringLiteral("N");
    case sim::Load::Pressure:
      return QStringLiteral("MPa");
    case sim::Load::Temperature:
      return QStringLiteral("°C");
    case sim::Load::HeatFlux:
      return QStringLiteral("W/m²");
    case sim::Load::Convection:
      return QStringLiteral("W/(m²·K)");
    case sim::Load::HeatSource:
      return QStringLiteral("W");
    default:
      return {};
  }
}

}  // namespace

QString studyTypeKey(int type) {
  switch (type) {
    case sim::Study::Thermal:
      return QStringLiteral("thermal");
    case sim::Study::ThermalStress:
      return QStringLiteral("thermomech");
    case sim::Study::Modal:
      return QStringLiteral("modal");
    default:
      return QStringLiteral("static");
  }
}

int studyTypeOf(const QJsonObject& study) {
  const QString key = study.value(QLatin1String("type")).toString();
  for (int type = sim::Study::Thermal; type <= sim::Study::Modal; ++type)
    if (key == studyTypeKey(type)) return type;
  return sim::Study::Static;
}

bool kindUsed(int type, int kind) {
  if (kind < sim::Load::Support || kind > sim::Load::HeatSource) return false;
  switch (type) {
    case sim::Study::Thermal:
      return kind >= sim::Load::Temperature;
    case sim::Study::ThermalStress:
      return true;
    case sim::Study::Modal:
      return kind == sim::Load::Support;
    default:
      return kind <= sim::Load::Gravity;
  }
}

QJsonObject newStudyRecord(int type, int count, int bodyId) {
  const int canonical = type >= 1 && type <= 3 ? type : 0;
  return {{QStringLiteral("name"), QStringLiteral("%1 %2").arg(sim::studyTypeName(canonical)).arg(count + 1)},
          {QStringLiteral("type"), studyTypeKey(canonical)},
          {QStringLiteral("body"), bodyId},
          {QStringLiteral("mesh"), kDefaultMesh},
          {QStringLiteral("modes"), kDefaultModes},
          {QStringLiteral("loads"), QJsonArray()}};
}

QString loadText(const QJsonObject& load) {
  const int kind = load.value(QLatin1String("kind")).toInt(0);
  QString text = sim::loadKindName(kind);
  if (kind != sim::Load::Support && kind != sim::Load::Gravity)
    text += QStringLiteral(": %1 %2").arg(
        drawing::formatNumber(load.value(QLatin1String("value")).toDouble(0), -1), unitOf(kind));
  if (kind == sim::Load::Convection)
    text += QStringLiteral(", Umgebung %1 °C")
                .arg(drawing::formatNumber(load.value(QLatin1String("ambient")).toDouble(20), -1));
  const qsizetype faces = load.value(QLatin1String("faces")).toArray().size();
  if (faces > 0)
    text += QStringLiteral(" (%1 Fläche%2)").arg(faces).arg(faces == 1 ? QString() : QStringLiteral("n"));
  return text;
}

QString loadIcon(int kind) {
  if (kind == sim::Load::Support) return QStringLiteral("ground");
  if (kind >= sim::Load::Temperature) return QStringLiteral("thermal");
  return QStringLiteral("arrow_down");
}

sim::Vec3 loadDirection(const QJsonObject& load) {
  const QJsonArray dir = load.value(QLatin1String("dir")).toArray();
  if (dir.size() != 3) return {0, 0, -1};
  return {dir.at(0).toDouble(0), dir.at(1).toDouble(0), dir.at(2).toDouble(0)};
}

const model::Material& studyMaterial(const model::Document& document, int bodyId) {
  if (const model::Material* m = model::findMaterial(document.appearance(bodyId).material)) return *m;
  if (const model::Material* steel = model::findMaterial(QStringLiteral("Stahl"))) return *steel;
  return model::materialLibrary().front();
}

QString materialLine(const model::Document& document, int bodyId) {
  const model::Material& m = studyMaterial(document, bodyId);
  return QStringLiteral("%1 (%2): E = %3 GPa, Rp0,2 = %4 MPa, λ = %5 W/(m·K)")
      .arg(m.name, m.designation, drawing::formatNumber(m.youngsModulus, 1),
           drawing::formatNumber(m.yieldStrength, 0), drawing::formatNumber(m.thermalConductivity, 1));
}

double elementSizeFor(const TopoDS_Shape& body, int mesh) {
  Bnd_Box box;
  if (!body.IsNull()) BRepBndLib::Add(body, box, true);
  double d = 0;
  if (!box.IsVoid()) {
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    d = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0) + (z1 - z0) * (z1 - z0));
  }
  return d / std::max(mesh, kMinMesh);
}

bool buildStudyFrom(const model::Document& document, const QJsonObject& record, sim::Study& study,
                    QString& error) {
  const int bodyId = record.value(QLatin1String("body")).toInt(0);
  const auto found = document.finalState.bodies.find(bodyId);
  if (found == document.finalState.bodies.end()) {
    error = QStringLiteral("Der Körper der Studie existiert nicht mehr – bitte neu wählen");
    return false;
  }
  const TopoDS_Shape& original = found->second.shape;
  // Copied handles would share the kernel's curves and surfaces with the
  // document, which the GUI thread may rebuild while the run reads them.
  const TopoDS_Shape body = original.IsNull() ? original : BRepBuilderAPI_Copy(original, true, false).Shape();

  sim::Study built;
  built.type = studyTypeOf(record);
  built.body = body;
  const model::Material& m = studyMaterial(document, bodyId);
  built.materialName = m.name;
  built.youngsModulus = m.youngsModulus;
  built.poissonRatio = m.poissonRatio;
  built.density = m.density;
  built.yieldStrength = m.yieldStrength;
  built.conductivity = m.thermalConductivity;
  built.expansion = m.thermalExpansion;
  built.specificHeat = m.specificHeat;
  built.elementSize = elementSizeFor(original, record.value(QLatin1String("mesh")).toInt(kDefaultMesh));
  built.modes = record.value(QLatin1String("modes")).toInt(kDefaultModes);

  std::unique_ptr<model::SignatureIndex> faces;
  for (const QJsonValue& value : record.value(QLatin1String("loads")).toArray()) {
    const QJsonObject entry = value.toObject();
    sim::Load load;
    load.kind = entry.value(QLatin1String("kind")).toInt(0);
    load.value = entry.value(QLatin1String("value")).toDouble(0);
    load.ambient = entry.value(QLatin1String("ambient")).toDouble(20);
    load.dir = loadDirection(entry);
    for (const QJsonValue& ref : entry.value(QLatin1String("faces")).toArray()) {
      if (!faces) faces = std::make_unique<model::SignatureIndex>(body, model::GeomSignature::Face);
      const TopoDS_Shape face =
          faces->find(model::signatureFromJson(ref.toObject().value(QLatin1String("sig")).toObject()));
      if (face.IsNull()) {
        error = sim::loadKindName(load.kind) +
                QStringLiteral(
                    ": eine Fläche wurde im geänderten Modell nicht wiedergefunden – bitte neu setzen");
        return false;
      }
      load.faces.push_back(face);
    }
    if (kindUsed(built.type, load.kind)) built.loads.push_back(std::move(load));
  }
  study = std::move(built);
  return true;
}

}  // namespace tvk::app
