// What the window does when the document, the view, the model tree, the
// timeline or the command panel report something, and its keys.
#include "app/shell/MainWindow.h"

#include "app/panel/CommandPanel.h"
#include "app/shell/ActiveTools.h"
#include "app/shell/DocumentController.h"
#include "app/shell/FacePlane.h"
#include "app/shell/NewFeatureDefaults.h"
#include "app/shell/Ribbon.h"
#include "app/shell/StepStatus.h"
#include "app/shell/WindowModule.h"
#include "app/shell/WindowTools.h"
#include "app/tree/Browser.h"
#include "app/tree/Timeline.h"
#include "app/view/Scene.h"
#include "app/view/SelectionSummary.h"
#include "app/view/Viewer.h"

#include "app/view/Pick.h"
#include "io/KernelGuard.h"
#include "model/Document.h"
#include "model/ExecContext.h"
#include "model/Origin.h"
#include "model/SketchVisibility.h"
#include "sketch/Sketch.h"

#include <TopoDS.hxx>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <cmath>

namespace tvk::app {

namespace {

constexpr int kBodyHighlightMs = 900;

// The sketch editor's tool on the stack (SketchEditing::openEditor).
const QString kSketchTool = QStringLiteral("sketch");

// What sketch mode keeps while it runs: the rollback it restores when the
// sketch ends, and the sketch this start created (0: an existing one is
// edited), which goes away again when it ends empty.
struct SketchSession {
  int savedRollback = -1;
  int newSketch = 0;
};

}  // namespace

void MainWindow::refreshAll() {
  scene->markDirty(SceneLayer::All);
  browser->refresh();
  timeline->update();
  timeline->updateGeometry();
  refreshStatus();
}

void MainWindow::setStatusText(const QString& text) {
  statusLabel->setText(text);
}

bool MainWindow::busy() const {
  return (commandPanel && commandPanel->featureId != 0) || matePanel();
}

QWidget* MainWindow::matePanel() const {
  return qobject_cast<QWidget*>(tools->owner(QStringLiteral("matePanel")));
}

void MainWindow::cancelEditing() {
  if (commandPanel && commandPanel->featureId != 0) commandPanel->cancel();
  if (sketchEditor) finishSketch(false);
}

namespace {

// What of the scene an edit's change touches.
int sceneMarks(int what) {
  int marks = 0;
  if (what & Edit::Appearance) marks |= SceneLayer::Colours;
  if (what & Edit::Visibility) marks |= SceneLayer::Visibility;
  if (what &
      (Edit::Features | Edit::Rollback | Edit::Parameters | Edit::Assembly | Edit::Sketch | Edit::Whole))
    marks |= SceneLayer::Document | SceneLayer::Visibility;
  return marks;
}

}  // namespace

// Once per recompute: the scene is marked here, never by the one who edited,
// and refreshes once the event loop turns.
void MainWindow::onDocumentChanged(int what) {
  if (const std::vector<int>* ids = documentController->changedIds())
    scene->markBodies(sceneMarks(what), *ids);
  else
    scene->markDirty(sceneMarks(what));
  timeline->update();
  timeline->updateGeometry();
  // A commit that found nothing changed is no later step.
  if (what != 0) forgetStepStatus(*statusLabel);
  refreshStatus();
  for (const auto& module : modules->all()) module->documentChanged();
  // A feature that did less than asked says so once, beside its timeline mark.
  const QStringList warnings = documentController->takeNewWarnings();
  if (!warnings.isEmpty()) showToast(warnings.first(), true);
}

void MainWindow::onStructureChanged() {
  browser->refresh();
  timeline->update();
  timeline->updateGeometry();
}

void MainWindow::onReleaseRevoked(const QString& revision) {
  showToast(
      QStringLiteral("Freigegebener Stand (Rev. %1) wurde geändert – Freigabe zurückgenommen").arg(revision),
      true);
}

void MainWindow::onViewerInitialized() {
  // The camera is fitted to what is shown: the scene is brought up to date first.
  scene->markDirty(SceneLayer::All);
  scene->flush();
  viewer->setStandardView(V3d_XposYnegZpos, false);
  viewer->fitAll(false);
}

void MainWindow::onSelectionChanged() {
  if (tools->offerSelection()) return;
  for (const auto& module : modules->all())
    if (module->takeSelection()) return;
  const QList<Pick> picks = scene->selection();
  selectionLabel->setText(selectionSummary(picks, documentController->document()));
}

void MainWindow::onCommandPanelFinished() {
  tools->remove(QStringLiteral("featurePanel"));
  commandPanel->hide();
  timeline->activeFeatureId = 0;
  timeline->update();
  refreshStatus();
  layoutOverlays();
}

void MainWindow::onBrowserToggleVisible(int kind, int id) {
  if (kind != Browser::ComponentRow) {
    toggleHidden(id);
    return;
  }
  // Without the component the commit only rebuilds.
  if (model::Component* component = documentController->document().findComponent(id))
    component->hidden = !component->hidden;
  documentController->apply(
      {Edit::Assembly | Edit::Visibility, QStringLiteral("Komponente ein-/ausblenden"), {}});
}

void MainWindow::onBrowserOriginToggled(bool on) {
  scene->setOriginVisible(on);
  browser->setOriginVisible(on);
}

void MainWindow::onBrowserEditRequested(int kind, int id) {
  switch (kind) {
    case Browser::SketchRow:
      editSketch(id);
      break;
    case Browser::DatumPlaneRow:
    case Browser::DatumAxisRow:
      editFeature(id);
      break;
    case Browser::BodyRow:
      showAppearanceDialog(id);
      break;
    case Browser::ParametersRow:
      showParametersDialog();
      break;
    default:
      break;
  }
}

void MainWindow::onBrowserBodySelected(int id) {
  scene->clearSelection();
  scene->highlightBody(id, true);
  QTimer::singleShot(kBodyHighlightMs, this, [this, id] { scene->highlightBody(id, false); });
}

void MainWindow::onTimelineSelected(int featureId) {
  if (commandPanel->featureId != 0) commandPanel->toggleFeature(featureId);
}

void MainWindow::onTitleSave() {
  save();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  if (tools->offerKey(event)) return;
  if (event->key() == Qt::Key_Escape) {
    if (tools->closeTop()) return;
    scene->clearSelection();
  }
  QMainWindow::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!confirmDiscard()) {
    event->ignore();
    return;
  }
  saveGeometry();
  QMainWindow::closeEvent(event);
}

void MainWindow::setSketchRibbon(bool on) {
  ribbon->setPageVisible(ribbonPages.sketchPage, on);
  ribbon->setPageVisible(ribbonPages.solidPage, !on);
  ribbon->setPageVisible(ribbonPages.assemblyPage, !on);
  ribbon->setCurrentPage(on ? ribbonPages.sketchPage : ribbonPages.solidPage);
}

void MainWindow::startSketch(const QJsonObject& reference) {
  if (tools->holdsCommands()) return;
  if (reference.isEmpty()) {
    openPickPlanePrompt(*this);
    scene->setSelectionFilter(Scene::PickFaces | Scene::PickPlanes);  // what a sketch can lie on
    scene->setOriginVisible(true);
    if (!documentController->modelHasBody()) viewer->fitAll(true);
    showToast(QStringLiteral("Ebene oder ebene Fläche für die Skizze wählen"), false);
    setStatusText(QStringLiteral("Skizze: Ebene oder ebene Fläche anklicken · Esc bricht ab"));
    return;
  }
  scene->setOriginVisible(false);
  model::Feature* sketch = documentController->document().addSketch(reference, -1);
  documentController->apply({Edit::Features | Edit::Sketch, {}, {}});
  editSketch(sketch->id);
  if (auto* session = tools->state<SketchSession>(kSketchTool)) session->newSketch = sketch->id;
}

void MainWindow::takePlanePick(const Pick& pick) {
  QJsonObject reference;
  if (pick.kind == Pick::Face) {
    // A face the kernel cannot describe is refused like a curved one.
    try {
      if (planeOfPlanarFace(pick.shape))
        reference = model::Document::faceRef(pick.id, TopoDS::Face(pick.shape));
    } catch (...) {
      io::logFailure("Ebene Fläche");
      reference = {};
    }
    if (reference.isEmpty()) {
      showToast(QStringLiteral("Bitte eine ebene Fläche wählen"), true);
      scene->clearSelection();
      return;
    }
  } else if (pick.kind == Pick::DatumPlane) {
    reference = model::datumRef(pick.id);
  } else if (pick.kind == Pick::OriginPlane) {
    reference = model::datumRef(pick.id);
  } else {
    return;
  }
  tools->remove(QStringLiteral("pickPlane"));
  scene->clearSelection();
  startSketch(reference);
}

void MainWindow::editSketch(int featureId) {
  model::Document& document = documentController->document();
  const int index = document.featureIndex(featureId);
  if (tools->holdsCommands() || index < 0) return;
  const int savedRollback = document.rollback;
  // One recompute and, with the marks below, one refresh of the scene.
  documentController->apply({Edit::Rollback, {}, [index](model::Document& d) {
                               d.rollback = index + 1 < int(d.features.size()) ? index + 1 : -1;
                             }});
  scene->setEditedSketch(featureId);
  scene->setOriginVisible(false);
  scene->setSelectionFilter(0);
  if (auto* editing = modules->find<SketchEditing>()) editing->openEditor(featureId);
  tools->keep(kSketchTool, SketchSession{.savedRollback = savedRollback, .newSketch = 0});
  setSketchRibbon(true);
  hud->show();
  setStatusText(
      QStringLiteral("Skizze: L Linie · R Rechteck · C Kreis · A Bogen · D Bemaßung · T Stutzen · X "
                     "Konstruktion · Enter beendet"));
  timeline->activeFeatureId = featureId;
  timeline->update();
  refreshStatus();
  layoutOverlays();
  viewer->setFocus(Qt::OtherFocusReason);
}

void MainWindow::finishSketch(bool keep) {
  if (!sketchEditor) return;
  // Read before the editor goes, which takes its tool off the stack.
  const SketchSession* kept = tools->state<SketchSession>(kSketchTool);
  const bool restoresRollback = kept != nullptr;
  const SketchSession session = kept ? *kept : SketchSession{};
  tools->remove(kSketchTool);
  const int featureId = modules->find<SketchEditing>()->closeEditor();
  model::Document& document = documentController->document();
  if (restoresRollback) document.rollback = session.savedRollback;
  scene->setEditedSketch(0);
  hud->hide();
  setSketchRibbon(false);
  scene->setSelectionFilter(Scene::kDefaultFilter);
  const model::Feature* feature = document.findFeature(featureId);
  const bool isNew = session.newSketch == featureId;
  // Only a sketch this start created goes away when it ends empty; one the
  // user emptied is an edit like any other.
  const bool emptyNew = isNew && feature && feature->sketch && feature->sketch->entities.empty();
  if (!keep || emptyNew) {
    documentController->revert();
  } else {
    documentController->apply(
        {Edit::Sketch,
         feature ? feature->name + QStringLiteral(" bearbeiten") : QStringLiteral("Skizze"),
         {}});
    if (isNew) showToast(QStringLiteral("Skizze fertig – mit E extrudieren"), false);
  }
  timeline->activeFeatureId = 0;
  timeline->update();
  setStatusText(QStringLiteral("Bereit"));
  refreshStatus();
  layoutOverlays();
}

void MainWindow::createFeature(const QString& type, const QJsonObject& params) {
  if (tools->holdsCommands()) return;
  model::Document& document = documentController->document();
  const QJsonObject filled = newFeatureParams(document, type, params, scene->selection());
  scene->clearSelection();
  if (type == QLatin1String("extrude") || type == QLatin1String("revolve") || type == QLatin1String("hole"))
    turnFromAxisView();
  model::Feature* feature = document.addFeature(type, filled, -1);
  documentController->apply({Edit::Features, {}, {}});
  openFeaturePanelTool(*this);
  commandPanel->edit(feature->id, true);
  timeline->activeFeatureId = feature->id;
  timeline->update();
  refreshStatus();
  frameBesideOverlays();
}

void MainWindow::turnFromAxisView() {
  if (viewer->view.IsNull()) return;
  double dx = 0, dy = 0, dz = 0;
  viewer->view->Proj(dx, dy, dz);
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (length <= 0) return;
  // Looking straight along a main axis, a profile or a hole point is seen edge-on.
  constexpr double kAxisView = 0.99;
  if (std::abs(dx / length) > kAxisView || std::abs(dy / length) > kAxisView ||
      std::abs(dz / length) > kAxisView)
    viewer->setStandardView(V3d_XposYnegZpos, true);
}

void MainWindow::editFeature(int featureId) {
  const model::Feature* feature = documentController->document().findFeature(featureId);
  if (!feature || tools->holdsCommands()) return;
  if (feature->type == QLatin1String("sketch")) {
    editSketch(featureId);
    return;
  }
  openFeaturePanelTool(*this);
  commandPanel->edit(featureId, false);
  timeline->activeFeatureId = featureId;
  timeline->update();
  refreshStatus();
  frameBesideOverlays();
}

void MainWindow::deleteFeature(int featureId) {
  // A sketch or feature being edited would outlive its own deletion.
  if (tools->holdsCommands()) return;
  model::Document& document = documentController->document();
  const model::Feature* feature = document.findFeature(featureId);
  if (!feature) return;
  const QString name = feature->name;
  documentController->apply({Edit::Features, name + QStringLiteral(" löschen"),
                             [featureId](model::Document& d) { d.removeFeature(featureId); }});
  int failing = 0;
  for (const auto& f : document.features)
    if (!f->error.isEmpty()) ++failing;
  if (failing > 0)
    showToast(
        QStringLiteral("%1 gelöscht – %2 abhängige(s) Feature(s) haben jetzt Fehler (Rückgängig mit Strg+Z)")
            .arg(name)
            .arg(failing),
        true);
  else
    showToast(name + QStringLiteral(" gelöscht"), false);
}

void MainWindow::rollbackTo(int position) {
  if (tools->holdsCommands()) return;
  documentController->apply({Edit::Rollback, QStringLiteral("Zeitachse verschieben"),
                             [position](model::Document& d) { d.rollback = position; }});
}

void MainWindow::toggleHidden(int id) {
  model::Document& document = documentController->document();
  // A sketch is hidden as the model shows it: used ones until the user shows
  // them, unused ones until the user hides them.
  const model::Feature* feature = document.findFeature(id);
  const auto entry = document.hidden.find(id);
  const bool hidden = feature && feature->type == QLatin1String("sketch")
                          ? !model::sketchShown(document, id, model::usedSketchIds(document))
                          : entry != document.hidden.end() && entry->second;
  documentController->apply({Edit::Visibility,
                             hidden ? QStringLiteral("Einblenden") : QStringLiteral("Ausblenden"),
                             [id, hidden](model::Document& d) { d.hidden[id] = !hidden; }});
}

}  // namespace tvk::app
