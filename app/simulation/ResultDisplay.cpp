#include "app/simulation/ResultDisplay.h"

#include "app/theme/Theme.h"
#include "app/view/ColorRamp.h"
#include "app/view/FieldOverlay.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "drawing/NumberFormat.h"

#include <AIS_InteractiveContext.hxx>
#include <AIS_Triangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <TColStd_HArray1OfInteger.hxx>

#include <algorithm>
#include <array>
#include <cmath>

namespace tvk::app {

namespace {

constexpr double kSafetyCap = 10;

double length(const sim::Vec3& v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

std::vector<double> lengths(const std::vector<sim::Vec3>& vectors) {
  std::vector<double> out(vectors.size());
  std::transform(vectors.begin(), vectors.end(), out.begin(), length);
  return out;
}

// The ramp packed as AIS_Triangulation reads a colour (red in the lowest
// byte, alpha in the top one), at steps far finer than a colour channel's,
// so that a tick of the animation does not build a QColor per vertex.
constexpr int kRampSteps = 4096;

const std::array<Standard_Integer, kRampSteps>& packedRamp() {
  static const auto table = [] {
    std::array<Standard_Integer, kRampSteps> packed{};
    for (int i = 0; i < kRampSteps; ++i) {
      const QColor c = colorRamp(double(i) / (kRampSteps - 1));
      packed[std::size_t(i)] = static_cast<Standard_Integer>(0xFF000000u | quint32(c.blue()) << 16 |
                                                             quint32(c.green()) << 8 | quint32(c.red()));
    }
    return packed;
  }();
  return table;
}

Standard_Integer packedColour(double t) {
  if (!(t > 0)) t = 0;  // also a t that is no number, as the ramp does
  if (t > 1) t = 1;
  return packedRamp()[std::size_t(t * (kRampSteps - 1) + 0.5)];
}

QString row(const QString& label, const QString& value) {
  return QStringLiteral("<tr><td style='padding-right:12px;color:%1'>%2</td><td><b>%3</b></td></tr>")
      .arg(Theme::instance().textLabel.name(), label, value);
}

}  // namespace

std::vector<ResultField> resultFields(const sim::Result& result) {
  const ResultField vm{QStringLiteral("Vergleichsspannung (von Mises)"), QStringLiteral("vm")};
  const ResultField disp{QStringLiteral("Verschiebung"), QStringLiteral("disp")};
  const ResultField safety{QStringLiteral("Sicherheitsfaktor"), QStringLiteral("safety")};
  const ResultField temp{QStringLiteral("Temperatur"), QStringLiteral("temp")};
  const ResultField flux{QStringLiteral("Wärmestromdichte"), QStringLiteral("flux")};
  switch (result.type) {
    case sim::Study::Static:
      return {vm, disp, safety};
    case sim::Study::Thermal:
      return {temp, flux};
    case sim::Study::ThermalStress:
      return {vm, temp, disp, safety};
    case sim::Study::Modal: {
      std::vector<ResultField> modes;
      for (std::size_t i = 0; i < result.modeShapes.size() && i < result.frequencies.size(); ++i)
        modes.push_back({QStringLiteral("Eigenform %1 – %2 Hz")
                             .arg(i + 1)
                             .arg(drawing::formatNumber(result.frequencies[i], 1)),
                         QStringLiteral("mode%1").arg(i)});
      return modes;
    }
    default:
      return {};
  }
}

FieldValues fieldValues(const sim::Result& result, const QString& key) {
  FieldValues f;
  const std::size_t n = result.mesh.nodes.size();
  f.values.assign(n, 0.0);
  if (!result.displacement.empty()) f.deformation = &result.displacement;
  if (key == QLatin1String("vm")) {
    f.values = result.vonMises;
    f.title = QStringLiteral("Vergleichsspannung");
    f.unit = QStringLiteral("MPa");
  } else if (key == QLatin1String("disp")) {
    f.values = lengths(result.displacement);
    f.title = QStringLiteral("Verschiebung");
    f.unit = QStringLiteral("mm");
  } else if (key == QLatin1String("safety")) {
    f.values.resize(result.vonMises.size());
    for (std::size_t i = 0; i < result.vonMises.size(); ++i) {
      const double sv = result.vonMises[i];
      f.values[i] = std::min(sv > 1e-9 ? result.yieldStrength / sv : kSafetyCap, kSafetyCap);
    }
    f.title = QStringLiteral("Sicherheit");
    f.reversed = true;
  } else if (key == QLatin1String("temp")) {
    f.values = result.temperature;
    f.title = QStringLiteral("Temperatur");
    f.unit = QStringLiteral("°C");
  } else if (key == QLatin1String("flux")) {
    f.values = lengths(result.heatFlux);
    f.title = QStringLiteral("Wärmestrom");
    f.unit = QStringLiteral("W/m²");
  } else if (key.startsWith(QLatin1String("mode"))) {
    bool number = false;
    int mode = key.mid(4).toInt(&number);
    if (!number) mode = 0;
    f.deformation = nullptr;
    if (mode >= 0 && std::size_t(mode) < result.modeShapes.size()) {
      f.deformation = &result.modeShapes[std::size_t(mode)];
      f.values = lengths(*f.deformation);
    }
    f.title = QStringLiteral("Eigenform %1").arg(mode + 1);
    f.unit = QStringLiteral("rel.");
  }
  // A vector field of another length than the mesh cannot move its nodes.
  if (f.deformation && f.deformation->size() != n) f.deformation = nullptr;
  return f;
}

double meshDiagonal(const sim::Mesh& mesh) {
  const auto& nodes = mesh.nodes;
  if (nodes.empty()) return 0;
  sim::Vec3 lo = nodes.front(), hi = nodes.front();
  for (const sim::Vec3& p : nodes) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  return length({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
}

double largestLength(const std::vector<sim::Vec3>& vectors) {
  double largest = 0;
  for (const sim::Vec3& v : vectors) largest = std::max(largest, v.x * v.x + v.y * v.y + v.z * v.z);
  return std::sqrt(largest);
}

double deformationScale(double diagonal, double largest, int slider) {
  if (largest <= 1e-15) return 0;
  return diagonal * (slider / 100.0 * 0.1) / largest;
}

bool facetsValid(const sim::Mesh& mesh) {
  const auto n = static_cast<std::int64_t>(mesh.nodes.size());
  for (const sim::Facet& facet : mesh.facets)
    for (std::int32_t node : facet.nodes)
      if (node < 0 || node >= n) return false;
  return true;
}

QString safetyText(double safety) {
  // The small addend keeps 1,15 (stored as 1,1499…) from losing a digit.
  const double shown = std::floor(safety * 100 + 1e-9) / 100;
  const char* colour = shown < 1 ? "#ff6b6b" : shown < 1.5 ? "#ffb84d" : "#5be38c";
  return QStringLiteral("<span style='color:%1'>%2</span>")
      .arg(QLatin1String(colour), drawing::formatNumber(shown, 2));
}

QString summaryTable(const sim::Result& result) {
  QString html = QStringLiteral("<table>");
  if (!result.vonMises.empty()) {
    html += row(QStringLiteral("Größte Spannung"), drawing::formatNumber(result.maxVonMises(), 1) + " MPa");
    html += row(QStringLiteral("Sicherheit gegen Fließen"), safetyText(result.minSafety()));
  }
  if (!result.displacement.empty())
    html += row(QStringLiteral("Größte Verschiebung"),
                drawing::formatNumber(result.maxDisplacement(), 4) + " mm");
  if (!result.temperature.empty()) {
    const auto [lo, hi] = std::minmax_element(result.temperature.begin(), result.temperature.end());
    html +=
        row(QStringLiteral("Temperatur"),
            QStringLiteral("%1 … %2 °C").arg(drawing::formatNumber(*lo, 1), drawing::formatNumber(*hi, 1)));
  }
  if (!result.frequencies.empty()) {
    QStringList first;
    for (std::size_t i = 0; i < result.frequencies.size() && i < 6; ++i)
      first << drawing::formatNumber(result.frequencies[i], 1);
    html += row(QStringLiteral("Eigenfrequenzen"), first.join(QStringLiteral(" · ")) + " Hz");
  }
  html += QStringLiteral("</table>");
  if (!result.note.isEmpty()) html += QStringLiteral("<p>%1</p>").arg(result.note.toHtmlEscaped());
  return html;
}

QString deformationNote(bool deformed, double scale, bool animated, bool modeShape) {
  if (!deformed || scale == 0 || animated) return {};
  // A mode shape has a form but no size of its own.
  if (modeShape)
    return QStringLiteral("<span style='color:%1'>Eigenform: Ausschlag nicht maßstäblich</span>")
        .arg(Theme::instance().textLabel.name());
  return QStringLiteral("<span style='color:%1'>Verformung %2-fach überhöht</span>")
      .arg(Theme::instance().textLabel.name(), drawing::formatNumber(scale, 0));
}

// Its owner clears it; the last holder may be a scene that is going down.
ResultDisplay::~ResultDisplay() = default;

void ResultDisplay::hideModel() {
  if (modelHidden_ || !scene_ || !viewer_) return;
  scene_->setModelHidden(true);
  modelHidden_ = true;
}

void ResultDisplay::forgetMesh() {
  surfaceOf_ = nullptr;
  vertexNodes_.clear();
  triangles_.clear();
}

void ResultDisplay::show(const sim::Mesh& mesh, const FieldValues& field, double vmin, double vmax,
                         double scale) {
  if (surfaceOf_ != &mesh) {
    // Each mesh node a facet uses becomes one vertex, numbered in the order
    // of first use.
    forgetMesh();
    std::vector<int> vertexOf(mesh.nodes.size(), 0);
    vertexNodes_.reserve(mesh.facets.size() * 3);
    triangles_.reserve(mesh.facets.size() * 4);
    for (const sim::Facet& facet : mesh.facets) {
      int n[6];
      for (int i = 0; i < 6; ++i) {
        int& vertex = vertexOf[std::size_t(facet.nodes[std::size_t(i)])];
        if (vertex == 0) {
          vertexNodes_.push_back(facet.nodes[std::size_t(i)]);
          vertex = int(vertexNodes_.size());
        }
        n[i] = vertex;
      }
      // Corners 0 1 2, mid-edges 3 (0–1), 4 (1–2), 5 (2–0): four flat triangles.
      triangles_.push_back({n[0], n[3], n[5]});
      triangles_.push_back({n[3], n[1], n[4]});
      triangles_.push_back({n[5], n[4], n[2]});
      triangles_.push_back({n[3], n[4], n[5]});
    }
    surfaceOf_ = &mesh;
  }
  const int vertices = int(vertexNodes_.size());
  const int triangles = int(triangles_.size());

  Handle(Poly_Triangulation) surface = new Poly_Triangulation(vertices, triangles, false, false);
  Handle(TColStd_HArray1OfInteger) colours = new TColStd_HArray1OfInteger(1, std::max(vertices, 1));
  const bool moved = field.deformation && scale != 0;
  const double span = vmax - vmin;
  for (int v = 0; v < vertices; ++v) {
    const auto node = std::size_t(vertexNodes_[std::size_t(v)]);
    sim::Vec3 p = mesh.nodes[node];
    if (moved) {
      const sim::Vec3& d = (*field.deformation)[node];
      p = {p.x + scale * d.x, p.y + scale * d.y, p.z + scale * d.z};
    }
    surface->SetNode(v + 1, gp_Pnt(p.x, p.y, p.z));
    double t = (field.values[node] - vmin) / span;
    if (field.reversed) t = 1 - t;
    colours->SetValue(v + 1, packedColour(t));
  }
  for (int k = 0; k < triangles; ++k) {
    const std::array<int, 3>& t = triangles_[std::size_t(k)];
    surface->SetTriangle(k + 1, Poly_Triangle(t[0], t[1], t[2]));
  }

  Handle(AIS_Triangulation) shown = new AIS_Triangulation(surface);
  shown->SetColors(colours);
  shown->SetMaterial(fieldOverlayMaterial());

  presentation_ = shown;
  hideModel();
  if (!scene_ || !viewer_) return;
  if (layered_) {
    scene_->markDirty(this);
  } else {
    scene_->addLayer(shared_from_this());
    layered_ = true;
  }
  // A tick of the animation shows its frame now, not a turn of the loop later.
  scene_->flush();
}

void ResultDisplay::draw(Scene& scene) {
  if (!presentation_.IsNull()) scene.addUnpickable(presentation_, 0);
}

void ResultDisplay::clear() {
  // A window closing takes its view down first; the scene then has nothing
  // left to show the model in.
  const bool viewAlive = viewer_ && !viewer_->context.IsNull();
  if (layered_ && scene_ && viewAlive) scene_->removeLayer(this);
  layered_ = false;
  presentation_.Nullify();
  forgetMesh();
  if (modelHidden_ && scene_ && viewAlive) scene_->setModelHidden(false);
  modelHidden_ = false;
  redraw();
}

void ResultDisplay::redraw() {
  if (viewer_) viewer_->requestRedraw();
}

}  // namespace tvk::app
