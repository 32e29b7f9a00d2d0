// Taking straight and circular model edges into the sketch as fixed curves.
#include "app/sketcher/SketchTakeOver.h"

#include "app/shell/WindowContext.h"
#include "app/sketcher/SketchEditor.h"
#include "app/view/Scene.h"
#include "sketch/SketchEdges.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRep_Tool.hxx>
#include <Precision.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <numbers>

namespace tvk::app {

namespace {

constexpr double kFullCircleTolerance = 1e-6;

void fixPoints(sketch::Sketch& s, int entityId) {
  for (const int p : s.pointIds(entityId)) s.addConstraint(sketch::Fixed, p);
}

// One edge into the sketch; false when its kind of curve cannot be taken over.
bool takeOverEdge(sketch::Sketch& s, const gp_Ax3& plane, const TopoDS_Edge& edge) {
  // The collapsed edge at a cone's tip or a sphere's pole has no curve in space.
  if (BRep_Tool::Degenerated(edge)) return false;
  const BRepAdaptor_Curve curve(edge);
  const double first = curve.FirstParameter();
  const double last = curve.LastParameter();
  const sketch::Vec2 f = sketch::worldToPlane(plane, curve.Value(first));
  const sketch::Vec2 l = sketch::worldToPlane(plane, curve.Value(last));
  switch (curve.GetType()) {
    case GeomAbs_Line:
      // An edge seen end-on would become a line of no length.
      if ((l - f).length() <= Precision::Confusion()) return false;
      fixPoints(s, s.addLine(f, l));
      return true;
    case GeomAbs_Circle: {
      const gp_Circ circle = curve.Circle();
      const sketch::Vec2 centre = sketch::worldToPlane(plane, circle.Location());
      if (std::abs(last - first - 2 * std::numbers::pi) <= kFullCircleTolerance) {
        const int id = s.addCircle(centre, circle.Radius());
        fixPoints(s, id);
        s.addConstraint(sketch::Radius, id, -1, -1, circle.Radius());
        return true;
      }
      // Arcs run counter-clockwise seen from the plane's normal.
      const bool sameSense = circle.Axis().Direction().Dot(plane.Direction()) > 0;
      fixPoints(s, sameSense ? s.addArc(centre, f, l) : s.addArc(centre, l, f));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

int takeOverPicks(SketchEditor& editor, const QList<Pick>& picks) {
  sketch::Sketch* s = editor.sketch();
  if (!s || picks.isEmpty()) return 0;
  const std::vector<QJsonObject> redo = editor.redoStack();
  editor.pushUndo();
  int taken = 0;
  for (const Pick& pick : picks) {
    if (pick.shape.IsNull()) continue;
    for (TopExp_Explorer edges(pick.shape, TopAbs_EDGE); edges.More(); edges.Next())
      if (takeOverEdge(*s, editor.plane(), TopoDS::Edge(edges.Current()))) ++taken;
  }
  if (taken > 0) {
    editor.refresh();
    return taken;
  }
  // Nothing changed: neither history shows a step.
  editor.undoStack().pop_back();
  editor.redoStack() = redo;
  editor.context()->showToast(QStringLiteral("Nur gerade und kreisförmige Kanten lassen sich übernehmen"),
                              true);
  return 0;
}

void SketchEditor::takeOverEdges() {
  const QList<Pick> picks = context_->scene()->selection();
  if (picks.isEmpty()) return;
  // Cleared first, so that the next pick starts afresh.
  context_->scene()->clearSelection();
  takeOverPicks(*this, picks);
}

}  // namespace tvk::app
