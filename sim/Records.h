// The records that carry one finite-element study through the engine: the
// study with its loads, the quadratic tetrahedral mesh with its boundary
// facets, and the result of a run.
#pragma once

#include <QString>
#include <TopoDS_Shape.hxx>

#include <array>
#include <cstdint>
#include <vector>

namespace tvk::sim {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

struct Load {
  // Kind of load or support; the solvers ignore kinds the analysis type does not use.
  enum Kind : std::int32_t {
    Support = 0,      // "Einspannung"
    Force = 1,        // "Kraft", total N
    Pressure = 2,     // "Druck", MPa, positive into the body
    Gravity = 3,      // "Eigengewicht", 9810 mm/s² along dir
    Temperature = 4,  // "Temperatur", °C
    HeatFlux = 5,     // "Wärmestrom", W/m², positive into the body
    Convection = 6,   // "Konvektion", W/(m²·K) towards ambient
    HeatSource = 7,   // "Wärmequelle", total W in the volume
  };

  std::int32_t kind = Support;
  std::vector<TopoDS_Shape> faces;  // entries that are not faces are ignored
  double value = 0;
  Vec3 dir{0, 0, -1};   // need not have unit length
  double ambient = 20;  // °C

  // `dir` of unit length; a direction of length 1e-12 or less means −Z.
  Vec3 unitDir() const;
};

struct Study {
  enum Type : std::int32_t {
    Static = 0,         // "Statik"
    Thermal = 1,        // "Wärme"
    ThermalStress = 2,  // "Thermomechanik"
    Modal = 3,          // "Eigenfrequenzen"
  };

  std::int32_t type = Static;
  TopoDS_Shape body;
  QString materialName = QStringLiteral("Stahl");
  double youngsModulus = 210;  // GPa
  double poissonRatio = 0.3;
  double density = 7.85;             // g/cm³
  double yieldStrength = 235;        // MPa
  double conductivity = 50;          // W/(m·K)
  double expansion = 12;             // 1e-6/K
  double specificHeat = 470;         // J/(kg·K)
  double elementSize = 0;            // mm; not above 0 means automatic
  std::int32_t modes = 6;            // below 1 counts as 1
  double referenceTemperature = 20;  // °C
  std::vector<Load> loads;

  int modeCount() const { return modes < 1 ? 1 : modes; }
};

// One boundary triangle: `nodes` holds corners a, b, c with (b − a) × (c − a)
// pointing out of the body, then the mid-edge nodes of a–b, b–c and c–a.
struct Facet {
  std::int32_t element = 0;
  std::int32_t face = 0;  // 1 to 4, as CalculiX numbers the faces of C3D10
  std::array<std::int32_t, 6> nodes{};
};

// Ten nodes per element in C3D10 order: corners 0–3, then the mid-edge nodes
// of 0–1, 1–2, 2–0, 0–3, 1–3, 2–3.
struct Mesh {
  std::vector<Vec3> nodes;
  std::vector<std::array<std::int32_t, 10>> elements;
  std::vector<Facet> facets;
};

// Corner and mid-edge positions of the faces 1 to 4 of a C3D10 element.
inline constexpr int kFaceCorners[4][3] = {{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {2, 3, 0}};
inline constexpr int kFaceMidEdges[4][3] = {{4, 5, 6}, {7, 8, 4}, {8, 9, 5}, {9, 7, 6}};

struct Result {
  bool ok = false;
  QString message;
  QString note;  // what a user must know to read a good result right
  QString log;
  std::int32_t type = Study::Static;
  Mesh mesh;
  std::vector<Vec3> displacement;   // mm, per node
  std::vector<double> vonMises;     // MPa, per node
  std::vector<double> temperature;  // °C, per node
  std::vector<Vec3> heatFlux;       // W/m², per node
  std::vector<double> frequencies;  // Hz, ascending
  std::vector<std::vector<Vec3>> modeShapes;
  double yieldStrength = 0;  // MPa

  double maxVonMises() const;
  double maxDisplacement() const;
  double minSafety() const;
};

QString studyTypeName(std::int32_t type);
QString loadKindName(std::int32_t kind);

}  // namespace tvk::sim
