#include "app/sketcher/SketchEditor.h"

#include "app/shell/DocumentController.h"
#include "app/shell/WindowContext.h"
#include "app/sketcher/SketchOverlay.h"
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
      context(windowContext),
      viewer(windowContext->viewer()),
      featureId(sketchId) {
  const model::Document& document = context->document()->document();
  const auto entry = document.finalState.sketches.find(featureId);
  plane = entry != document.finalState.sketches.end() ? entry->second.plane : model::originPlane(-1);

  overlay = new SketchOverlay(this, viewer);
  overlay->show();
  viewer->installEventFilter(this);
  viewer->afterEachFrame(overlay, [this] { overlay->update(); });
  // The follower moves the value editor only where it has moved; it may run
  // after every composition.
  connect(viewer, &QOpenGLWidget::frameSwapped, this, &SketchEditor::followValueEditor);
  viewer->inputHandler = this;

  const Theme& theme = Theme::instance();
  const double step = gridStep(viewer->pixelSize());
  const Handle(V3d_Viewer)& grid = viewer->v3dViewer;
  grid->SetPrivilegedPlane(plane);
  grid->SetRectangularGridValues(0, 0, step, step, 0);
  grid->SetRectangularGridGraphicValues(kGridExtentSteps * step, kGridExtentSteps * step, 0);
  grid->ActivateGrid(Aspect_GT_Rectangular, Aspect_GDM_Lines);
  grid->Grid()->SetColors(toOcctColor(Theme::mix(theme.bg2, theme.lineBright, 0.55)),
                          toOcctColor(Theme::mix(theme.bg2, theme.accent, 0.35)));

  solveAndAnalyse();
}

SketchEditor::~SketchEditor() {
  if (valueEditor) valueEditor->deleteLater();
  if (viewer->inputHandler == this) viewer->inputHandler = nullptr;
  viewer->removeEventFilter(this);
  viewer->v3dViewer->DeactivateGrid();
  delete overlay;
  overlay = nullptr;
  viewer->requestRedraw();
}

double SketchEditor::gridStep(double pixelSize) {
  if (!(pixelSize > 0) || !std::isfinite(pixelSize)) return kGridStartStep;
  double step = kGridStartStep;
  while (step / pixelSize < kGridMinPixels) step *= kGridStepFactor;
  while (step / pixelSize > kGridMaxPixels) step /= kGridStepFactor;
  return step;
}

model::Feature* SketchEditor::sketchFeature() const {
  return context->document()->document().findFeature(featureId);
}

sketch::Sketch* SketchEditor::sketch() const {
  const model::Feature* feature = sketchFeature();
  return feature ? feature->sketch.get() : nullptr;
}

void SketchEditor::repaint() {
  if (overlay) overlay->update();
}

void SketchEditor::solveAndAnalyse() {
  sketch::Sketch* s = sketch();
  unsatisfied.clear();
  if (!s) {
    determined.clear();
    freeDegrees = 0;
    return;
  }
  const sketch::SolveResult solved = sketch::solveSketch(*s);
  unsatisfied.insert(solved.violated.begin(), solved.violated.end());
  freeDegrees = sketch::analyzeDof(*s, &determined).dof;
}

void SketchEditor::refresh() {
  // Undo, redo or a deletion may take away what the dimension or constraint
  // tool picked so far; the next pick must not build on a missing element.
  if (const sketch::Sketch* s = sketch(); s && (tool == Dimension || tool == Constraint))
    std::erase_if(picks, [s](int id) { return !s->findEntity(id); });
  solveAndAnalyse();
  context->document()->apply({Edit::Sketch, {}, {}});
  repaint();
  Q_EMIT changed();
}

void SketchEditor::pushUndo() {
  if (const sketch::Sketch* s = sketch()) pushUndoState(sketch::sketchToJson(*s));
}

void SketchEditor::pushUndoState(QJsonObject state) {
  undoStack.push_back(std::move(state));
  if (undoStack.size() > size_t(kUndoLimit)) undoStack.erase(undoStack.begin(), undoStack.end() - kUndoLimit);
  redoStack.clear();
}

void SketchEditor::undo() {
  sketch::Sketch* s = sketch();
  if (undoStack.empty() || !s) return;
  redoStack.push_back(sketch::sketchToJson(*s));
  sketch::sketchFromJson(*s, undoStack.back());
  undoStack.pop_back();
  selectedEntities.clear();
  selectedConstraints.clear();
  refresh();
}

void SketchEditor::redo() {
  sketch::Sketch* s = sketch();
  if (redoStack.empty() || !s) return;
  undoStack.push_back(sketch::sketchToJson(*s));
  sketch::sketchFromJson(*s, redoStack.back());
  redoStack.pop_back();
  refresh();
}

void SketchEditor::resetToolState() {
  clickPoints.clear();
  clickSnaps.clear();
  lastPolylinePoint = -1;
  lastPolylineLine = -1;
  picks.clear();
  currentSnap = SnapResult{};
  drag = false;
  dragPicture.reset();
  rubberBand = false;
}

void SketchEditor::setTool(Tool t) {
  if ((t == ImageCalibrate || t == ImageMove) && !hasImageOrSaysSo()) return;
  switchTool(t);
  Q_EMIT toolChanged();
}

void SketchEditor::switchTool(Tool t) {
  resetToolState();
  tool = t;
  context->scene()->setSelectionFilter(t == Project ? Scene::PickFaces | Scene::PickEdges : 0);
  viewer->setCursor(t == Select ? Qt::ArrowCursor : Qt::CrossCursor);
  applyConstraintToSelection();
  repaint();
}

void SketchEditor::startConstraintTool(sketch::ConstraintType kind) {
  constraintKind = kind;
  setTool(Constraint);
}

void SketchEditor::endStep() {
  if (tool == Spline && clickPoints.size() >= 2) {
    commitSpline();
    return;
  }
  resetToolState();
  repaint();
  // The hint goes back to the tool's first click.
  Q_EMIT toolChanged();
}

void SketchEditor::addToFitBox(Bnd_Box& box) const {
  const auto add = [this, &box](sketch::Vec2 p) {
    box.Add(plane.Location().Translated(gp_Vec(plane.XDirection()) * p.x + gp_Vec(plane.YDirection()) * p.y));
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
  if (!unsatisfied.empty())
    return QStringLiteral("Widersprüchlich – %1 Bedingung(en) nicht erfüllbar").arg(unsatisfied.size());
  const sketch::Sketch* s = sketch();
  if (!s || s->entities.empty()) return QStringLiteral("Leer – Werkzeug wählen und zeichnen");
  if (freeDegrees > 0)
    return QStringLiteral("%1 Freiheitsgrad%2 offen")
        .arg(freeDegrees)
        .arg(freeDegrees == 1 ? QString() : QStringLiteral("e"));
  return QStringLiteral("Vollständig bestimmt");
}

QString SketchEditor::hintText() const {
  const size_t clicks = clickPoints.size();
  // Texts for no click, one click and more clicks.
  const auto byStep = [clicks](const char* none, const char* one, const char* more) {
    return QString::fromUtf8(clicks == 0 ? none : clicks == 1 ? one : more);
  };
  switch (tool) {
    case Select:
      return QStringLiteral("Klicken zum Auswählen · Ziehen verschiebt · Doppelklick auf Maß bearbeitet");
    case Line:
      return byStep("Startpunkt klicken", "Nächsten Punkt klicken · Doppelklick/Esc beendet",
                    "Nächsten Punkt klicken · Doppelklick/Esc beendet");
    case Rect:
      return byStep("Erste Ecke klicken", "Gegenüberliegende Ecke klicken", "Gegenüberliegende Ecke klicken");
    case RectCenter:
      return byStep("Mittelpunkt klicken", "Ecke klicken", "Ecke klicken");
    case Circle:
      return byStep("Mittelpunkt klicken", "Radius klicken", "Radius klicken");
    case Circle3:
      return QStringLiteral("Punkt %1 von 3 auf dem Kreis klicken").arg(clicks + 1);
    case Arc3:
      return byStep("Startpunkt klicken", "Endpunkt klicken", "Punkt auf dem Bogen klicken");
    case ArcCenter:
      return byStep("Mittelpunkt klicken", "Startpunkt klicken", "Endpunkt klicken");
    case Point:
      return QStringLiteral("Punkt klicken");
    case Polygon:
      return clicks == 0 ? QStringLiteral("Mittelpunkt klicken (%1 Ecken)").arg(polygonCorners)
                         : QStringLiteral("Ecke klicken");
    case Slot:
      return byStep("Erster Mittelpunkt", "Zweiter Mittelpunkt", "Breite klicken");
    case Trim:
      return QStringLiteral("Kurvenstück anklicken, das entfernt werden soll");
    case Fillet:
      return QStringLiteral("Ecke zweier Linien anklicken (Radius %1 mm)")
          .arg(QString::fromStdString(formatValue(filletRadius, 4)));
    case Dimension:
      return picks.empty() ? QStringLiteral("Element(e) zum Bemaßen wählen")
                           : QStringLiteral("Maß platzieren (oder weiteres Element wählen)");
    case Constraint:
      return QStringLiteral("%1: Elemente wählen")
          .arg(QString::fromUtf8(sketch::constraintName(constraintKind)));
    case Project:
      return QStringLiteral("Kanten oder Flächen des Modells wählen, um sie in die Skizze zu übernehmen");
    case Ellipse:
      return byStep("Mittelpunkt klicken", "Ende der ersten Halbachse klicken",
                    "Breite (zweite Halbachse) klicken");
    case Spline:
      return byStep(
          "Ersten Punkt klicken",
          "Weitere Punkte klicken · Enter/Doppelklick beendet · Klick auf den ersten Punkt schließt",
          "Weitere Punkte klicken · Enter/Doppelklick beendet · Klick auf den ersten Punkt schließt");
    case MirrorAxis:
      return QStringLiteral("Spiegelachse anklicken (Linie)");
    case TextPlace:
      return QStringLiteral("Lage des Texts „%1“ klicken (linke untere Ecke)").arg(text);
    case ImageCalibrate:
      return byStep("Bild kalibrieren: ersten Punkt einer bekannten Strecke klicken",
                    "Zweiten Punkt klicken, dann wahre Länge eingeben",
                    "Zweiten Punkt klicken, dann wahre Länge eingeben");
    case ImageMove:
      return byStep("Bild verschieben: Bezugspunkt im Bild klicken", "Zielpunkt klicken",
                    "Zielpunkt klicken");
  }
  return {};
}

bool SketchEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewer && event->type() == QEvent::Resize) {
    if (overlay) overlay->setGeometry(0, 0, viewer->width(), viewer->height());
    return false;
  }
  if (valueEditor && watched == valueEditor.data()) return valueEditorEvent(event);
  return false;
}

}  // namespace tvk::app
