#include "app/sketcher/SketchEditor.h"

#include "app/shell/ActiveTools.h"
#include "app/shell/DocumentController.h"
#include "app/shell/WindowContext.h"
#include "app/sketcher/SketchOverlay.h"
#include "app/sketcher/SketchTools.h"
#include "app/theme/Theme.h"
#include "app/view/OcctColor.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "model/Origin.h"
#include "model/expr/Expression.h"
#include "sketch/SketchJson.h"
#include "sketch/Solver.h"

#include <Aspect_Grid.hxx>
#include <gp_Vec.hxx>

#include <QEvent>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace tvk::app {

namespace {

constexpr double kGridStartStep = 10;
constexpr double kGridMinPixels = 12;
constexpr double kGridMaxPixels = 80;
constexpr double kGridStepFactor = 5;
constexpr double kGridExtentSteps = 200;

}  // namespace

SketchEditor::SketchEditor(WindowContext* windowContext, int sketchId)
    : QObject(windowContext->parent()),
      context_(windowContext),
      viewer_(windowContext->viewer()),
      featureId_(sketchId) {
  const model::Document& document = context_->document()->document();
  const auto entry = document.finalState.sketches.find(featureId_);
  plane_ = entry != document.finalState.sketches.end() ? entry->second.plane : model::originPlane(-1);
  makeTools();

  overlay_ = new SketchOverlay(this, viewer_);
  overlay_->show();
  viewer_->installEventFilter(this);
  viewer_->afterEachFrame(overlay_, [this] { overlay_->update(); });
  // The follower moves the value editor only where it has moved; it may run
  // after every composition.
  connect(viewer_, &QOpenGLWidget::frameSwapped, this, &SketchEditor::followValueEditor);
  viewer_->inputHandler = this;

  const Theme& theme = Theme::instance();
  const double step = gridStep(viewer_->pixelSize());
  const Handle(V3d_Viewer)& grid = viewer_->v3dViewer;
  grid->SetPrivilegedPlane(plane_);
  grid->SetRectangularGridValues(0, 0, step, step, 0);
  grid->SetRectangularGridGraphicValues(kGridExtentSteps * step, kGridExtentSteps * step, 0);
  grid->ActivateGrid(Aspect_GT_Rectangular, Aspect_GDM_Lines);
  grid->Grid()->SetColors(toOcctColor(Theme::mix(theme.bg2, theme.lineBright, 0.55)),
                          toOcctColor(Theme::mix(theme.bg2, theme.accent, 0.35)));

  solveAndAnalyse();
}

SketchEditor::~SketchEditor() {
  if (valueEditor_) valueEditor_->deleteLater();
  if (viewer_->inputHandler == this) viewer_->inputHandler = nullptr;
  viewer_->removeEventFilter(this);
  viewer_->v3dViewer->DeactivateGrid();
  delete overlay_;
  overlay_ = nullptr;
  viewer_->requestRedraw();
}

double SketchEditor::gridStep(double pixelSize) {
  if (!(pixelSize > 0) || !std::isfinite(pixelSize)) return kGridStartStep;
  double step = kGridStartStep;
  while (step / pixelSize < kGridMinPixels) step *= kGridStepFactor;
  while (step / pixelSize > kGridMaxPixels) step /= kGridStepFactor;
  return step;
}

model::Feature* SketchEditor::sketchFeature() const {
  return context_->document()->document().findFeature(featureId_);
}

sketch::Sketch* SketchEditor::sketch() const {
  const model::Feature* feature = sketchFeature();
  return feature ? feature->sketch.get() : nullptr;
}

void SketchEditor::repaint() {
  if (overlay_) overlay_->update();
}

void SketchEditor::solveAndAnalyse() {
  sketch::Sketch* s = sketch();
  unsatisfied_.clear();
  if (!s) {
    determined_.clear();
    freeDegrees_ = 0;
    return;
  }
  const sketch::SolveResult solved = sketch::solveSketch(*s);
  unsatisfied_.insert(solved.violated.begin(), solved.violated.end());
  freeDegrees_ = sketch::analyzeDof(*s, &determined_).dof;
}

void SketchEditor::refresh() {
  // Undo, redo or a deletion may take away what the dimension or constraint
  // tool picked so far; the next pick must not build on a missing element.
  if (const sketch::Sketch* s = sketch(); s && (tool_ == Dimension || tool_ == Constraint))
    std::erase_if(picks(), [s](int id) { return !s->findEntity(id); });
  solveAndAnalyse();
  context_->document()->apply({Edit::Sketch, {}, {}});
  repaint();
  Q_EMIT changed();
}

void SketchEditor::pushUndo() {
  if (const sketch::Sketch* s = sketch()) pushUndoState(sketch::sketchToJson(*s));
}

void SketchEditor::pushUndoState(QJsonObject state) {
  undoStack_.push_back(std::move(state));
  if (undoStack_.size() > size_t(kUndoLimit))
    undoStack_.erase(undoStack_.begin(), undoStack_.end() - kUndoLimit);
  redoStack_.clear();
}

void SketchEditor::undo() {
  sketch::Sketch* s = sketch();
  if (undoStack_.empty() || !s) return;
  redoStack_.push_back(sketch::sketchToJson(*s));
  sketch::sketchFromJson(*s, undoStack_.back());
  undoStack_.pop_back();
  selectedEntities_.clear();
  selectedConstraints_.clear();
  refresh();
}

void SketchEditor::redo() {
  sketch::Sketch* s = sketch();
  if (redoStack_.empty() || !s) return;
  undoStack_.push_back(sketch::sketchToJson(*s));
  sketch::sketchFromJson(*s, redoStack_.back());
  redoStack_.pop_back();
  refresh();
}

void SketchEditor::resetToolState() {
  activeTool().reset();
  currentSnap_ = SnapResult{};
  drag_ = false;
  dragPicture_.reset();
  rubberBand_ = false;
}

void SketchEditor::setTool(Tool t) {
  if ((t == ImageCalibrate || t == ImageMove) && !hasImageOrSaysSo()) return;
  switchTool(t);
  Q_EMIT toolChanged();
}

void SketchEditor::switchTool(Tool t) {
  resetToolState();
  enterTool(t);
  context_->scene()->setSelectionFilter(t == Project ? Scene::PickFaces | Scene::PickEdges : 0);
  viewer_->setCursor(t == Select ? Qt::ArrowCursor : Qt::CrossCursor);
  applyConstraintToSelection();
  repaint();
}

void SketchEditor::startConstraintTool(sketch::ConstraintType kind) {
  constraintKind() = kind;
  setTool(Constraint);
}

void SketchEditor::endStep() {
  // The hint goes back to the tool's first click.
  activeTool().endStep();
}

void SketchEditor::addToFitBox(Bnd_Box& box) const {
  const auto add = [this, &box](sketch::Vec2 p) {
    box.Add(
        plane_.Location().Translated(gp_Vec(plane_.XDirection()) * p.x + gp_Vec(plane_.YDirection()) * p.y));
  };
  if (const sketch::Sketch* s = sketch())
    for (const sketch::Entity& e : s->entities) {
      if (e.kind == sketch::Point) {
        // Straight from the entity: a lookup by id per point made fitting an imported drawing quadratic.
        add(sketch::pointAt(s->params, &e));
      } else if (e.kind == sketch::Circle || e.kind == sketch::Arc || e.kind == sketch::Ellipse) {
        // The square around the full circle (the major circle of an ellipse) holds every part of it.
        double r = s->radius(e.id);
        if (double minor = 0, rotation = 0; e.kind == sketch::Ellipse)
          s->ellipseAxes(e.id, r, minor, rotation);
        const sketch::Vec2 c = s->anchorPoint(e.id);
        add(c - sketch::Vec2{r, r});
        add(c + sketch::Vec2{r, r});
      }
    }
  const QJsonObject image = imageBlock();
  if (image.isEmpty()) return;
  const double x = image.value(QStringLiteral("x")).toDouble(0),
               y = image.value(QStringLiteral("y")).toDouble(0);
  const double w = image.value(QStringLiteral("w")).toDouble(0),
               h = image.value(QStringLiteral("h")).toDouble(0);
  if (std::isfinite(x + y + w + h) && w > 0 && h > 0) {
    add({x, y});
    add({x + w, y + h});
  }
}

QString SketchEditor::statusText() const {
  if (!unsatisfied_.empty())
    return QStringLiteral("Widersprüchlich – %1 Bedingung(en) nicht erfüllbar").arg(unsatisfied_.size());
  const sketch::Sketch* s = sketch();
  if (!s || s->entities.empty()) return QStringLiteral("Leer – Werkzeug wählen und zeichnen");
  if (freeDegrees_ > 0)
    return QStringLiteral("%1 Freiheitsgrad%2 offen")
        .arg(freeDegrees_)
        .arg(freeDegrees_ == 1 ? QString() : QStringLiteral("e"));
  return QStringLiteral("Vollständig bestimmt");
}

QString SketchEditor::hintText() const {
  return activeTool().hint();
}

bool SketchEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewer_ && event->type() == QEvent::Resize) {
    if (overlay_) overlay_->setGeometry(0, 0, viewer_->width(), viewer_->height());
    return false;
  }
  if (valueEditor_ && watched == valueEditor_.data()) return valueEditorEvent(event);
  return false;
}

}  // namespace tvk::app
