// Mouse and key input of the sketch editor: selection, dragging, rubber band
// and the click steps of the tools.
#include "app/sketcher/SketchEditor.h"

#include "app/shell/DocumentController.h"
#include "app/shell/WindowContext.h"
#include "sketch/Solver.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tvk::app {

namespace {

// Below this many pixels of travel a press is a click: nothing is dragged.
constexpr int kDragDeadZone = 3;
// A rubber band must span more than this many pixels to select anything.
constexpr int kRubberBandMinimum = 4;

QPoint widgetPixel(const QMouseEvent* event) {
  // Halves round away from zero, as std::lround does.
  const QPointF p = event->position();
  return {int(std::lround(p.x())), int(std::lround(p.y()))};
}

int manhattan(QPoint a, QPoint b) {
  return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y());
}

bool withModifier(const QInputEvent* event) {
  return event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
}

void flip(std::set<int>& set, int id) {
  if (!set.erase(id)) set.insert(id);
}

// The tools whose presses snap and whose cursor shows the snap: all but
// selecting, trimming, filleting, dimensioning and constraining.
bool isDrawingTool(SketchEditor::Tool tool) {
  return tool != SketchEditor::Select && (tool < SketchEditor::Trim || tool > SketchEditor::Constraint);
}

std::optional<sketch::Vec2> previousClick(const SketchEditor& editor) {
  if (editor.clickPoints.empty()) return std::nullopt;
  return editor.clickPoints.back();
}

void selectPress(SketchEditor& editor, QPoint pixel, sketch::Vec2 at, bool modifier) {
  const HitResult hit = editor.hitTest(pixel, true);
  if (hit.kind == HitNone) {
    if (!modifier) {
      editor.selectedEntities.clear();
      editor.selectedConstraints.clear();
    }
    editor.rubberBand = true;
    editor.pressPosition = at;
  } else if (hit.kind == HitPoint || hit.kind == HitCurve) {
    if (modifier) {
      flip(editor.selectedEntities, hit.id);
    } else if (!editor.selectedEntities.count(hit.id)) {
      // A press on a selected item keeps a group together for dragging.
      editor.selectedEntities = {hit.id};
      editor.selectedConstraints.clear();
    }
    editor.drag = true;
    editor.picks.clear();
    editor.dragPoint = hit.kind == HitPoint ? hit.id : -1;
    editor.dragCurve = hit.kind == HitCurve ? hit.id : -1;
    editor.pressPosition = at;
    if (const sketch::Sketch* s = editor.sketch()) editor.dragParams = s->params;
    editor.pushUndo();
  } else {
    if (modifier) {
      flip(editor.selectedConstraints, hit.id);
    } else {
      editor.selectedEntities.clear();
      editor.selectedConstraints = {hit.id};
    }
    if (hit.kind == HitLabel) {
      editor.drag = true;
      editor.dragPoint = -1;
      editor.dragCurve = -1;
      editor.pressPosition = at;
      editor.picks = {hit.id};
    }
  }
  Q_EMIT editor.changed();
  editor.repaint();
}

void dimensionPress(SketchEditor& editor, QPoint pixel) {
  const HitResult hit = editor.hitTest(pixel, true);
  std::vector<int>& picks = editor.picks;
  if (hit.kind == HitPoint || hit.kind == HitCurve) {
    if (std::find(picks.begin(), picks.end(), hit.id) == picks.end()) {
      picks.push_back(hit.id);
      if (picks.size() > 2) picks.erase(picks.begin());
    }
  } else if (!picks.empty()) {
    editor.placeDimension(pixel);
  } else if (hit.kind == HitLabel) {
    editor.openValueEditor(hit.id);
  }
  editor.repaint();
}

void mirrorAxisPress(SketchEditor& editor, QPoint pixel) {
  const HitResult hit = editor.hitTest(pixel, false);
  const sketch::Sketch* s = editor.sketch();
  const sketch::Entity* line = hit.kind == HitCurve && s ? s->findEntity(hit.id) : nullptr;
  if (line && line->kind == sketch::Line)
    editor.mirrorAbout(hit.id);
  else
    editor.context->showToast(QStringLiteral("Eine Linie als Spiegelachse anklicken"), false);
}

std::vector<std::int32_t> xyParams(const sketch::Sketch& s, const std::vector<std::int32_t>& points) {
  std::vector<std::int32_t> held;
  for (std::int32_t id : points)
    if (const sketch::Entity* p = s.findEntity(id); p && p->kind == sketch::Point) {
      held.push_back(p->param0);
      held.push_back(p->param1);
    }
  return held;
}

// A circle's rim sets its radius; any other curve moves as a whole, its
// defining points held where the cursor puts them.
void dragCurveTo(SketchEditor& editor, sketch::Sketch& s, sketch::Vec2 at) {
  const sketch::Entity* curve = s.findEntity(editor.dragCurve);
  if (!curve) return;
  const std::vector<double> before = s.params;
  if (curve->kind == sketch::Circle) {
    const int radius = curve->param0;
    if (radius < 0 || radius >= int(s.params.size())) return;
    s.params[radius] = (at - s.pointPos(curve->point0)).length();
    if (!sketch::solveSketch(s, {{radius}}).ok) s.params = before;
    return;
  }
  std::vector<std::int32_t> points = s.pointIds(editor.dragCurve);
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  if (editor.dragParams.size() == s.params.size()) s.params = editor.dragParams;
  const sketch::Vec2 shift = at - editor.pressPosition;
  for (std::int32_t id : points) s.setPointPos(id, s.pointPos(id) + shift);
  if (sketch::solveSketch(s, {xyParams(s, points)}).ok) return;
  if (editor.dragParams.size() == s.params.size()) s.params = editor.dragParams;
  if (!sketch::solveSketch(s).ok) s.params = before;
}

void dragTo(SketchEditor& editor, sketch::Vec2 at) {
  sketch::Sketch* s = editor.sketch();
  if (!s) return;
  if (editor.dragPoint >= 0) {
    s->dragPoint(editor.dragPoint, at);
  } else if (editor.dragCurve >= 0) {
    dragCurveTo(editor, *s, at);
  } else if (!editor.picks.empty()) {
    if (sketch::Constraint* dimension = s->findConstraint(editor.picks.front()))
      dimension->labelOffset += at - editor.pressPosition;
    editor.pressPosition = at;
  }
}

// Adds what lies wholly inside the box spanned by a and b; points that belong
// to a curve come with their curve, never alone.
void selectInBox(SketchEditor& editor, sketch::Vec2 a, sketch::Vec2 b) {
  const sketch::Sketch* s = editor.sketch();
  if (!s) return;
  const double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  const double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  const auto inside = [&](sketch::Vec2 p) { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; };
  for (const sketch::Entity& e : s->entities) {
    if (e.kind == sketch::Point && e.owned) continue;
    bool all = true;
    if (e.kind == sketch::Circle) {
      const sketch::Vec2 c = s->pointPos(e.point0);
      const double r = s->radius(e.id);
      all = inside(c - sketch::Vec2{r, r}) && inside(c + sketch::Vec2{r, r});
    } else {
      for (std::int32_t id : s->pointIds(e.id)) all = all && inside(s->pointPos(id));
    }
    if (all) editor.selectedEntities.insert(e.id);
  }
}

// The step of the tool went back to its start: the hint follows.
void stepAbandoned(SketchEditor& editor) {
  editor.resetToolState();
  editor.repaint();
  Q_EMIT editor.toolChanged();
}

}  // namespace

bool SketchEditor::mousePress(QMouseEvent* event) {
  if (valueEditor) {
    // Its text is dropped: pressing elsewhere abandons the edit.
    valueEditor->deleteLater();
    valueEditor = nullptr;
    valueEditorDimension = -1;
  }
  const QPoint pixel = widgetPixel(event);
  mouse = pixel;
  pressPixel = pixel;
  if (tool == Project) return false;
  sketch::Vec2 at;
  if (!planePoint(pixel, at)) return true;
  switch (tool) {
    case Select:
      selectPress(*this, pixel, at, withModifier(event));
      break;
    case Trim:
      trimAt(pixel);
      break;
    case Fillet:
      filletCornerAt(pixel);
      break;
    case Dimension:
      dimensionPress(*this, pixel);
      break;
    case Constraint:
      applyConstraint(hitTest(pixel, true));
      break;
    case MirrorAxis:
      mirrorAxisPress(*this, pixel);
      break;
    default: {
      const SnapResult snapped = snap(pixel, previousClick(*this), true);
      toolClick(snapped.position, snapped);
      break;
    }
  }
  return true;
}

bool SketchEditor::mouseMove(QMouseEvent* event) {
  const QPoint pixel = widgetPixel(event);
  mouse = pixel;
  sketch::Vec2 at;
  if (!planePoint(pixel, at)) return false;
  cursor = at;
  if ((event->buttons() & Qt::MiddleButton) || tool == Project) return false;
  if ((event->buttons() & Qt::LeftButton) && drag) {
    if (manhattan(pixel, pressPixel) < kDragDeadZone) return true;
    // The document follows at the release only: a rebuild per move would
    // make dragging crawl on a heavy model.
    dragTo(*this, at);
    repaint();
    return true;
  }
  hover = hitTest(pixel, true);
  currentSnap = isDrawingTool(tool) ? snap(pixel, previousClick(*this), true) : SnapResult{};
  repaint();
  return true;
}

bool SketchEditor::mouseRelease(QMouseEvent* event) {
  if (tool == Project) return false;
  const QPoint pixel = widgetPixel(event);
  if (rubberBand) {
    rubberBand = false;
    sketch::Vec2 at;
    if (planePoint(pixel, at) && manhattan(pixel, pressPixel) > kRubberBandMinimum)
      selectInBox(*this, pressPosition, at);
    repaint();
    Q_EMIT changed();
    return true;
  }
  if (drag) {
    drag = false;
    // The picture of the drag goes with it, whether or not a paint follows.
    dragPicture.reset();
    if (manhattan(pixel, pressPixel) < kDragDeadZone) {
      // A plain click changed nothing: its snapshot goes again.
      if ((dragPoint >= 0 || dragCurve >= 0) && !undoStack.empty()) undoStack.pop_back();
    } else {
      solveAndAnalyse();
      context->document()->apply({Edit::Sketch, {}, {}});
      repaint();
      Q_EMIT changed();
    }
    dragPoint = -1;
    dragCurve = -1;
    picks.clear();
  }
  return true;
}

bool SketchEditor::mouseDoubleClick(QMouseEvent* event) {
  if (tool == Line || tool == Spline) {
    if (tool == Spline && clickPoints.size() >= 2)
      commitSpline();
    else
      stepAbandoned(*this);
    return true;
  }
  const HitResult hit = hitTest(widgetPixel(event), true);
  if (hit.kind == HitLabel) {
    openValueEditor(hit.id);
    return true;
  }
  if (hit.kind == HitNone && tool == Select) {
    // The window may delete this editor in answer: nothing may follow.
    Q_EMIT finishRequested();
    return true;
  }
  return tool != Project;
}

namespace {

// The tools a plain letter chooses.
const std::pair<int, SketchEditor::Tool> kToolKeys[] = {
    {Qt::Key_A, SketchEditor::Arc3},      {Qt::Key_C, SketchEditor::Circle},
    {Qt::Key_D, SketchEditor::Dimension}, {Qt::Key_E, SketchEditor::Ellipse},
    {Qt::Key_F, SketchEditor::Fillet},    {Qt::Key_L, SketchEditor::Line},
    {Qt::Key_P, SketchEditor::Point},     {Qt::Key_R, SketchEditor::Rect},
    {Qt::Key_S, SketchEditor::Spline},    {Qt::Key_T, SketchEditor::Trim},
};

}  // namespace

bool SketchEditor::keyPress(QKeyEvent* event) {
  if (valueEditor) return false;
  const int key = event->key();
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  switch (key) {
    case Qt::Key_Escape:
      if (tool != Select) {
        if (clickPoints.empty() && picks.empty())
          setTool(Select);
        else if (tool == Spline && clickPoints.size() >= 2)
          commitSpline();
        else
          stepAbandoned(*this);
        return true;
      }
      if (selectedEntities.empty() && selectedConstraints.empty()) return false;
      selectedEntities.clear();
      selectedConstraints.clear();
      repaint();
      Q_EMIT changed();
      return true;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      deleteSelection();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (clickPoints.empty()) {
        // The window may delete this editor in answer: nothing may follow.
        Q_EMIT finishRequested();
      } else if (tool == Spline && clickPoints.size() >= 2) {
        commitSpline();
      } else {
        stepAbandoned(*this);
      }
      return true;
    default:
      break;
  }
  if (key == Qt::Key_A && (modifiers & Qt::ControlModifier)) {
    selectAll();
    return true;
  }
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) return false;
  for (const auto& [letter, letterTool] : kToolKeys)
    if (key == letter) {
      setTool(letterTool);
      return true;
    }
  switch (key) {
    case Qt::Key_H:
      startConstraintTool(sketch::Horizontal);
      return true;
    case Qt::Key_O:
      offsetSelection();
      return true;
    case Qt::Key_V:
      startConstraintTool(sketch::Vertical);
      return true;
    case Qt::Key_X:
      toggleConstruction();
      return true;
    default:
      return false;
  }
}

void SketchEditor::deleteSelection() {
  sketch::Sketch* s = sketch();
  if (!s || (selectedEntities.empty() && selectedConstraints.empty())) return;
  pushUndo();
  for (int id : selectedConstraints) s->removeConstraint(id);
  for (int id : selectedEntities) s->removeEntity(id);
  selectedEntities.clear();
  selectedConstraints.clear();
  refresh();
}

void SketchEditor::selectAll() {
  const sketch::Sketch* s = sketch();
  if (!s) return;
  for (const sketch::Entity& e : s->entities)
    if (e.kind != sketch::Point || !e.owned) selectedEntities.insert(e.id);
  repaint();
  Q_EMIT changed();
}

void SketchEditor::toggleConstruction() {
  sketch::Sketch* s = sketch();
  if (!s) return;
  if (selectedEntities.empty()) {
    context->showToast(QStringLiteral("Zuerst Elemente auswählen, dann X drücken"), false);
    return;
  }
  pushUndo();
  for (int id : selectedEntities)
    if (sketch::Entity* e = s->findEntity(id); e && e->kind != sketch::Point)
      e->construction = !e->construction;
  refresh();
}

}  // namespace tvk::app
