/*
 * Builds the whole input deck as one string, in the order mesh, material, supports, a single step
 * with its loads, and output requests. Facet lists come from the caller or are mapped from the
 * faces of each load, and the helpers turn them into node sets, nodal forces or lines per element
 * face. The study's type decides which loads are written: mechanical ones for static and
 * thermal-stress studies, thermal ones for thermal and thermal-stress studies. Values are scaled
 * to the deck's units as they are written.
 */
#include "sim/CalculixDeck.h"

#include "model/ShapeOps.h"
#include "sim/Analyses.h"
#include "sim/Meshing.h"

#include <QStringBuilder>

#include <cmath>
#include <map>
#include <set>

namespace tvk::sim {
namespace {

// Twelve digits keep coordinates and small nodal forces exact enough: 123.456789 stays whole,
// where plain would write 123.457. QString::number writes a decimal point whatever the system's
// language.
QString g12(double v) {
  return QString::number(v, 'g', 12);
}
QString g10(double v) {
  return QString::number(v, 'g', 10);
}
// What a Qt text stream writes for a double by default.
QString plain(double v) {
  return QString::number(v, 'g', 6);
}

// Neighbouring facets share nodes; the set keeps each once, in ascending order.
std::set<int> facetNodes(const Mesh& mesh, const std::vector<int>& facets) {
  std::set<int> nodes;
  for (int i : facets)
    for (std::int32_t n : mesh.facets[i].nodes) nodes.insert(n);
  return nodes;
}

// A uniform traction on a quadratic triangle loads only its mid-edge nodes,
// each with a third of the force on the triangle.
void writeForce(QString& d, const Mesh& mesh, const Load& load, const std::vector<int>& facets) {
  double area = 0;
  for (int i : facets) area += flatArea(mesh, mesh.facets[i]);
  // Without facets or with zero area there is nothing to divide the force by, so no card is
  // written.
  if (!(area > 0)) return;
  const Vec3 u = load.unitDir();
  const Vec3 q{load.value * u.x / area, load.value * u.y / area, load.value * u.z / area};
  // A mid-edge node shared by two facets collects both shares. With 300 N on triangles of 1 and 2
  // mm², q is 100 N/mm²: the nodes get 33.3 N each from the first and 66.7 N each from the second,
  // the shared one 100 N, and the sum is 300 N again.
  std::map<int, Vec3> nodal;
  for (int i : facets) {
    const Facet& f = mesh.facets[i];
    const double share = flatArea(mesh, f) / 3;
    // Positions 0 to 2 are the corners, 3 to 5 the mid-edge nodes.
    for (int k = 3; k < 6; ++k) {
      Vec3& v = nodal[f.nodes[k]];
      v.x += share * q.x;
      v.y += share * q.y;
      v.z += share * q.z;
    }
  }
  d += QStringLiteral("*CLOAD\n");
  for (const auto& [node, v] : nodal) {
    const double c[3] = {v.x, v.y, v.z};
    for (int k = 0; k < 3; ++k)
      if (std::abs(c[k]) > 1e-15)
        d += QString::number(node + 1) % QStringLiteral(", ") % QString::number(k + 1) %
             QStringLiteral(", ") % g12(c[k]) % QLatin1Char('\n');
  }
}

// Writes one line per facet, such as "5, P2, 10" for element index 4, code P, face 2 and value 10.
// The face number is written as stored, so unlike the element index it must already count from 1.
void writeFacetCards(QString& d, const Mesh& mesh, const char* card, const char* code,
                     const std::vector<int>& facets, const QString& values) {
  d += QLatin1String(card) + QLatin1Char('\n');
  for (int i : facets) {
    const Facet& f = mesh.facets[i];
    d += QString::number(f.element + 1) % QStringLiteral(", ") % QLatin1String(code) %
         QString::number(f.face) % QStringLiteral(", ") % values % QLatin1Char('\n');
  }
}

}  // namespace

QString writeCalculixInput(const Study& study, const Mesh& mesh,
                           const std::vector<std::vector<int>>* facetsOfLoads) {
  const QString name = studyTypeName(study.type);
  const double T0 = study.referenceTemperature;
  const bool mechanical = study.type == Study::Static || study.type == Study::ThermalStress;
  const bool thermal = study.type == Study::Thermal || study.type == Study::ThermalStress;
  // The given lists are used only if their number matches the loads, because they are indexed by
  // load; otherwise each request maps the faces anew.
  const bool own = facetsOfLoads && facetsOfLoads->size() == study.loads.size();
  auto facetsOf = [&](std::size_t i) {
    return own ? (*facetsOfLoads)[i] : mapFacesToMesh(mesh, study.loads[i].faces);
  };

  QString d;
  // A rough size per node and element line, which spares a large mesh repeated reallocation; the
  // text may still outgrow it.
  d.reserve(static_cast<qsizetype>(mesh.nodes.size() * 60 + mesh.elements.size() * 80 + 4096));
  d += QStringLiteral("** Tarvik – ") % name % QStringLiteral("\n*HEADING\nTarvik ") % name %
       QStringLiteral("\n*NODE, NSET=Nall\n");
  for (std::size_t i = 0; i < mesh.nodes.size(); ++i) {
    const Vec3& p = mesh.nodes[i];
    d += QString::number(i + 1) % QStringLiteral(", ") % g12(p.x) % QStringLiteral(", ") % g12(p.y) %
         QStringLiteral(", ") % g12(p.z) % QLatin1Char('\n');
  }
  d += QStringLiteral("*ELEMENT, TYPE=C3D10, ELSET=Eall\n");
  for (std::size_t e = 0; e < mesh.elements.size(); ++e) {
    d += QString::number(e + 1);
    for (std::int32_t n : mesh.elements[e]) d += QStringLiteral(", ") % QString::number(n + 1);
    d += QLatin1Char('\n');
  }
  // Scaled to N, mm, t and s: a modulus of 210 GPa becomes 210000 N/mm², a density of 7.85 g/cm³
  // 7.85e-09 t/mm³, and a specific heat of 500 J/(kg·K) 5e+08 mm²/(s²·K). Conductivity needs no
  // factor, as 1 W/(m·K) equals 1 mW/(mm·K).
  d += QStringLiteral("*MATERIAL, NAME=WERKSTOFF\n*ELASTIC\n") % plain(study.youngsModulus * 1000) %
       QStringLiteral(", ") % plain(study.poissonRatio) % QStringLiteral("\n*DENSITY\n") %
       g10(study.density * 1e-9) % QStringLiteral("\n*CONDUCTIVITY\n") % plain(study.conductivity) %
       QStringLiteral("\n*EXPANSION, ZERO=") % plain(T0) % QLatin1Char('\n') % g10(study.expansion * 1e-6) %
       QStringLiteral("\n*SPECIFIC HEAT\n") % g10(study.specificHeat * 1e6) %
       QStringLiteral("\n*SOLID SECTION, ELSET=Eall, MATERIAL=WERKSTOFF\n");
  // The body starts at the temperature at which its expansion is zero, so only the change from
  // there strains it.
  if (study.type == Study::ThermalStress)
    d += QStringLiteral("*INITIAL CONDITIONS, TYPE=TEMPERATURE\nNall, ") % plain(T0) % QLatin1Char('\n');

  if (study.type != Study::Thermal && !study.loads.empty()) {
    // Nodes on the border of two supports enter the set once.
    std::set<int> fixed;
    for (std::size_t i = 0; i < study.loads.size(); ++i)
      if (study.loads[i].kind == Load::Support) fixed.merge(facetNodes(mesh, facetsOf(i)));
    if (!fixed.empty()) {
      d += QStringLiteral("*NSET, NSET=FEST\n");
      int count = 0;
      // CalculiX reads at most 16 entries on a line of a node set, so a new line starts after
      // every twelfth.
      for (int n : fixed)
        d += QString::number(n + 1) % (++count % 12 == 0 ? QStringLiteral(",\n") : QStringLiteral(", "));
      d += QStringLiteral("\n*BOUNDARY\nFEST, 1, 3\n");
    }
  }

  switch (study.type) {
    case Study::Static:
      d += QStringLiteral("*STEP\n*STATIC\n");
      break;
    case Study::Thermal:
      d += QStringLiteral("*STEP\n*HEAT TRANSFER, STEADY STATE\n");
      break;
    case Study::ThermalStress:
      d += QStringLiteral("*STEP\n*COUPLED TEMPERATURE-DISPLACEMENT, STEADY STATE\n");
      break;
    case Study::Modal:
      d += QStringLiteral("*STEP\n*FREQUENCY\n") % QString::number(study.modeCount()) % QLatin1Char('\n');
      break;
    default:
      d += QStringLiteral("*STEP\n");
      break;
  }

  // Negative means not measured yet: the first heat source measures the body, later ones reuse the
  // value.
  double volume = -1;
  for (std::size_t i = 0; i < study.loads.size(); ++i) {
    const Load& load = study.loads[i];
    switch (load.kind) {
      case Load::Force:
        if (mechanical) writeForce(d, mesh, load, facetsOf(i));
        break;
      case Load::Pressure:
        if (mechanical) writeFacetCards(d, mesh, "*DLOAD", "P", facetsOf(i), plain(load.value));
        break;
      case Load::Gravity:
        if (mechanical) {
          const Vec3 u = load.unitDir();
          // 9810 mm/s² is 9.81 m/s², acting along the load's unit direction.
          d += QStringLiteral("*DLOAD\nEall, GRAV, 9810, ") % plain(u.x) % QStringLiteral(", ") % plain(u.y) %
               QStringLiteral(", ") % plain(u.z) % QLatin1Char('\n');
        }
        break;
      case Load::Temperature:
        if (thermal) {
          d += QStringLiteral("*BOUNDARY\n");
          // Degree of freedom 11 is the temperature in CalculiX.
          for (int n : facetNodes(mesh, facetsOf(i)))
            d +=
                QString::number(n + 1) % QStringLiteral(", 11, 11, ") % plain(load.value) % QLatin1Char('\n');
        }
        break;
      case Load::HeatFlux:
        // From W/m² to mW/mm²: 5000 becomes 5.
        if (thermal) writeFacetCards(d, mesh, "*DFLUX", "S", facetsOf(i), plain(load.value / 1000));
        break;
      case Load::Convection:
        // A film line takes the ambient temperature first, then the coefficient, where 25 W/(m²·K)
        // becomes 0.025 mW/(mm²·K).
        if (thermal)
          writeFacetCards(d, mesh, "*FILM", "F", facetsOf(i),
                          plain(load.ambient) % QStringLiteral(", ") % plain(load.value / 1000));
        break;
      case Load::HeatSource:
        if (thermal) {
          if (volume < 0) {
            volume = 0;
            if (!study.body.IsNull()) volume = model::shapeVolume(study.body);
          }
          // A missing body leaves the volume at 0 and the source is not written. Otherwise its
          // power is spread evenly in mW/mm³: 10 W in 20000 mm³ gives 0.5.
          if (volume > 0)
            d += QStringLiteral("*DFLUX\nEall, BF, ") % g12(load.value * 1000 / volume) % QLatin1Char('\n');
        }
        break;
      default:
        break;
    }
  }

  // The requested fields are those readCalculixResults looks for: U arrives as DISP, NT as NDTEMP,
  // S as STRESS and HFL as FLUX. A field dropped here stays empty in the result.
  switch (study.type) {
    case Study::Static:
      d += QStringLiteral("*NODE FILE\nU\n*EL FILE\nS\n");
      break;
    case Study::Thermal:
      d += QStringLiteral("*NODE FILE\nNT\n*EL FILE\nHFL\n");
      break;
    case Study::ThermalStress:
      d += QStringLiteral("*NODE FILE\nU, NT\n*EL FILE\nS, HFL\n");
      break;
    case Study::Modal:
      d += QStringLiteral("*NODE FILE\nU\n");
      break;
    default:
      break;
  }
  d += QStringLiteral("*END STEP\n");
  return d;
}

}  // namespace tvk::sim
