#include "app/dialogs/MeasuringModule.h"

#include "app/analysis/MeasurePanel.h"
#include "app/shell/ActiveTools.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MessageBoxes.h"
#include "app/shell/WindowContext.h"
#include "app/view/Scene.h"
#include "app/view/SectionPlane.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "model/Interference.h"

#include <QApplication>
#include <QToolButton>

namespace tvk::app {

namespace {

// The measuring panel's right edge keeps this distance from the view's.
constexpr int kMeasureMargin = 14;
// Below the view cube and its axis triad, whose "X" reaches about 200 px down.
constexpr int kMeasureTop = 214;
// Faces, edges and vertices: what can be measured.
constexpr int kMeasureFilter = Scene::PickFaces | Scene::PickEdges | Scene::PickVertices;

const QString kMeasure = QStringLiteral("measure");

void closeMeasuring(WindowContext& context, QObject* panel) {
  context.tools().remove(kMeasure);
  panel->deleteLater();
  context.scene()->setSelectionFilter(Scene::kDefaultFilter);
}

std::vector<Pick> currentPicks(const Scene& scene) {
  const QList<Pick> picks = scene.selection();
  return {picks.begin(), picks.end()};
}

}  // namespace

void MeasuringModule::addCommands() {
  addCommand(context_, QStringLiteral("measure"), [this] { toggleMeasurePanel(); });
  addCommand(context_, QStringLiteral("section"), [this] { toggleSectionView(); });
  addCommand(context_, QStringLiteral("interference"), [this] { checkInterference(); });
}

void MeasuringModule::toggleMeasurePanel() {
  if (QObject* open = context_.tools().owner(kMeasure)) {
    closeMeasuring(context_, open);
    return;
  }
  auto* panel = new MeasurePanel(context_.viewerArea());
  context_.tools().open({.name = kMeasure,
                         .kind = ActiveTool::Tool,
                         .owner = panel,
                         .takeSelection = {},
                         .takeKey = {},
                         .close = [this, panel] { closeMeasuring(context_, panel); }});
  context_.scene()->setSelectionFilter(kMeasureFilter);
  panel->updateSelection(currentPicks(*context_.scene()));
  panel->adjustSize();
  panel->move(context_.viewerArea()->width() - panel->width() - kMeasureMargin, kMeasureTop);
  panel->show();
  panel->raise();
  QObject::connect(context_.viewer(), &Viewer::selectionChanged, panel,
                   [this, panel] { panel->updateSelection(currentPicks(*context_.scene())); });
}

void MeasuringModule::toggleSectionView() {
  context_.setSectionActive(!context_.sectionActive());
  if (!context_.sectionActive()) {
    context_.viewer()->setClipPlane(nullptr);
    context_.showToast(QStringLiteral("Schnittansicht aus"), false);
    return;
  }
  const SectionPlane section =
      sectionPlaneFor(context_.scene()->selection(), context_.document()->document().finalState.bodies);
  context_.viewer()->setClipPlane(&section.plane);
  context_.showToast(section.message, false);
}

void MeasuringModule::checkInterference() {
  const model::Document& document = context_.document()->document();
  if (document.finalState.bodies.size() < 2) {
    context_.showToast(QStringLiteral("Für eine Kollisionsprüfung werden mindestens zwei Körper benötigt"),
                       true);
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const model::InterferenceResult result = model::findInterferences(document.finalState.bodies);
  QApplication::restoreOverrideCursor();

  const QStringList lines =
      model::interferenceReport(result, [&document](int id) { return document.bodyName(id); });
  if (lines.isEmpty()) {
    context_.scene()->clearBooleanPreview();
    context_.showToast(model::noInterferenceText(result.unchecked), false);
    return;
  }
  context_.scene()->showBooleanPreview(result.common, QStringLiteral("cut"));
  showInfoBox(context_.parent(), QStringLiteral("Kollisionen"), lines.join(QLatin1Char('\n')));
}

}  // namespace tvk::app
