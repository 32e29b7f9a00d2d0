// The sketch editor in the shown main window: its status and hint texts, its
// own undo history, grid and overlay, and hit testing and snapping at a fixed
// top view where one pixel is 0.1 mm.
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/sketcher/SketchEditor.h"
#include "app/sketcher/SketchOverlay.h"
#include "app/startup/CommandLine.h"
#include "app/startup/SketchCommandLineSteps.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "model/Origin.h"
#include "sketch/SketchJson.h"
#include "tests/TestPaths.h"
#include "tests/support/SketchFixtures.h"
#include "tests/window/SketchWindowFixture.h"

#include <AIS_AnimationCamera.hxx>

#include <QAction>
#include <QCommandLineParser>
#include <QDir>
#include <QJsonArray>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>

namespace tvk::test {
namespace {

using app::SketchEditor;
using sketch::Vec2;

// Builds on the window fixture, which supplies the open sketch, its editor and the fixed view. The
// tests turn model coordinates into pixels and back by hand, so 1 mm must stay 10 px throughout; a
// different scale would invalidate most of the distances below.
class SketchEditorTest : public SketchWindowFixture {
 protected:
  void SetUp() override {
    SketchWindowFixture::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // next line could use an editor that was never set.
    if (HasFatalFailure()) return;
    ASSERT_NEAR(editor->pixelsToModel(1), kMmPerPixel, 1e-9);
  }
};

// The sketch overlay repaints after each frame of the view, not after each
// composition of the window its own repaint causes.
TEST_F(SketchEditorTest, AnIdleSketchStopsDrawing) {
  // An endless cycle of repaints would show here as a view that keeps producing frames although
  // nothing in the sketch changes.
  EXPECT_TRUE(viewFallsQuiet(*window->context().viewer()));
}

TEST_F(SketchEditorTest, StatusTextsFollowTheSolveAndTheDegreesOfFreedom) {
  // Each case builds on an empty sketch.
  struct Case {
    const char* text;
    // A plain function pointer is enough because none of the lambdas captures anything; each one
    // gets the sketch as its argument.
    void (*build)(sketch::Sketch&);
  };
  const Case cases[] = {
      {"Leer – Werkzeug wählen und zeichnen", [](sketch::Sketch&) {}},
      {"2 Freiheitsgrade offen",
       [](sketch::Sketch& s) {
         // A free point has two unknowns, x and y, hence two open degrees of freedom.
         s.addPoint({1, 2});
       }},
      {"1 Freiheitsgrad offen",
       [](sketch::Sketch& s) {
         // Two points give four unknowns. Fixed takes two and Horizontal one, so 4 - 3 = 1
         // remains, which also checks the singular form of the text.
         const int a = s.addPoint({0, 0}, true);
         const int b = s.addPoint({10, 0}, true);
         s.addConstraint(sketch::Fixed, a);
         s.addConstraint(sketch::Horizontal, s.addLine(a, b));
       }},
      {"Vollständig bestimmt",
       [](sketch::Sketch& s) {
         s.addConstraint(sketch::Fixed, s.addPoint({3, 4}));
       }},
      // Two fixed points that must coincide: one constraint off, no freedom left.
      {"Widersprüchlich – 1 Bedingung(en) nicht erfüllbar",
       [](sketch::Sketch& s) {
         const int a = s.addPoint({0, 0});
         const int b = s.addPoint({10, 0});
         s.addConstraint(sketch::Fixed, a);
         s.addConstraint(sketch::Fixed, b);
         s.addConstraint(sketch::Coincident, a, b);
       }},
      // The same conflict while a free point leaves degrees of freedom open.
      {"Widersprüchlich – 1 Bedingung(en) nicht erfüllbar",
       [](sketch::Sketch& s) {
         // The conflict message must take precedence over the count of open freedoms: the extra
         // point alone would give "2 Freiheitsgrade offen".
         const int a = s.addPoint({0, 0});
         const int b = s.addPoint({10, 0});
         s.addConstraint(sketch::Fixed, a);
         s.addConstraint(sketch::Fixed, b);
         s.addConstraint(sketch::Coincident, a, b);
         s.addPoint({5, 5});
       }},
  };
  for (const Case& c : cases) {
    // Clearing first keeps points and constraints of the previous case out of the count.
    sketch().clear();
    c.build(sketch());
    // The sketch is changed directly here, behind the editor's back, so the solve has to be
    // requested before the status text is read.
    editor->solveAndAnalyse();
    EXPECT_EQ(editor->statusText(), QString::fromUtf8(c.text));
  }
  // The sketch strip shows status and hint after every change.
  editor->refresh();
  // Index 5 is the last case, whose sketch is still loaded after the loop. Reordering or adding
  // cases changes which text belongs here.
  EXPECT_TRUE(window->context().modeLabel()->text().contains(QString::fromUtf8(cases[5].text)));
  // The label holds HTML, so the hint has to be compared in its escaped form.
  EXPECT_TRUE(window->context().modeLabel()->text().contains(editor->hintText().toHtmlEscaped()));
}

TEST_F(SketchEditorTest, HintsFollowToolAndStep) {
  struct Case {
    // Kept as an int so that the table can also hold 99, a value with no tool behind it, for which
    // the hint must be empty.
    int tool;
    int clicks;
    const char* hint;
  };
  const Case cases[] = {
      {SketchEditor::Line, 0, "Startpunkt klicken"},
      {SketchEditor::Line, 1, "Nächsten Punkt klicken · Doppelklick/Esc beendet"},
      {SketchEditor::Circle3, 1, "Punkt 2 von 3 auf dem Kreis klicken"},
      {SketchEditor::Arc3, 2, "Punkt auf dem Bogen klicken"},
      {SketchEditor::Polygon, 0, "Mittelpunkt klicken (6 Ecken)"},
      {SketchEditor::Fillet, 0, "Ecke zweier Linien anklicken (Radius 3 mm)"},
      {SketchEditor::Ellipse, 2, "Breite (zweite Halbachse) klicken"},
      {99, 0, ""},
  };
  for (const Case& c : cases) {
    editor->setTool(static_cast<SketchEditor::Tool>(c.tool));
    // The number of stored clicks is the step the hint is chosen by; their positions do not
    // matter. They must be set after the tool, because setTool empties them.
    editor->clickPoints().assign(size_t(c.clicks), Vec2{});
    EXPECT_EQ(editor->hintText(), QString::fromUtf8(c.hint)) << c.tool;
  }
  // The radius is part of the hint text: a whole number appears without decimals, as in "3 mm",
  // and a fraction with a point, unlike the decimal comma of the dimension labels.
  editor->filletRadius() = 2.5;
  editor->setTool(SketchEditor::Fillet);
  EXPECT_EQ(editor->hintText(), QStringLiteral("Ecke zweier Linien anklicken (Radius 2.5 mm)"));

  // With nothing selected the constraint tool only waits for picks.
  editor->startConstraintTool(sketch::Parallel);
  EXPECT_EQ(editor->tool(), SketchEditor::Constraint);
  EXPECT_EQ(editor->hintText(), QStringLiteral("Parallel: Elemente wählen"));
  EXPECT_EQ(window->context().viewer()->cursor().shape(), Qt::CrossCursor);
  editor->setTool(SketchEditor::Project);
  // Project takes its input from the solid model, so faces and edges become pickable in the scene.
  // Going back to Select must reset the filter to 0, or the model would stay pickable while
  // sketching.
  EXPECT_EQ(window->context().scene()->selectionFilter, app::Scene::PickFaces | app::Scene::PickEdges);
  editor->setTool(SketchEditor::Select);
  EXPECT_EQ(window->context().scene()->selectionFilter, 0);
  EXPECT_EQ(window->context().viewer()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(SketchEditorTest, SettingAToolStartsItAtStepZero) {
  // Every piece of per-tool state gets a value other than its default, so that the checks below
  // can only pass if setTool resets it.
  editor->clickPoints() = {{1, 1}};
  editor->clickSnaps() = {app::SnapResult{app::SnapPoint, {1, 1}, 3, -1}};
  editor->picks() = {4};
  editor->lastPolylinePoint() = 5;
  editor->drag() = editor->rubberBand() = true;
  editor->selectedEntities() = {7};
  int signals = 0;
  QObject::connect(editor, &SketchEditor::toolChanged, [&signals] { ++signals; });
  editor->setTool(SketchEditor::Rect);
  EXPECT_TRUE(editor->clickPoints().empty() && editor->clickSnaps().empty() && editor->picks().empty());
  EXPECT_EQ(editor->lastPolylinePoint(), -1);
  EXPECT_FALSE(editor->drag() || editor->rubberBand());
  // The selection survives the change of tool, unlike the picks, so a tool started next can still
  // work on what was selected before.
  EXPECT_EQ(editor->selectedEntities(), std::set<int>{7});
  EXPECT_EQ(signals, 1);
}

TEST_F(SketchEditorTest, UndoHistoryKeepsThreeHundredSnapshotsAndRestores) {
  const QJsonObject first = sketch::sketchToJson(sketch());
  // One push more than the limit. Each snapshot is taken before its point is added, so snapshot i
  // holds i points; the last push drops snapshot 0, the empty sketch, and the oldest one left
  // holds a single point.
  for (int i = 0; i < SketchEditor::kUndoLimit + 1; ++i) {
    editor->pushUndo();
    sketch().addPoint({double(i), 0});
  }
  ASSERT_EQ(editor->undoStack().size(), size_t(SketchEditor::kUndoLimit));
  EXPECT_NE(editor->undoStack().front(), first);
  EXPECT_EQ(editor->undoStack().front().value("entities").toArray().size(), 1);

  // Undo clears both selections, redo does not; redo restores the undone state.
  const QJsonObject before = sketch::sketchToJson(sketch());
  editor->selectedEntities() = {1};
  editor->selectedConstraints() = {2};
  editor->undo();
  // The sketch had kUndoLimit + 1 points and the newest snapshot was taken just before the last of
  // them, so one undo leaves kUndoLimit.
  EXPECT_EQ(sketch().entities.size(), size_t(SketchEditor::kUndoLimit));
  EXPECT_TRUE(editor->selectedEntities().empty() && editor->selectedConstraints().empty());
  editor->selectedEntities() = {1};
  editor->redo();
  // The stack holds only states from before each change, so undo itself has to save the current
  // state for redo; comparing the whole JSON shows that nothing was lost on the way.
  EXPECT_EQ(sketch::sketchToJson(sketch()), before);
  EXPECT_EQ(editor->selectedEntities(), std::set<int>{1});
  EXPECT_EQ(editor->undoStack().size(), size_t(SketchEditor::kUndoLimit));

  // A new snapshot empties redo; empty stacks do nothing.
  editor->undo();
  ASSERT_EQ(editor->redoStack().size(), 1u);
  // The undo above left one free place in the history, so this push brings it back to exactly the
  // limit without dropping a snapshot.
  editor->pushUndo();
  EXPECT_TRUE(editor->redoStack().empty());
  editor->redo();
  // Redo with nothing to redo must not push the current state, which would show here as a changed
  // stack.
  EXPECT_EQ(editor->undoStack().size(), size_t(SketchEditor::kUndoLimit));
  editor->undoStack().clear();
  const QJsonObject now = sketch::sketchToJson(sketch());
  editor->undo();
  EXPECT_EQ(sketch::sketchToJson(sketch()), now);
}

TEST_F(SketchEditorTest, UndoCommandRevertsTheSketchStepNotTheDocument) {
  app::DocumentController* controller = window->context().document();
  // Count and label of the document history are noted first, so that a sketch step which reached
  // the document by mistake would be noticed.
  const int entries = controller->entryCount();
  const QString label = controller->undoLabel();
  QAction* undo = window->context().commands().action(QStringLiteral("undo"));
  QAction* redo = window->context().commands().action(QStringLiteral("redo"));
  // Before the first step undo takes back the sketch's start.
  EXPECT_TRUE(undo->isEnabled());
  // The snapshot has to come before the change, as it is the state that undo goes back to.
  editor->pushUndo();
  sketch().addPoint({5, 5});
  editor->refresh();
  ASSERT_TRUE(undo->isEnabled());
  // The window has one undo command for both histories. While the editor has a step of its own,
  // that step is used and the document stays untouched.
  undo->trigger();
  EXPECT_TRUE(sketch().entities.empty());
  EXPECT_EQ(controller->entryCount(), entries);
  EXPECT_EQ(controller->undoLabel(), label);
  ASSERT_TRUE(redo->isEnabled());
  redo->trigger();
  EXPECT_EQ(sketch().entities.size(), 1u);
  EXPECT_EQ(controller->entryCount(), entries);
  EXPECT_EQ(window->context().sketchEditor(), editor);

  // Past the sketch's first step undo leaves the new sketch, and the
  // document is as before "Skizze".
  const std::size_t features = controller->document().features.size();
  // The first trigger takes back the point, the second finds the sketch history empty and goes on
  // to the document, which closes the editor and removes the feature.
  undo->trigger();
  undo->trigger();
  EXPECT_EQ(window->context().sketchEditor(), nullptr);
  EXPECT_EQ(controller->document().features.size(), features - 1);
  // The count is unchanged although the feature is gone, so it does not shrink when an entry is
  // undone.
  EXPECT_EQ(controller->entryCount(), entries);
}

TEST_F(SketchEditorTest, GridOverlayAndInputLiveAndDieWithTheEditor) {
  struct Case {
    double pixel;
    double step;
  };
  // The steps form a ladder with factor 5: 50, 10, 2, 0.4. The finest one that is not too dense on
  // screen is taken: at 0.1 mm per pixel a step of 2 is 20 px, while 0.4 would be only 4 px. At 1
  // mm per pixel a step of 10 would be 10 px, so 50 is used.
  for (const Case& c : {Case{1, 50}, Case{0.5, 10}, Case{0.1, 2}, Case{0.01, 0.4}})
    EXPECT_NEAR(SketchEditor::gridStep(c.pixel), c.step, 1e-12) << c.pixel;

  app::Viewer& viewer = *window->context().viewer();
  EXPECT_TRUE(viewer.v3dViewer->IsGridActive());
  double x0 = 0, y0 = 0, xStep = 0, yStep = 0, angle = 0, xSize = 0, ySize = 0, offset = 0;
  viewer.v3dViewer->RectangularGridValues(x0, y0, xStep, yStep, angle);
  viewer.v3dViewer->RectangularGridGraphicValues(xSize, ySize, offset);
  EXPECT_GT(xStep, 0);
  EXPECT_EQ(xStep, yStep);
  // The drawn extent grows with the step, for example 400 mm for a step of 2, so the number of
  // grid lines stays the same at every zoom.
  EXPECT_DOUBLE_EQ(xSize, 200 * xStep);
  EXPECT_EQ(viewer.inputHandler, editor);

  // The overlay covers the view exactly, also after the window changes size.
  app::SketchOverlay* overlay = viewer.findChild<app::SketchOverlay*>();
  ASSERT_NE(overlay, nullptr);
  // The overlay lies on top of the viewer; without this attribute it would swallow the clicks
  // meant for the view.
  EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
  window->resize(window->width() - 130, window->height() - 70);
  // The resize reaches the child widgets through the event loop, so it has to run for a moment
  // before the geometry is read.
  QTest::qWait(100);
  // A child's geometry is relative to its parent, hence the origin at 0, 0.
  EXPECT_EQ(overlay->geometry(), QRect(QPoint(0, 0), viewer.size()));

  window->finishSketch(false);
  EXPECT_FALSE(viewer.v3dViewer->IsGridActive());
  EXPECT_EQ(viewer.inputHandler, nullptr);
  // Checked right after the call with no event loop in between, so the overlay has to be gone at
  // once and not through a deferred delete.
  EXPECT_EQ(viewer.findChild<app::SketchOverlay*>(), nullptr);
}

TEST_F(SketchEditorTest, ASketchWithoutAComputedPlaneIsEditedOnXY) {
  window->finishSketch(false);
  model::Document& document = window->context().document()->document();
  // Added after the last recompute, so that the recompute knows no plane for it.
  const model::Feature* added = document.addSketch(model::datumRef(model::OriginYZ), -1);
  ASSERT_EQ(document.finalState.sketches.find(added->id), document.finalState.sketches.end());
  // Built directly, not through the window, as the point is an editor for a sketch whose plane is
  // missing from the final state.
  SketchEditor fresh(&window->context(), added->id);
  const gp_Ax3 xy = model::originPlane(model::OriginXY);
  EXPECT_TRUE(fresh.plane().Location().IsEqual(xy.Location(), 1e-12));
  EXPECT_TRUE(fresh.plane().Direction().IsEqual(xy.Direction(), 1e-12));
  // Origin, normal and X direction together determine the whole coordinate system, so a plane that
  // is merely turned about its normal would fail here.
  EXPECT_TRUE(fresh.plane().XDirection().IsEqual(xy.XDirection(), 1e-12));
}

TEST_F(SketchEditorTest, HitTestPrefersLabelsGlyphsPointsThenCurves) {
  // A point 7 px away beats a line 1 px away.
  const int line = sketch().addLine(Vec2{-20, -20}, Vec2{20, -20});
  const int lone = sketch().addPoint({0, -20.8});
  const QPoint cursor = pixel({0, -20.1});
  app::HitResult hit = editor->hitTest(cursor, true);
  EXPECT_EQ(hit.kind, app::HitPoint);
  EXPECT_EQ(hit.id, lone);
  EXPECT_NEAR(hit.distance, 7, 1e-6);
  // With false, points are left out of the test, so the line that lost before is now found.
  hit = editor->hitTest(cursor, false);
  EXPECT_EQ(hit.kind, app::HitCurve);
  EXPECT_EQ(hit.id, line);
  EXPECT_NEAR(hit.distance, 1, 1e-6);
  EXPECT_EQ(editor->hitTest(pixel({0, -19.2}), true).kind, app::HitNone);  // line 8 px, point 16 px away

  // A dimension label over a point wins; its test box is 3 px larger than drawn.
  const int a = sketch().addPoint({20, 10});
  const int b = sketch().addPoint({40, 10});
  const int dimension = sketch().addConstraint(sketch::Distance, a, b, -1, 20);
  // The label sits at the middle of the two points plus this offset: (30, 10) + (0, 5) = (30, 15),
  // exactly where the next point is placed.
  sketch().findConstraint(dimension)->labelOffset = {0, 5};
  const int under = sketch().addPoint({30, 15});
  hit = editor->hitTest(pixel({30, 15}), true);
  EXPECT_EQ(hit.kind, app::HitLabel);
  EXPECT_EQ(hit.id, dimension);
  EXPECT_EQ(hit.distance, 0);
  EXPECT_EQ(editor->hitTest(pixel({30, 15}), true).id, dimension);
  QString text;
  const QRectF box = editor->dimensionLayout(*sketch().findConstraint(dimension), &text);
  EXPECT_EQ(text, QStringLiteral("20"));
  EXPECT_NEAR(box.center().x(), editor->toScreen({30, 15}).x(), 1e-9);
  const int y = int(std::lround(box.center().y()));
  // Rounding up right + 2 always stays below right + 3, so this pixel is beyond the drawn box but
  // still within the margin.
  const QPoint inside(int(std::ceil(box.right() + 2)), y);
  // Rounding down and adding 1 gives a pixel beyond right + 3 but at most at right + 4: just
  // missed by the hit test, yet still within the wider margin of dimensionAt. Two pixels further
  // is past that as well.
  const QPoint outside(int(std::floor(box.right() + 3)) + 1, y);
  EXPECT_EQ(editor->hitTest(inside, true).kind, app::HitLabel);
  EXPECT_NE(editor->hitTest(outside, true).kind, app::HitLabel);
  // The context menu's own test is one pixel more generous.
  EXPECT_EQ(editor->dimensionAt(outside), dimension);
  EXPECT_EQ(editor->dimensionAt(QPoint(outside.x() + 2, y)), 0);
  sketch().removeConstraint(dimension);
  EXPECT_EQ(editor->hitTest(pixel({30, 15}), true).id, under);
}

TEST_F(SketchEditorTest, GlyphsStackPerCellAndCoincidentHasNone) {
  const int l1 = sketch().addLine(Vec2{0, 0}, Vec2{20, 0});
  const int l2 = sketch().addLine(Vec2{0, 10}, Vec2{20, 12});
  const int p = sketch().addPoint({-30, -30});
  const int q = sketch().addPoint({-30, -30});
  sketch().addConstraint(sketch::Coincident, p, q);
  EXPECT_TRUE(editor->glyphRects().empty());
  // A glyph box would start 8 px right and 6 px below the point and be 17 px wide, so this
  // position would lie inside it. It is also about 15.6 px from the points, too far to hit them
  // instead.
  EXPECT_EQ(editor->hitTest(pixel({-30, -30}) + QPoint(12, 10), true).kind, app::HitNone);

  const int horizontal = sketch().addConstraint(sketch::Horizontal, l1);
  const int parallel = sketch().addConstraint(sketch::Parallel, l1, l2);
  const std::vector<app::GlyphBox> boxes = editor->glyphRects();
  // Horizontal draws one glyph, Parallel one on each of its two lines, which makes three.
  ASSERT_EQ(boxes.size(), 3u);
  const QPointF mid1 = editor->toScreen({10, 0});
  const QPointF mid2 = editor->toScreen({10, 11});
  EXPECT_EQ(boxes[0].constraintId, horizontal);
  EXPECT_EQ(boxes[0].rect, QRectF(mid1.x() + 8, mid1.y() + 6, 17, 17));
  EXPECT_EQ(boxes[1].constraintId, parallel);
  // Both constraints share the cell at the middle of the first line, so the second glyph moves
  // right by 19 px: 17 for the box and 2 for the gap. The cell of the other line starts again at
  // its first place.
  EXPECT_EQ(boxes[1].rect, QRectF(mid1.x() + 8 + 19, mid1.y() + 6, 17, 17));
  EXPECT_EQ(boxes[2].rect, QRectF(mid2.x() + 8, mid2.y() + 6, 17, 17));
  const app::HitResult hit = editor->hitTest(boxes[1].rect.center().toPoint(), true);
  EXPECT_EQ(hit.kind, app::HitGlyph);
  EXPECT_EQ(hit.id, parallel);

  // Circles carry their glyph up and right of the centre by the radius' diagonal.
  const int circle = sketch().addCircle(Vec2{-20, 20}, 10);
  sketch().addConstraint(sketch::Fixed, circle);
  // The offset is 10 * 0.7071. With a tolerance of 1e-9 px the rounded factor matters: the exact
  // cosine of 45 degrees would be off by almost 0.001 px.
  const QPointF at = editor->toScreen({-20 + 7.071, 20 + 7.071});
  EXPECT_NEAR(editor->glyphRects().back().rect.left(), at.x() + 8, 1e-9);
  EXPECT_NEAR(editor->glyphRects().back().rect.top(), at.y() + 6, 1e-9);
}

TEST_F(SketchEditorTest, CurvePolylines) {
  const int circle = sketch().addCircle(Vec2{0, 0}, 10);
  const int quarter = sketch().addArc(Vec2{0, 0}, Vec2{10, 0}, Vec2{0, 10});
  // Start and end coincide, which must count as a full turn and not as an arc of length zero.
  const int closedArc = sketch().addArc(Vec2{30, 0}, Vec2{40, 0}, Vec2{40, 0});
  const int ellipse = sketch().addEllipse(Vec2{-30, 0}, Vec2{-20, 0}, 4);
  EXPECT_EQ(editor->screenPolyline(circle).size(), 97u);
  // Arcs are divided in proportion to their sweep: a full circle has 96 pieces and 97 points, so a
  // quarter has 24 pieces and 25 points.
  EXPECT_EQ(editor->screenPolyline(quarter).size(), 25u);
  const std::vector<QPointF> full = editor->screenPolyline(closedArc);
  ASSERT_EQ(full.size(), 97u);
  EXPECT_NEAR(QLineF(full.front(), full.back()).length(), 0, 1e-9);
  // Half of the 96 pieces leads to the point opposite the start: centre 30 minus radius 10 gives
  // (20, 0).
  EXPECT_NEAR(QLineF(full[48], editor->toScreen({20, 0})).length(), 0, 1e-6);
  EXPECT_GE(editor->screenPolyline(ellipse).size(), 8u);
  EXPECT_TRUE(editor->screenPolyline(sketch().entities.front().id).empty());  // a point
}

TEST_F(SketchEditorTest, SnapsToPointsOriginMidpointsAlignmentAndCurves) {
  const int circle = sketch().addCircle(Vec2{20, 20}, 5);
  const int centre = sketch().findEntity(circle)->point0;
  const int lone = sketch().addPoint({-20, 20});
  const size_t count = sketch().entities.size();

  app::SnapResult s = editor->snap(pixel({20, 20}) + QPoint(3, 0), std::nullopt, true);
  EXPECT_EQ(s.kind, app::SnapCentre);
  EXPECT_EQ(s.pointId, centre);
  EXPECT_EQ(s.position, (Vec2{20, 20}));
  EXPECT_EQ(editor->pointForSnap(s), centre);
  s = editor->snap(pixel({-20, 20}) + QPoint(0, 9), std::nullopt, true);
  EXPECT_EQ(s.kind, app::SnapPoint);
  EXPECT_EQ(editor->pointForSnap(s), lone);
  // The snap refers to the very point being constrained, so nothing may be added; a point cannot
  // be made coincident with itself.
  editor->constrainToSnap(lone, s);
  EXPECT_EQ(sketch().entities.size(), count);
  EXPECT_TRUE(sketch().constraints.empty());

  // A point and the origin both within 10 px: the point wins.
  const int nearOrigin = sketch().addPoint({0.5, 0});
  s = editor->snap(pixel({0, 0}) + QPoint(2, 0), std::nullopt, true);
  EXPECT_EQ(s.kind, app::SnapPoint);
  EXPECT_EQ(s.pointId, nearOrigin);
  sketch().removeEntity(nearOrigin);
  s = editor->snap(pixel({0, 0}) + QPoint(2, 0), std::nullopt, true);
  EXPECT_EQ(s.kind, app::SnapOrigin);
  EXPECT_EQ(s.position, (Vec2{0, 0}));

  // Alignment with the previous click: exactly above is vertical, never horizontal.
  const Vec2 previous{-20, -10};
  // Screen y grows downwards, so subtracting moves the cursor up.
  s = editor->snap(pixel(previous) - QPoint(0, 150), previous, true);
  EXPECT_EQ(s.kind, app::SnapVertical);
  EXPECT_EQ(s.position.x, previous.x);
  // 3 px off the horizontal still aligns, while 12 px, tested below, does not. The distance along
  // the line, here 250 px, plays no part.
  const QPoint side = pixel(previous) + QPoint(250, -3);
  s = editor->snap(side, previous, true);
  EXPECT_EQ(s.kind, app::SnapHorizontal);
  Vec2 cursor;
  ASSERT_TRUE(editor->planePoint(side, cursor));
  // Only the aligned coordinate is taken from the previous click; the other one follows the
  // cursor.
  EXPECT_EQ(s.position, (Vec2{cursor.x, previous.y}));
  EXPECT_EQ(editor->snap(pixel(previous) + QPoint(250, -12), previous, true).kind, app::SnapNone);
  EXPECT_EQ(editor->snap(side, std::nullopt, true).kind, app::SnapNone);
}

TEST_F(SketchEditorTest, CurveSnapsProjectOntoTheWholeCircleAndImplyConstraints) {
  // A quarter arc whose end point lies far out on its end ray, so that the
  // cursor can come near the missing part of the circle far from any point.
  const int c = sketch().addPoint({0, 0}, true);
  const int start = sketch().addPoint({10, 0}, true);
  const int end = sketch().addPoint({0, 30}, true);
  const int arc = sketch().addArc(c, start, end);
  // This is about 9.91 mm from the centre, so not quite 1 px from the circle of radius 10, and
  // just past 90 degrees, where the arc has already ended.
  const QPoint cursor = pixel({-0.5, 9.9});
  app::SnapResult s = editor->snap(cursor, std::nullopt, true);
  ASSERT_EQ(s.kind, app::SnapOnCurve);
  EXPECT_EQ(s.curveId, arc);
  EXPECT_NEAR(s.position.length(), 10, 1e-9);
  EXPECT_LT(s.position.x, 0);
  EXPECT_FALSE(editor->pointWithinExtent(arc, s.position));
  // The point (7, 7) is about 9.9 mm from the centre and not exactly on the circle, so the extent
  // is judged by direction and not by exact distance.
  EXPECT_TRUE(editor->pointWithinExtent(arc, {7, 7}));
  EXPECT_EQ(editor->snap(cursor, std::nullopt, false).kind, app::SnapNone);

  struct Case {
    const char* what;
    QPoint at;
    int kind;
    int constraint;  // -1: none
  };
  const int line = sketch().addLine(Vec2{-30, -20}, Vec2{-10, -20});
  const int ellipse = sketch().addEllipse(Vec2{30, 30}, Vec2{40, 30}, 5);
  // Each position is close to one target only. The line case, for instance, is 30 px from the
  // line's end and 70 px from its midpoint, so neither can take the snap from the curve.
  const Case cases[] = {
      {"midpoint", pixel({-20, -20}) + QPoint(2, 1), app::SnapMidpoint, sketch::Midpoint},
      {"origin", pixel({-0.2, -0.3}) + QPoint(0, 0), app::SnapOrigin, sketch::Fixed},
      {"line", pixel({-27, -20.05}), app::SnapOnCurve, sketch::PointOnCurve},
      {"ellipse", pixel({30, 35.02}), app::SnapOnCurve, -1},
  };
  sketch().removeEntity(arc);  // its centre would take the origin's snap
  for (const Case& k : cases) {
    s = editor->snap(k.at, std::nullopt, true);
    ASSERT_EQ(s.kind, k.kind) << k.what;
    EXPECT_EQ(s.pointId, -1) << k.what;
    const size_t before = sketch().constraints.size();
    // No existing point was snapped to, so this creates a new one at the snapped position. It has
    // to happen before constrainToSnap, which needs the id of the point.
    const int point = editor->pointForSnap(s);
    EXPECT_EQ(sketch().pointPos(point), s.position) << k.what;
    EXPECT_TRUE(sketch().findEntity(point)->owned) << k.what;
    editor->constrainToSnap(point, s);
    // On an ellipse the point is placed on the curve but not tied to it, so no constraint is
    // added.
    if (k.constraint < 0) {
      EXPECT_EQ(sketch().constraints.size(), before) << k.what;
      EXPECT_EQ(s.curveId, ellipse);
      continue;
    }
    ASSERT_EQ(sketch().constraints.size(), before + 1) << k.what;
    const sketch::Constraint& added = sketch().constraints.back();
    EXPECT_EQ(added.type, k.constraint) << k.what;
    EXPECT_EQ(added.a, point) << k.what;
    // Fixed involves only the point itself, so there is no second element to compare.
    if (k.kind != app::SnapOrigin) {
      EXPECT_EQ(added.b, line) << k.what;
    }
  }

  // A segment ending on a horizontal alignment is held horizontal.
  const int a = sketch().addPoint({50, 0}, true);
  const int b = sketch().addPoint({60, 0}, true);
  editor->addSegment(a, b, app::SnapResult{app::SnapHorizontal, {60, 0}, -1, -1});
  EXPECT_EQ(editor->lastPolylineLine(), sketch().entities.back().id);
  EXPECT_EQ(sketch().constraints.back().type, sketch::Horizontal);
  EXPECT_EQ(sketch().constraints.back().a, editor->lastPolylineLine());
  const size_t before = sketch().constraints.size();
  // Without a snap the segment gets no constraint, even though it happens to run horizontally.
  editor->addSegment(b, a);
  EXPECT_EQ(sketch().constraints.size(), before);
}

TEST_F(SketchEditorTest, DimensionLabelsInTheThreeDisplayModes) {
  const int l = sketch().addLine(Vec2{0, 0}, Vec2{10, 0});
  const int circle = sketch().addCircle(Vec2{30, 0}, 4);
  const int d1 = sketch().addConstraint(sketch::Distance, l, -1, -1, 10);
  const int d2 = sketch().addConstraint(sketch::Radius, circle, -1, -1, 4);
  const int d3 = sketch().addConstraint(sketch::Diameter, circle, -1, -1, 8);
  // The angle is stored in radians with its sign, the label shows its size in degrees: 0.5 * 180 /
  // pi = 28.648, shown as 28,65°.
  const int d4 = sketch().addConstraint(sketch::Angle, l, l, -1, -0.5);
  sketch::Constraint& length = *sketch().findConstraint(d1);
  length.name = "d2";
  length.expression = "Breite/2";
  sketch::Constraint& radius = *sketch().findConstraint(d2);
  radius.name = "d4";
  // A driven dimension is only measured, which the label marks with parentheses in each mode.
  radius.driven = true;
  // Without a name, modes 1 and 2 have nothing to show but the value, so the label is the same in
  // all three modes.
  sketch().findConstraint(d3)->name.clear();
  sketch().findConstraint(d4)->name = "d9";

  struct Case {
    int mode;
    int id;
    const char* text;
  };
  const Case cases[] = {
      {0, d1, "ƒx 10"}, {0, d2, "(R4)"},        {0, d3, "⌀8"}, {0, d4, "28,65°"},        {1, d1, "d2"},
      {1, d2, "(d4)"},  {1, d3, "⌀8"},          {1, d4, "d9"}, {2, d1, "d2 = Breite/2"}, {2, d2, "d4 = (R4)"},
      {2, d3, "⌀8"},    {2, d4, "d9 = 28,65°"},
  };
  for (const Case& c : cases) {
    editor->setDimDisplayMode(c.mode);
    // The mode is read without an editor, so it is shared by all of them and outlasts this one;
    // that is why it is set back to 0 after the loop.
    EXPECT_EQ(SketchEditor::dimDisplayMode(), c.mode);
    EXPECT_EQ(editor->dimensionText(*sketch().findConstraint(c.id)), QString::fromUtf8(c.text)) << c.mode;
  }
  editor->setDimDisplayMode(0);
  // The label sits at the mean anchor plus its offset, and grows with its text.
  length.labelOffset = {0, 3};
  const QRectF box = editor->dimensionLayout(length);
  EXPECT_NEAR(box.center().x(), editor->toScreen({5, 3}).x(), 1e-9);
  EXPECT_NEAR(box.center().y(), editor->toScreen({5, 3}).y(), 1e-9);
  // In mode 0 the texts are "ƒx 10" and "⌀8", so the first box has to be wider.
  EXPECT_GT(box.width(), editor->dimensionLayout(*sketch().findConstraint(d3)).width());
}

TEST_F(SketchEditorTest, CommandLineEditsTheNthSketchWithTheGivenTool) {
  window->finishSketch(false);
  app::DocumentController* controller = window->context().document();
  model::Feature* rect = controller->document().addSketch(model::datumRef(model::OriginXY), -1);
  // The sketch is identified by its feature id from here on, so the pointer is not needed after
  // the commit.
  const int rectId = rect->id;
  addRectangle(*rect->sketch, {-30, -20}, {30, 20});
  controller->commit(QStringLiteral("Skizze"));
  // Runs the steps as at program start, with a fresh parser each time so that no option carries
  // over. The result is the error text, empty on success.
  const auto run = [this](QStringList arguments) {
    QCommandLineParser parser;
    app::setupCommandLine(parser);
    // The parser takes the first entry as the program name, so without it the first option would
    // be skipped.
    arguments.prepend(QStringLiteral("tarvik"));
    EXPECT_TRUE(parser.parse(arguments));
    return app::runSketchCommandLineSteps(parser, window.get());
  };

  EXPECT_EQ(run({"--sketch-tool", "9"}), QString());
  EXPECT_EQ(window->context().sketchEditor(), nullptr);
  // Numbers start at 1 and only the rectangle counts: the fixture's sketch, finished while empty,
  // is no longer in the part.
  EXPECT_EQ(run({"--edit-sketch", "2", "--sketch-tool", "9"}),
            QStringLiteral("--edit-sketch: Skizze Nr. 2 gibt es nicht (das Bauteil hat 1 Skizzen)"));
  EXPECT_EQ(window->context().sketchEditor(), nullptr);
  EXPECT_EQ(run({"--edit-sketch", "1", "--sketch-tool", "9"}), QString());
  ASSERT_NE(window->context().sketchEditor(), nullptr);
  EXPECT_EQ(window->context().sketchEditor()->featureId(), rectId);
  EXPECT_EQ(window->context().sketchEditor()->tool(), SketchEditor::Polygon);
  EXPECT_TRUE(
      window->context().modeLabel()->text().contains(QStringLiteral("Mittelpunkt klicken (6 Ecken)")));
  EXPECT_TRUE(window->context().modeLabel()->text().contains(QStringLiteral("Freiheitsgrade offen")));
  EXPECT_TRUE(window->context().viewer()->v3dViewer->IsGridActive());

  // A tool without editing a sketch is ignored, also while one is edited.
  run({"--sketch-tool", "4"});
  // The editor from the previous run is still open, so its tool shows that the option had no
  // effect.
  EXPECT_EQ(window->context().sketchEditor()->tool(), SketchEditor::Polygon);

  // Starting the sketch turns the camera gradually, so its direction is only meaningful once the
  // animation has ended.
  ASSERT_TRUE(cameraAnimationEnded(*window->context().viewer()));  // the turn onto the plane
  EXPECT_TRUE(window->context().viewer()->view->Camera()->Direction().IsParallel(gp::DZ(), 1e-6));
  // Saving an image does not create missing folders, so the directory has to exist first.
  QDir().mkpath(QStringLiteral(TVK_SCREENS_DIR));
  ASSERT_TRUE(grabWidgetImage(window.get()).save(QStringLiteral(TVK_SCREENS_DIR "/sketch-core-window.png")));
}

}  // namespace
}  // namespace tvk::test
