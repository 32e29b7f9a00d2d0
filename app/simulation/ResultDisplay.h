// A finished study's result as the view shows it: the fields a study type
// offers, the value per node of one field, the summary under the result
// rows, and the coloured, deformed boundary mesh that stands in the model's
// place in the 3D view.
#pragma once

#include "app/view/Scene.h"
#include "app/view/SceneLayer.h"
#include "app/view/Viewer.h"
#include "sim/Records.h"

#include <AIS_InteractiveObject.hxx>

#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tvk::app {

// One entry of the result combo: the item text and the field key.
struct ResultField {
  QString text;
  QString key;
};

// Static "vm", "disp", "safety"; thermal "temp", "flux"; thermal stress
// "vm", "temp", "disp", "safety"; modal one "mode<i>" per mode that has both
// a shape and a frequency.
std::vector<ResultField> resultFields(const sim::Result& result);

// One field's value per node with the legend's title, unit and direction,
// and the vectors that deform the mesh (null: none). An unknown key gives
// zeros and empty texts.
struct FieldValues {
  std::vector<double> values;
  QString title;
  QString unit;
  bool reversed = false;
  const std::vector<sim::Vec3>* deformation = nullptr;
};
FieldValues fieldValues(const sim::Result& result, const QString& key);

// The diagonal of the box around the mesh nodes (0 without nodes).
double meshDiagonal(const sim::Mesh& mesh);
// The largest length of the vectors (0 for none).
double largestLength(const std::vector<sim::Vec3>& vectors);
// The factor that draws the largest deformation `largest` as `slider` / 1000
// of the mesh diagonal; 0 for a deformation of no size.
double deformationScale(double diagonal, double largest, int slider);

// Every facet names nodes of the mesh.
bool facetsValid(const sim::Mesh& mesh);

// The safety factor rounded down to two decimals, so that the text never
// claims more safety than computed, coloured by what it shows.
QString safetyText(double safety);

// The summary table of the result's largest values and frequencies, and
// the result's note below it.
QString summaryTable(const sim::Result& result);
// The note on the exaggerated deformation, only for a still (not animated)
// deformed picture; else empty. A mode shape gets no factor: its size is
// arbitrary.
QString deformationNote(bool deformed, double scale, bool animated, bool modeShape);

// The coloured mesh in the 3D view, in the model's place, as a layer of the
// scene while it is shown: showing it hides the model's presentations,
// clearing it brings them back.
class ResultDisplay : public SceneLayer, public std::enable_shared_from_this<ResultDisplay> {
 public:
  ResultDisplay(Viewer* viewer, Scene* scene) : viewer_(viewer), scene_(scene) {}
  ~ResultDisplay() override;
  ResultDisplay(const ResultDisplay&) = delete;
  ResultDisplay& operator=(const ResultDisplay&) = delete;

  QString name() const override { return QStringLiteral("Simulationsergebnis"); }
  // Drawn again only when it marks itself.
  int marks() const override { return 0; }
  void draw(Scene& scene) override;

  // Replaces the shown mesh at once: the facets of `mesh` (checked before,
  // see facetsValid), each node moved by `scale` times its deformation
  // vector and coloured by its value within [vmin, vmax].
  void show(const sim::Mesh& mesh, const FieldValues& field, double vmin, double vmax, double scale);
  // Removes the mesh and its layer and shows the model again.
  void clear();
  // The next show meets a mesh of another result.
  void forgetMesh();
  // Hides the model's presentations while a result stands in their place.
  void hideModel();

  const Handle(AIS_InteractiveObject) & presentation() const { return presentation_; }

 private:
  void redraw();

  // The window may take its view down before the panel that shows this.
  QPointer<Viewer> viewer_;
  QPointer<Scene> scene_;
  Handle(AIS_InteractiveObject) presentation_;
  bool modelHidden_ = false;
  bool layered_ = false;
  // The surface of the mesh shown last, which every animation tick redraws:
  // the mesh node of each vertex and the triangles, vertices from 1.
  const sim::Mesh* surfaceOf_ = nullptr;
  std::vector<std::int32_t> vertexNodes_;
  std::vector<std::array<int, 3>> triangles_;
};

}  // namespace tvk::app
