// Mouse and key input of the sketch editor: selection, dragging, rubber band
// and the click steps of the tools.
#include "app/sketcher/SketchTools.h"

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

// Press, move and release share this rounding, so the distances compared with the pixel thresholds
// come from like values.
QPoint widgetPixel(const QMouseEvent* event) {
  // Halves round away from zero, as std::lround does.
  const QPointF p = event->position();
  return {int(std::lround(p.x())), int(std::lround(p.y()))};
}

// Sum of the horizontal and vertical travel, not the straight distance: 2 right and 1 down make 3,
// which already counts as a drag.
int manhattan(QPoint a, QPoint b) {
  return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y());
}

bool withModifier(const QInputEvent* event) {
  return event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
}

// erase returns how many elements it removed, so 0 means the id was absent and has to be added.
void flip(std::set<int>& set, int id) {
  if (!set.erase(id)) set.insert(id);
}

}  // namespace

// Settles the selection at once and notes what a following move would do: span a rubber band, drag
// a point or curve, or drag a label. The moving itself happens in SketchEditor::mouseMove, and
// mouseRelease ends it.
void SketchSelectTool::press(QPoint pixel, sketch::Vec2 at, bool modifier) {
  const HitResult hit = editor_.hitTest(pixel, true);
  if (hit.kind == HitNone) {
    // With Shift or Ctrl the selection stays, so the rubber band adds to it.
    if (!modifier) {
      editor_.selectedEntities().clear();
      editor_.selectedConstraints().clear();
    }
    editor_.rubberBand() = true;
    editor_.pressPosition() = at;
  } else if (hit.kind == HitPoint || hit.kind == HitCurve) {
    if (modifier) {
      flip(editor_.selectedEntities(), hit.id);
    } else if (!editor_.selectedEntities().count(hit.id)) {
      // A press on a selected item keeps a group together for dragging.
      editor_.selectedEntities() = {hit.id};
      editor_.selectedConstraints().clear();
    }
    editor_.drag() = true;
    picks.clear();
    // Exactly one of the two holds an id and the other is -1; dragTo chooses its branch by that.
    editor_.dragPoint() = hit.kind == HitPoint ? hit.id : -1;
    editor_.dragCurve() = hit.kind == HitCurve ? hit.id : -1;
    editor_.pressPosition() = at;
    // The parameters at the press are the base for dragging a curve: dragCurveTo starts from them
    // at each move.
    if (const sketch::Sketch* s = editor_.sketch()) editor_.dragParams() = s->params;
    // The snapshot is taken before the first move changes the sketch. mouseRelease drops it again
    // when press and release lie less than kDragDeadZone apart.
    editor_.pushUndo();
  } else {
    if (modifier) {
      flip(editor_.selectedConstraints(), hit.id);
    } else {
      editor_.selectedEntities().clear();
      editor_.selectedConstraints() = {hit.id};
    }
    // Of the constraint hits, only a label can be dragged.
    if (hit.kind == HitLabel) {
      editor_.drag() = true;
      editor_.dragPoint() = -1;
      editor_.dragCurve() = -1;
      editor_.pressPosition() = at;
      // With both drag ids at -1, the constraint id in picks tells dragTo that a label is moving.
      picks = {hit.id};
    }
  }
  Q_EMIT editor_.changed();
  editor_.repaint();
}

// Gathers up to two picks, then places the dimension with a press that hits neither point nor
// curve. Pressing an item already picked changes nothing.
void SketchDimensionTool::press(QPoint pixel, sketch::Vec2, bool) {
  const HitResult hit = editor_.hitTest(pixel, true);
  if (hit.kind == HitPoint || hit.kind == HitCurve) {
    if (std::find(picks.begin(), picks.end(), hit.id) == picks.end()) {
      picks.push_back(hit.id);
      // The oldest pick gives way: with 4 and 7 picked, pressing 9 leaves 7 and 9.
      if (picks.size() > 2) picks.erase(picks.begin());
    }
  } else if (!picks.empty()) {
    // Tested before the label case, so with picks pending a press on an existing label places the
    // new dimension instead of opening that label's value.
    editor_.placeDimension(pixel);
  } else if (hit.kind == HitLabel) {
    editor_.openValueEditor(hit.id);
  }
  editor_.repaint();
}

void SketchMirrorTool::press(QPoint pixel, sketch::Vec2, bool) {
  const HitResult hit = editor_.hitTest(pixel, false);
  const sketch::Sketch* s = editor_.sketch();
  // Stays null for a miss, a missing sketch or an id that is not found, so all of these end in the
  // same hint as a curve that is no line.
  const sketch::Entity* line = hit.kind == HitCurve && s ? s->findEntity(hit.id) : nullptr;
  if (line && line->kind == sketch::Line)
    editor_.mirrorAbout(hit.id);
  else
    editor_.context()->showToast(QStringLiteral("Eine Linie als Spiegelachse anklicken"), false);
}

namespace {

// Collects the parameter indices of the points' coordinates, which dragCurveTo hands to the solver
// as held values. Ids that are unknown or name no point are left out.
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
  const sketch::Entity* curve = s.findEntity(editor.dragCurve());
  if (!curve) return;
  // The state after the previous move, to return to when the solver finds nothing for this one.
  const std::vector<double> before = s.params;
  if (curve->kind == sketch::Circle) {
    const int radius = curve->param0;
    if (radius < 0 || radius >= int(s.params.size())) return;
    // The rim follows the cursor: with the centre at (0, 0) and the cursor at (3, 4) the radius
    // becomes 5. The solver then holds that radius while it adjusts the rest.
    s.params[radius] = (at - s.pointPos(curve->point0)).length();
    if (!sketch::solveSketch(s, {{radius}}).ok) s.params = before;
    return;
  }
  std::vector<std::int32_t> points = s.pointIds(editor.dragCurve());
  // A point listed twice would be shifted twice in the loop below; unique removes only
  // neighbouring duplicates, hence the sort.
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  // Each move begins again from the parameters at the press, because shift is the whole way since
  // then. Pressed at x = 10, a cursor at 13 and then 15 shifts by 3 and then by 5, not by 8 in
  // total. The size check keeps a parameter list of another length from being put in.
  if (editor.dragParams().size() == s.params.size()) s.params = editor.dragParams();
  const sketch::Vec2 shift = at - editor.pressPosition();
  for (std::int32_t id : points) s.setPointPos(id, s.pointPos(id) + shift);
  if (sketch::solveSketch(s, {xyParams(s, points)}).ok) return;
  // With the points held where the cursor wants them there was no solution, so the curve goes back
  // to its state at the press and is solved with nothing held. If that fails too, the previous
  // move's state returns.
  if (editor.dragParams().size() == s.params.size()) s.params = editor.dragParams();
  if (!sketch::solveSketch(s).ok) s.params = before;
}

void dragTo(SketchEditor& editor, sketch::Vec2 at) {
  sketch::Sketch* s = editor.sketch();
  if (!s) return;
  if (editor.dragPoint() >= 0) {
    s->dragPoint(editor.dragPoint(), at);
  } else if (editor.dragCurve() >= 0) {
    dragCurveTo(editor, *s, at);
  } else if (!editor.picks().empty()) {
    if (sketch::Constraint* dimension = s->findConstraint(editor.picks().front()))
      dimension->labelOffset += at - editor.pressPosition();
    // The label offset grows step by step, so the reference point must advance with it; otherwise
    // each move would add the whole way again. Curve drags rely on the opposite and leave
    // pressPosition alone.
    editor.pressPosition() = at;
  }
}

// Adds what lies wholly inside the box spanned by a and b; points that belong
// to a curve come with their curve, never alone.
void selectInBox(SketchEditor& editor, sketch::Vec2 a, sketch::Vec2 b) {
  const sketch::Sketch* s = editor.sketch();
  if (!s) return;
  // Sorting the corners lets the band be drawn in any direction.
  const double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  const double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  const auto inside = [&](sketch::Vec2 p) { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; };
  for (const sketch::Entity& e : s->entities) {
    if (e.kind == sketch::Point && e.owned) continue;
    bool all = true;
    if (e.kind == sketch::Circle) {
      const sketch::Vec2 c = s->pointPos(e.point0);
      const double r = s->radius(e.id);
      // The centre alone does not tell whether the rim fits, so the two opposite corners of the
      // circle's bounding box are tested: centre (0, 0) and radius 5 need (-5, -5) and (5, 5)
      // inside.
      all = inside(c - sketch::Vec2{r, r}) && inside(c + sketch::Vec2{r, r});
    } else {
      for (std::int32_t id : s->pointIds(e.id)) all = all && inside(s->pointPos(id));
    }
    if (all) editor.selectedEntities().insert(e.id);
  }
}

}  // namespace

// False leaves the event to the 3D view, true keeps it here. A press that meets no point on the
// sketch plane is kept but reaches no tool.
bool SketchEditor::mousePress(QMouseEvent* event) {
  if (valueEditor_) {
    // Its text is dropped: pressing elsewhere abandons the edit.
    valueEditor_->deleteLater();
    valueEditor_ = nullptr;
    valueEditorDimension_ = -1;
  }
  const QPoint pixel = widgetPixel(event);
  mouse_ = pixel;
  pressPixel_ = pixel;
  // The projection tool picks in the 3D view.
  if (tool_ == Project) return false;
  sketch::Vec2 at;
  if (!planePoint(pixel, at)) return true;
  activeTool().press(pixel, at, withModifier(event));
  return true;
}

// Does one of two things: carries on a drag with the left button held, or refreshes the hover and
// snap under a free cursor.
bool SketchEditor::mouseMove(QMouseEvent* event) {
  const QPoint pixel = widgetPixel(event);
  mouse_ = pixel;
  sketch::Vec2 at;
  if (!planePoint(pixel, at)) return false;
  cursor_ = at;
  // The cursor position is already updated here, but the middle button and the projection tool
  // belong to the view.
  if ((event->buttons() & Qt::MiddleButton) || tool_ == Project) return false;
  if ((event->buttons() & Qt::LeftButton) && drag_) {
    if (manhattan(pixel, pressPixel_) < kDragDeadZone) return true;
    // The document follows at the release only: a rebuild per move would
    // make dragging crawl on a heavy model.
    dragTo(*this, at);
    repaint();
    return true;
  }
  hover_ = hitTest(pixel, true);
  const std::vector<sketch::Vec2>& clicks = clickPoints();
  // The last click, if there is one, is passed to snap as its reference. Tools that do not snap
  // get an empty result, so none is left over from another tool.
  currentSnap_ = activeTool().snaps()
                     ? snap(pixel, clicks.empty() ? std::nullopt : std::optional(clicks.back()), true)
                     : SnapResult{};
  repaint();
  return true;
}

bool SketchEditor::mouseRelease(QMouseEvent* event) {
  if (tool_ == Project) return false;
  const QPoint pixel = widgetPixel(event);
  if (rubberBand_) {
    rubberBand_ = false;
    sketch::Vec2 at;
    // At exactly 4 pixels the band still selects nothing; it takes 5. This way a slightly shaky
    // click on empty ground does not pick up small items.
    if (planePoint(pixel, at) && manhattan(pixel, pressPixel_) > kRubberBandMinimum)
      selectInBox(*this, pressPosition_, at);
    repaint();
    Q_EMIT changed();
    return true;
  }
  if (drag_) {
    drag_ = false;
    // The picture of the drag goes with it, whether or not a paint follows.
    dragPicture_.reset();
    if (manhattan(pixel, pressPixel_) < kDragDeadZone) {
      // A plain click changed nothing: its snapshot goes again.
      if ((dragPoint_ >= 0 || dragCurve_ >= 0) && !undoStack_.empty()) undoStack_.pop_back();
    } else {
      // Solved first, so the document is rebuilt once and from the final geometry.
      solveAndAnalyse();
      context_->document()->apply({Edit::Sketch, {}, {}});
      repaint();
      Q_EMIT changed();
    }
    // Cleared after the undo check above, which still needs both ids, and so that the next drag
    // does not find an old target.
    dragPoint_ = -1;
    dragCurve_ = -1;
    picks().clear();
  }
  return true;
}

bool SketchEditor::mouseDoubleClick(QMouseEvent* event) {
  // Comes before the hit test: while drawing a line or spline, a double click ends the step even
  // when it lands on a label.
  if (tool_ == Line || tool_ == Spline) {
    activeTool().endStep();
    return true;
  }
  const HitResult hit = hitTest(widgetPixel(event), true);
  if (hit.kind == HitLabel) {
    openValueEditor(hit.id);
    return true;
  }
  if (hit.kind == HitNone && tool_ == Select) {
    // The window may delete this editor in answer: nothing may follow.
    Q_EMIT finishRequested();
    return true;
  }
  return tool_ != Project;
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
  // While a value is being typed, letters and Delete must reach the text field and not choose
  // tools or delete geometry.
  if (valueEditor_) return false;
  const int key = event->key();
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  switch (key) {
    case Qt::Key_Escape:
      if (tool_ != Select) {
        // A pending step ends first; then the tool is left.
        if (activeTool().hasPending())
          activeTool().endStep();
        else if (!leaveTool())
          setTool(Select);
        return true;
      }
      // With nothing left to clear, Escape is passed on by returning false.
      if (selectedEntities_.empty() && selectedConstraints_.empty()) return false;
      selectedEntities_.clear();
      selectedConstraints_.clear();
      repaint();
      Q_EMIT changed();
      return true;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      deleteSelection();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter works in two stages: with clicks pending it ends the step, and without them it asks
      // to finish the sketch.
      if (clickPoints().empty()) {
        // The window may delete this editor in answer: nothing may follow.
        Q_EMIT finishRequested();
      } else {
        activeTool().endStep();
      }
      return true;
    default:
      break;
  }
  // Must precede the table below, where a plain A chooses the arc tool, and the modifier check,
  // which would turn Ctrl+A away.
  if (key == Qt::Key_A && (modifiers & Qt::ControlModifier)) {
    selectAll();
    return true;
  }
  // Combinations with Ctrl or Alt are left for others to handle. Shift is not tested, so Shift+L
  // still chooses the line tool.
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
  // Returning before pushUndo keeps a Delete with nothing selected from adding an empty undo step.
  if (!s || (selectedEntities_.empty() && selectedConstraints_.empty())) return;
  pushUndo();
  for (int id : selectedConstraints_) s->removeConstraint(id);
  for (int id : selectedEntities_) s->removeEntity(id);
  // The selection holds ids, which would otherwise go on naming removed items.
  selectedEntities_.clear();
  selectedConstraints_.clear();
  refresh();
}

// Adds to the entity selection by the same rule as selectInBox: points owned by a curve are left
// out. Constraints are not selected.
void SketchEditor::selectAll() {
  const sketch::Sketch* s = sketch();
  if (!s) return;
  for (const sketch::Entity& e : s->entities)
    if (e.kind != sketch::Point || !e.owned) selectedEntities_.insert(e.id);
  repaint();
  Q_EMIT changed();
}

// Flips each selected curve on its own, so a mixed selection swaps: solid lines become
// construction lines and the reverse. Points are passed over.
void SketchEditor::toggleConstruction() {
  sketch::Sketch* s = sketch();
  if (!s) return;
  if (selectedEntities_.empty()) {
    context_->showToast(QStringLiteral("Zuerst Elemente auswählen, dann X drücken"), false);
    return;
  }
  pushUndo();
  for (int id : selectedEntities_)
    if (sketch::Entity* e = s->findEntity(id); e && e->kind != sketch::Point)
      e->construction = !e->construction;
  refresh();
}

}  // namespace tvk::app
