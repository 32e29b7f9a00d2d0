// Editing operations of the sketch editor in the main window: trim, corner
// fillet, taking over model edges, and copy, mirror, offset and pattern.
#include "app/shell/DocumentController.h"
#include "app/sketcher/SketchCornerFillet.h"
#include "app/sketcher/SketchEditor.h"
#include "app/sketcher/SketchTakeOver.h"
#include "app/sketcher/SketchTrim.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"
#include "sketch/SketchEdges.h"
#include "sketch/SketchJson.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/SketchFixtures.h"
#include "tests/view/ViewerFixtures.h"
#include "tests/window/WindowFixtures.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopoDS.hxx>
#include <gp_Circ.hxx>
#include <gp_Elips.hxx>

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <cmath>
#include <numbers>

namespace tvk::test {
namespace {

using sketch::Vec2;
constexpr double kPi = std::numbers::pi;

// Each coordinate is compared on its own, so the tolerance bounds the error per axis and not the
// distance. The default leaves room for the rounding of solved positions.
void expectNear(Vec2 actual, Vec2 expected, double tolerance = 1e-6) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// A new sketch on the XY plane, open in the editor of a shown window.
class SketchEditOps : public testing::Test {
 protected:
  // Every test starts with an empty sketch and no model. A test that needs bodies calls open()
  // again, which builds a second window in place of this one.
  void SetUp() override { open({}); }

  // Features added before the sketch (a box, a cut cylinder) give the edges to take over.
  void open(const std::vector<std::pair<QString, QJsonObject>>& features) {
    // On a second call the new window is made first and the old one is destroyed by the
    // assignment. Until it is fetched again below, editor still points into the old window.
    window = shownWindow();
    model::Document& document = window->context().document()->document();
    for (const auto& [type, params] : features) document.addFeature(type, params, -1);
    if (!features.empty()) window->context().document()->commit(QStringLiteral("Körper"));
    window->startSketch(model::datumRef(model::OriginXY));
    editor = window->context().sketchEditor();
    // A fatal failure here only leaves open(). Reached through SetUp() it also keeps the test body
    // from running, but a test that calls open() itself would carry on after it.
    ASSERT_NE(editor, nullptr);
  }
  // Asks the editor on every call, so that it follows whatever sketch the editor holds at that
  // moment, also after an undo.
  sketch::Sketch& s() { return *editor->sketch(); }
  // Lets several cases share one window: sketch, history, selection and toast start empty again.
  // The active tool, the fillet radius and the model's features are left as they are, so a test
  // that changes one of these carries it into its next case.
  void reset() {
    s().clear();
    editor->undoStack().clear();
    editor->redoStack().clear();
    editor->selectedEntities().clear();
    window->showToast({}, false);
    window->context().toast()->hide();
  }
  // A hidden toast counts as no text, so an expected empty string also means that no message is on
  // show. Tests hide the toast between steps to keep an earlier message from passing for a new
  // one.
  QString toast() const {
    return window->context().toast()->isVisible()
               ? window->context().toast()->findChild<QLabel*>(QStringLiteral("ToastText"))->text()
               : QString();
  }
  bool warned() const { return toastWarns(*window); }
  int count(int type) const {
    const auto& list = editor->sketch()->constraints;
    return int(std::count_if(list.begin(), list.end(),
                             [type](const sketch::Constraint& k) { return k.type == type; }));
  }
  // Matches only the first operand and returns the first hit, so for a relation between two
  // entities the caller must ask with the one stored in a. The pointer leads into the sketch's own
  // list: use it before the next edit.
  const sketch::Constraint* find(int type, int a) const {
    for (const sketch::Constraint& k : editor->sketch()->constraints)
      if (k.type == type && k.a == a) return &k;
    return nullptr;
  }
  QJsonObject snapshot() { return sketch::sketchToJson(s()); }
  // The refusal left the sketch as it was, with no undo step.
  void expectUnchanged(const QJsonObject& before) {
    // The undo stack must have been empty before the refused call, so callers start from a fresh
    // window, call reset() or clear the stack themselves.
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(editor->undoStack().empty());
  }
  // Entities made after the given id, of one kind.
  std::vector<int> madeAfter(int id, int kind) {
    // Relies on later entities getting higher ids. An id of -1 therefore yields every entity of
    // the kind, which suits a sketch that was empty before the operation.
    std::vector<int> out;
    for (const sketch::Entity& e : s().entities)
      if (e.id > id && e.kind == kind) out.push_back(e.id);
    return out;
  }

  std::unique_ptr<app::MainWindow> window;
  // Not owned: it belongs to the window above and is fetched anew by open().
  app::SketchEditor* editor = nullptr;
};

// --- Trim ---

TEST_F(SketchEditOps, TrimDeletesCurvesWithNothingToCutAgainst) {
  struct Case {
    const char* name;
    // Builds the case and returns the id of the curve to trim; the other curves are there only as
    // possible cutters.
    std::function<int(sketch::Sketch&)> add;
    Vec2 click;
  };
  const Case cases[] = {
      {"isolated line",
       [](sketch::Sketch& k) {
         return k.addLine(Vec2{0, 0}, Vec2{10, 0});
       },
       {5, 0}},
      {"isolated circle",
       [](sketch::Sketch& k) {
         return k.addCircle(Vec2{0, 0}, 5);
       },
       {0, 5}},
      {"isolated arc",
       [](sketch::Sketch& k) {
         return k.addArc(Vec2{0, 0}, Vec2{5, 0}, Vec2{0, 5});
       },
       {3.5, 3.5}},
      {"line crossed only at its own ends",
       [](sketch::Sketch& k) {
         const int line = k.addLine(Vec2{0, 0}, Vec2{10, 0});
         k.addLine(Vec2{10, 0}, Vec2{10, 10});
         // This line passes through the start of the first one, and the line before it begins at
         // the first one's end. Both crossings lie at x = 0 and x = 10, so no cut lies strictly
         // between the click at x = 5 and either end.
         k.addLine(Vec2{0, -5}, Vec2{0, 5});
         return line;
       },
       {5, 0}},
      {"circle touched by another circle",
       [](sketch::Sketch& k) {
         const int circle = k.addCircle(Vec2{0, 0}, 5);
         // Two circles of radius 5 with centres 10 apart meet in the single point (0, 5). One cut
         // does not bound a piece to keep, so the whole circle goes.
         k.addCircle(Vec2{0, 10}, 5);
         return circle;
       },
       {0, -5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    const int id = c.add(s());
    // Counted before the trim, while the curve can still be asked for its points. The isolated
    // line makes 3 entities, less 2 points and itself leaves 0; the line with two neighbours makes
    // 9 and leaves 6.
    const size_t others = s().entities.size() - s().pointIds(id).size() - 1;
    app::trimCurve(*editor, id, c.click);
    EXPECT_EQ(s().findEntity(id), nullptr);
    EXPECT_EQ(s().entities.size(), others) << "its own points go with it";
    EXPECT_EQ(editor->undoStack().size(), 1u);
  }
}

// The cutters stand at x = 10 and x = 20 and the click falls between them, so the piece from 10 to
// 20 goes. The old line keeps its id and its start, and a new line takes over the rest up to x =
// 30.
TEST_F(SketchEditOps, TrimInTheMiddleOfALineLeavesTwoCollinearLinesAndDropsItsLength) {
  const int line = s().addLine(Vec2{0, 0}, Vec2{30, 0});
  s().addLine(Vec2{10, -5}, Vec2{10, 5});
  s().addLine(Vec2{20, -5}, Vec2{20, 5});
  s().addConstraint(sketch::Horizontal, line);
  s().addConstraint(sketch::Distance, line, -1, -1, 30);
  // Noted before the trim, because the line then gets another end point and this one passes to the
  // new piece.
  const int end = s().endPoint(line);
  app::trimCurve(*editor, line, {15, 0.2});

  expectNear(s().pointPos(s().endPoint(line)), {10, 0});
  // A line added by coordinates takes three ids, two points and the line itself, so the second
  // cutter has the id line + 6. Asking from there leaves out both cutters and finds only the piece
  // made by the trim.
  const std::vector<int> rest = madeAfter(line + 6, sketch::Line);
  ASSERT_EQ(rest.size(), 1u);
  expectNear(s().pointPos(s().startPoint(rest[0])), {20, 0});
  EXPECT_EQ(s().endPoint(rest[0]), end);
  // The direction is put on both pieces, and the collinear relation keeps them on one straight
  // line when either is moved later.
  EXPECT_NE(find(sketch::Horizontal, line), nullptr);
  EXPECT_NE(find(sketch::Horizontal, rest[0]), nullptr);
  const sketch::Constraint* collinear = find(sketch::Collinear, line);
  ASSERT_NE(collinear, nullptr);
  EXPECT_EQ(collinear->b, rest[0]);
  EXPECT_EQ(count(sketch::Distance), 0) << "the old length would stretch the line back";
  EXPECT_TRUE(editor->unsatisfied().empty());

  // One undo must bring back the dropped length together with the geometry. The line is still
  // found under its old id afterwards.
  editor->undo();
  EXPECT_EQ(count(sketch::Distance), 1);
  expectNear(s().pointPos(s().endPoint(line)), {30, 0});
}

TEST_F(SketchEditOps, TrimShortensALineOrArcAtTheNearestCutAndSplitsAnArc) {
  // One crossing after the click: the start moves there and the old start goes.
  const int line = s().addLine(Vec2{0, 0}, Vec2{30, 0});
  // Kept for the check below, since the trimmed line no longer refers to this point.
  const int oldStart = s().startPoint(line);
  s().addLine(Vec2{10, -5}, Vec2{10, 5});
  // A constraint on a point that the trim removes must go with it, or it would refer to an entity
  // that no longer exists.
  s().addConstraint(sketch::Fixed, oldStart);
  app::trimCurve(*editor, line, {4, 0});
  expectNear(s().pointPos(s().startPoint(line)), {10, 0});
  EXPECT_EQ(s().findEntity(oldStart), nullptr);
  EXPECT_EQ(count(sketch::Fixed), 0);

  // An arc crossed twice keeps both ends, held equal.
  reset();
  // The arguments are centre, start and end, and the arc runs counter-clockwise over the top from
  // (10, 0) to (-10, 0). The cutters at x = 5 and x = -5 meet it at y = √(100 - 25) ≈ 8.66, and
  // the click at the top removes the piece between them.
  const int arc = s().addArc(Vec2{0, 0}, Vec2{10, 0}, Vec2{-10, 0});
  s().addLine(Vec2{5, -1}, Vec2{5, 20});
  s().addLine(Vec2{-5, -1}, Vec2{-5, 20});
  const int arcEnd = s().endPoint(arc);
  app::trimCurve(*editor, arc, {0, 10});
  expectNear(s().pointPos(s().endPoint(arc)), {5, std::sqrt(75.0)});
  const std::vector<int> arcs = madeAfter(arc, sketch::Arc);
  ASSERT_EQ(arcs.size(), 1u);
  expectNear(s().pointPos(s().startPoint(arcs[0])), {-5, std::sqrt(75.0)});
  EXPECT_EQ(s().endPoint(arcs[0]), arcEnd);
  const sketch::Constraint* equal = find(sketch::Equal, arc);
  ASSERT_NE(equal, nullptr);
  EXPECT_EQ(equal->b, arcs[0]);
}

// The chord at y = 5 meets the circle of radius 10 at x = ±√75 ≈ ±8.66. The click at the bottom
// removes the lower part, and what stays is an arc counter-clockwise over the top, so its start is
// the right-hand crossing.
TEST_F(SketchEditOps, TrimOpensACircleAwayFromTheClickAndKeepsItsDiameterAsRadius) {
  model::Document& document = window->context().document()->document();
  document.parameters.push_back({QStringLiteral("e"), QStringLiteral("20")});
  // Makes the new parameter known to the document, so that the expression "e" below has a value,
  // 20, that agrees with the diameter.
  document.updateParameters();
  const int circle = s().addCircle(Vec2{0, 0}, 10);
  // Read now because the circle is deleted by the trim, while its centre point lives on as the
  // centre of the arc.
  const int centre = s().findEntity(circle)->point0;
  s().addLine(Vec2{-20, 5}, Vec2{20, 5});
  const int diameter = s().addConstraint(sketch::Diameter, circle, -1, -1, 20);
  s().findConstraint(diameter)->expression = "e";
  const std::string name = s().findConstraint(diameter)->name;
  app::trimCurve(*editor, circle, {0, -10});

  EXPECT_EQ(s().findEntity(circle), nullptr);
  const std::vector<int> arcs = madeAfter(circle, sketch::Arc);
  ASSERT_EQ(arcs.size(), 1u);
  const sketch::Entity& arc = *s().findEntity(arcs[0]);
  EXPECT_EQ(arc.point0, centre);
  expectNear(s().pointPos(arc.point1), {std::sqrt(75.0), 5}, 1e-5);
  expectNear(s().pointPos(arc.point2), {-std::sqrt(75.0), 5}, 1e-5);
  // Looked up by the diameter's old id: the constraint is converted in place, so its id and name
  // survive and whatever refers to the name still finds it.
  const sketch::Constraint* radius = s().findConstraint(diameter);
  ASSERT_NE(radius, nullptr);
  EXPECT_EQ(radius->type, sketch::Radius);
  EXPECT_EQ(radius->a, arcs[0]);
  EXPECT_EQ(radius->name, name);
  EXPECT_DOUBLE_EQ(radius->value, 10);
  // The brackets keep a longer expression whole when it is halved: "a+b" without them would become
  // a+b/2.
  EXPECT_EQ(radius->expression, "(e)/2");
  EXPECT_NEAR(s().radius(arcs[0]), 10, 1e-6);
}

TEST_F(SketchEditOps, TrimIgnoresCrossingsBeyondTheOtherCurvesEnd) {
  const int line = s().addLine(Vec2{0, 0}, Vec2{10, 0});
  const int far = s().addLine(Vec2{5, 5}, Vec2{5, 10});
  // Checks the setup: the second line's extension does meet (5, 0), but the line itself starts at
  // y = 5. Were the extension counted as a cutter, the click at x = 2 would merely shorten the
  // first line to 5..10.
  ASSERT_FALSE(editor->pointWithinExtent(far, {5, 0}));
  app::trimCurve(*editor, line, {2, 0});
  EXPECT_EQ(s().findEntity(line), nullptr) << "the crossing lies beyond the other line";
}

TEST_F(SketchEditOps, TrimRefusesEllipsesAndSplines) {
  const int ids[] = {s().addEllipse(Vec2{0, 0}, Vec2{10, 0}, 5),
                     s().addSpline({Vec2{0, 0}, Vec2{5, 5}, Vec2{10, 0}}, false)};
  // Gives both curves something to be cut by, so that the refusal comes from their kind and not
  // from a lack of crossings.
  s().addLine(Vec2{-20, 1}, Vec2{20, 1});
  for (const int id : ids) {
    window->context().toast()->hide();
    const QJsonObject before = snapshot();
    app::trimCurve(*editor, id, {5, 3});
    EXPECT_EQ(
        toast(),
        QStringLiteral(
            "Ellipsen und Splines lassen sich nicht stutzen – Element löschen oder Punkte verschieben"));
    EXPECT_TRUE(warned());
    expectUnchanged(before);
  }
}

TEST_F(SketchEditOps, TrimAndFilletFollowClicksAtTheTopCamera) {
  app::Viewer& viewer = *window->context().viewer();
  // While the camera still turns, a point projected now would lie elsewhere on the screen by the
  // time it is clicked, so the animation must be over before any pixel position is worked out.
  ASSERT_TRUE(cameraAnimationEnded(viewer));  // the animated turn to the plane
  viewer.setCamera(editor->plane(), false);
  viewer.grabImage();
  const auto at = [&](Vec2 p) { return viewer.projectToWidget(sketch::planeToWorld(editor->plane(), p)); };
  Vec2 probe;
  // Makes sure a widget position leads back to the sketch plane under this camera; the clicks
  // below depend on it.
  ASSERT_TRUE(editor->planePoint(at({0, 0}), probe));
  // Sizes follow the zoom, so pixel distances stay the same at any scale. The line is 120 pixels
  // long with cutters at 40 and 80, and the click at 60 is 20 pixels from each, well clear of
  // both.
  const double u = 20 * viewer.pixelSize();  // 20 pixels
  const int line = s().addLine(Vec2{0, 0}, Vec2{6 * u, 0});
  s().addLine(Vec2{2 * u, -u}, Vec2{2 * u, u});
  s().addLine(Vec2{4 * u, -u}, Vec2{4 * u, u});
  editor->trimAt(at({3 * u, 0}));
  expectNear(s().pointPos(s().endPoint(line)), {2 * u, 0});
  // Both cutters were added after the line, so the three lines are these two and the new piece.
  EXPECT_EQ(madeAfter(line, sketch::Line).size(), 3u);

  reset();
  const int corner = s().addPoint({0, 0}, true);
  s().addLine(corner, s().addPoint({4 * u, 0}, true));
  s().addLine(corner, s().addPoint({0, 4 * u}, true));
  // The legs are 4u long and a right-angled corner uses up a length equal to the radius on each,
  // so u fits. The value stays in the editor, as reset() does not restore it.
  editor->filletRadius() = u;
  editor->filletCornerAt(at({0, 0}));
  EXPECT_EQ(s().findEntity(corner), nullptr);
  EXPECT_EQ(madeAfter(corner, sketch::Arc).size(), 1u);
}

// --- Corner fillet ---

TEST_F(SketchEditOps, FilletRoundsARightAngleCornerWithTangentsAndARadius) {
  const int corner = s().addPoint({0, 0}, true);
  const int a = s().addPoint({10, 0}, true);
  const int b = s().addPoint({0, 10}, true);
  const int first = s().addLine(corner, a);
  // This line ends at the corner while the first one starts there, so both ways of meeting it are
  // covered: the fillet has to move a start point on one and an end point on the other.
  const int second = s().addLine(b, corner);
  s().addConstraint(sketch::Horizontal, first);
  s().addConstraint(sketch::Vertical, second);
  s().addConstraint(sketch::Fixed, a);
  s().addConstraint(sketch::Fixed, b);
  // Holds the very point that the fillet removes. This fixing has to go, while those on the far
  // ends stay.
  s().addConstraint(sketch::Fixed, corner);
  // Measures between the two far ends, √(10² + 10²) ≈ 14.14. The corner has no part in it, so it
  // must outlive the fillet.
  s().addConstraint(sketch::Distance, a, b, -1, std::sqrt(200.0));
  ASSERT_EQ(editor->filletRadius(), 3);
  // Asked before the fillet, since the new radius uses this name up.
  const std::string nextName = window->context().document()->document().nextDimensionName();
  app::filletCorner(*editor, corner);

  EXPECT_EQ(s().findEntity(corner), nullptr);
  expectNear(s().pointPos(s().startPoint(first)), {3, 0});
  expectNear(s().pointPos(s().endPoint(second)), {0, 3});
  const std::vector<int> arcs = madeAfter(second, sketch::Arc);
  ASSERT_EQ(arcs.size(), 1u);
  // At a right angle the arc touches each line at 3 / tan 45° = 3 from the corner, at (3, 0) and
  // (0, 3), which puts its centre at (3, 3).
  expectNear(s().anchorPoint(arcs[0]), {3, 3});
  EXPECT_EQ(count(sketch::Tangent), 2);
  const sketch::Constraint* radius = find(sketch::Radius, arcs[0]);
  ASSERT_NE(radius, nullptr);
  EXPECT_EQ(radius->value, 3);
  EXPECT_EQ(radius->name, nextName);
  // The corner's own fixing is gone; the lines keep theirs.
  EXPECT_EQ(count(sketch::Fixed), 2);
  EXPECT_NE(find(sketch::Horizontal, first), nullptr);
  EXPECT_NE(find(sketch::Vertical, second), nullptr);
  EXPECT_EQ(count(sketch::Distance), 1);
  EXPECT_EQ(editor->undoStack().size(), 1u);
  EXPECT_TRUE(editor->unsatisfied().empty());
}

TEST_F(SketchEditOps, FilletRefusesCornersItCannotRoundWithoutChangingAnything) {
  struct Case {
    const char* name;
    std::function<int(sketch::Sketch&)> build;  // returns the corner point
    const char* message;
  };
  // Two lines from one shared point at the origin to a and b. The cases add a further curve to
  // that point or choose ends that cannot be rounded.
  const auto corner = [](sketch::Sketch& k, Vec2 a, Vec2 b) {
    const int p = k.addPoint({0, 0}, true);
    k.addLine(p, k.addPoint(a, true));
    k.addLine(p, k.addPoint(b, true));
    return p;
  };
  const Case cases[] = {
      {"third line",
       [&](sketch::Sketch& k) {
         const int p = corner(k, {10, 0}, {0, 10});
         k.addLine(p, k.addPoint({-10, -10}, true));
         return p;
       },
       "Die Ecke muss genau zwei Linien verbinden"},
      {"arc ending at the corner",
       [&](sketch::Sketch& k) {
         const int p = corner(k, {10, 0}, {0, 10});
         // Radius 5 around (-5, 0), with one of its ends on the corner point. A curve that is no
         // line counts against the corner as a third line does.
         k.addArc(k.addPoint({-5, 0}, true), p, k.addPoint({-10, 0}, true));
         return p;
       },
       "Die Ecke muss genau zwei Linien verbinden"},
      {"circle centred on the corner",
       [&](sketch::Sketch& k) {
         const int p = corner(k, {10, 0}, {0, 10});
         // The circle does not pass through the corner but uses the point as its centre, and that
         // use alone is enough for the refusal.
         k.addCircle(p, 2);
         return p;
       },
       "Die Ecke muss genau zwei Linien verbinden"},
      {"collinear lines",
       [&](sketch::Sketch& k) {
         return corner(k, {10, 0}, {-10, 0});
       },
       "Die Linien sind parallel"},
      {"line as long as the tangent distance",
       [&](sketch::Sketch& k) {
         // Radius 3 at a right angle takes 3 from each line, and the first is exactly 3 long.
         // Nothing would be left of it, so equality is refused as well.
         return corner(k, {3, 0}, {0, 10});
       },
       "Radius zu groß für diese Ecke"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    const int p = c.build(s());
    const QJsonObject before = snapshot();
    app::filletCorner(*editor, p);
    EXPECT_EQ(toast(), QString::fromUtf8(c.message));
    EXPECT_TRUE(warned());
    expectUnchanged(before);
  }

  // A click on no point only informs.
  reset();
  corner(s(), {10, 0}, {0, 10});
  const QJsonObject before = snapshot();
  // This is a pixel near the widget's top left corner and not a position on the sketch plane, so
  // the click lands on no sketch point.
  editor->filletCornerAt(QPoint(3, 3));
  EXPECT_EQ(toast(), QStringLiteral("Eckpunkt zweier Linien anklicken"));
  EXPECT_FALSE(warned());
  expectUnchanged(before);
}

// --- Taking over model edges ---

TopoDS_Edge edgeOf(const gp_Circ& circle, double from, double to) {
  return BRepBuilderAPI_MakeEdge(circle, from, to).Edge();
}

// Fills in just the kind and the shape, so that edges made here can be taken over without a body
// in the scene or a click.
app::Pick pickOf(const TopoDS_Shape& shape) {
  app::Pick pick;
  pick.kind = 2;
  pick.shape = shape;
  return pick;
}

TEST_F(SketchEditOps, TakingOverCirclesAndArcsKeepsTrueRadiiAndTheArcsSense) {
  // A full circle inclined to the plane stays a circle of its true radius.
  const gp_Ax2 inclined(gp_Pnt(10, 0, 5), gp_Dir(0, 1, 1));
  ASSERT_EQ(app::takeOverPicks(*editor, {pickOf(BRepBuilderAPI_MakeEdge(gp_Circ(inclined, 5)).Edge())}), 1);
  const std::vector<int> circles = madeAfter(-1, sketch::Circle);
  ASSERT_EQ(circles.size(), 1u);
  expectNear(s().anchorPoint(circles[0]), {10, 0});
  EXPECT_NEAR(s().radius(circles[0]), 5, 1e-9);
  EXPECT_NE(find(sketch::Fixed, s().findEntity(circles[0])->point0), nullptr);
  ASSERT_NE(find(sketch::Radius, circles[0]), nullptr);
  EXPECT_DOUBLE_EQ(find(sketch::Radius, circles[0])->value, 5);

  // An arc whose axis points away from the plane's normal runs from its last point to its first.
  for (const double z : {1.0, -1.0}) {
    SCOPED_TRACE(z);
    reset();
    const TopoDS_Edge edge = edgeOf(gp_Circ(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, z)), 4), 0, kPi / 2);
    // The circle's axes are given by the normal alone, which leaves the zero direction to the
    // library. The ends are therefore read from the edge itself rather than assumed.
    const BRepAdaptor_Curve curve(edge);
    const gp_Pnt f = curve.Value(curve.FirstParameter());
    const gp_Pnt l = curve.Value(curve.LastParameter());
    ASSERT_EQ(app::takeOverPicks(*editor, {pickOf(edge)}), 1);
    const std::vector<int> arcs = madeAfter(-1, sketch::Arc);
    ASSERT_EQ(arcs.size(), 1u);
    const gp_Pnt start = z > 0 ? f : l;
    const gp_Pnt end = z > 0 ? l : f;
    expectNear(s().pointPos(s().startPoint(arcs[0])), {start.X(), start.Y()});
    expectNear(s().pointPos(s().endPoint(arcs[0])), {end.X(), end.Y()});
    // Centre, start and end are each held in place, so the arc stays where the model edge lies.
    EXPECT_EQ(count(sketch::Fixed), 3);
    EXPECT_EQ(editor->undoStack().size(), 1u);
  }
}

TEST_F(SketchEditOps, TakingOverSkipsFreeFormAndEndOnEdgesWithAWarningWhenNothingIsLeft) {
  TColgp_Array1OfPnt poles(1, 3);
  poles.SetValue(1, gp_Pnt(0, 0, 0));
  poles.SetValue(2, gp_Pnt(5, 5, 0));
  poles.SetValue(3, gp_Pnt(10, 0, 0));
  TColStd_Array1OfReal knots(1, 2);
  knots.SetValue(1, 0);
  knots.SetValue(2, 1);
  TColStd_Array1OfInteger multiplicities(1, 2);
  // Multiplicity 3 at both ends is the degree plus one, so the curve starts and ends on its outer
  // poles. The counts have to agree: 3 + 3 knots = 3 poles + degree 2 + 1.
  multiplicities.SetValue(1, 3);
  multiplicities.SetValue(2, 3);
  const TopoDS_Edge spline = BRepBuilderAPI_MakeEdge(Handle(Geom_BSplineCurve)(new Geom_BSplineCurve(
                                                         poles, knots, multiplicities, 2)))
                                 .Edge();
  const TopoDS_Edge ellipse = BRepBuilderAPI_MakeEdge(gp_Elips(gp_Ax2(), 8, 4)).Edge();
  // Runs straight along the plane's normal, so both ends project to (1, 1) and the line would have
  // no length.
  const TopoDS_Edge endOn = BRepBuilderAPI_MakeEdge(gp_Pnt(1, 1, 0), gp_Pnt(1, 1, 10)).Edge();
  struct Case {
    const char* name;
    TopoDS_Edge edge;
  };
  for (const Case& c :
       {Case{"ellipse", ellipse}, Case{"B-spline", spline}, Case{"edge seen end-on", endOn}}) {
    SCOPED_TRACE(c.name);
    reset();
    // Put in after reset(), which empties this stack: the entry shows whether a refused take-over
    // touches the redo history.
    editor->redoStack().push_back(QJsonObject{});
    EXPECT_EQ(app::takeOverPicks(*editor, {pickOf(c.edge)}), 0);
    EXPECT_EQ(toast(), QStringLiteral("Nur gerade und kreisförmige Kanten lassen sich übernehmen"));
    EXPECT_TRUE(warned());
    EXPECT_TRUE(s().entities.empty());
    EXPECT_TRUE(editor->undoStack().empty());
    EXPECT_EQ(editor->redoStack().size(), 1u) << "a refusal leaves the redo history alone";
  }
  // Mixed with a straight edge, the others are skipped silently.
  reset();
  // Lies 3 above the sketch plane, so taking it over includes projecting it. Of the three picks it
  // is the only one counted in the result.
  const TopoDS_Edge straight = BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 3), gp_Pnt(10, 0, 3)).Edge();
  EXPECT_EQ(app::takeOverPicks(*editor, {pickOf(ellipse), pickOf(endOn), pickOf(straight)}), 1);
  EXPECT_EQ(madeAfter(-1, sketch::Line).size(), 1u);
  EXPECT_FALSE(toast().startsWith(QStringLiteral("Nur")));
}

TEST_F(SketchEditOps, ProjectToolTakesOverAPickedFaceAndAHoleEdge) {
  open({{QStringLiteral("box"), {}},
        {QStringLiteral("cylinder"),
         {{QStringLiteral("diameter"), QStringLiteral("10 mm")},
          {QStringLiteral("x"), QStringLiteral("15")},
          {QStringLiteral("op"), QStringLiteral("cut")}}}});
  editor->setTool(app::SketchEditor::Project);
  EXPECT_EQ(window->context().scene()->selectionFilter, app::Scene::PickFaces | app::Scene::PickEdges);
  EXPECT_EQ(editor->hintText(),
            QStringLiteral("Kanten oder Flächen des Modells wählen, um sie in die Skizze zu übernehmen"));
  // A fixed top camera, once the sketch's own animated turn to its plane has ended.
  ASSERT_TRUE(cameraAnimationEnded(*window->context().viewer()));
  window->context().viewer()->setCamera(editor->plane(), false);
  window->context().viewer()->fitAll(false);
  window->context().viewer()->grabImage();
  // The main window hands every selection change to the editor; where it does
  // not yet, the test hands it over itself.
  const auto pick = [&](const gp_Pnt& at) {
    clickPoint(*window->context().viewer(), at);
    if (!window->context().scene()->selection().isEmpty()) editor->takeOverEdges();
    EXPECT_TRUE(window->context().scene()->selection().isEmpty()) << "the next pick starts afresh";
  };

  // The box's top face, left of the hole: four lines around it, the hole's circle.
  pick(gp_Pnt(-15, 0, 20));
  EXPECT_EQ(madeAfter(-1, sketch::Line).size(), 4u);
  EXPECT_EQ(madeAfter(-1, sketch::Circle).size(), 1u);
  EXPECT_EQ(madeAfter(-1, sketch::Point).size(), 9u) << "the lines share no points";
  EXPECT_EQ(count(sketch::Fixed), 9);
  EXPECT_EQ(editor->undoStack().size(), 1u);

  // The hole's upper edge alone: a fixed circle with the hole's radius.
  reset();
  // The hole has radius 5 around x = 15, so this point lies 0.1 inside its rim. The Project tool
  // is still active, since reset() clears the sketch but not the tool.
  pick(gp_Pnt(15, 4.9, 20));  // just inside the hole, where the face does not compete
  const std::vector<int> circles = madeAfter(-1, sketch::Circle);
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_EQ(madeAfter(-1, sketch::Line).size(), 0u);
  expectNear(s().anchorPoint(circles[0]), {15, 0});
  ASSERT_NE(find(sketch::Radius, circles[0]), nullptr);
  EXPECT_NEAR(find(sketch::Radius, circles[0])->value, 5, 1e-9);
  EXPECT_EQ(count(sketch::Fixed), 1);
}

// --- Mirror ---

TEST_F(SketchEditOps, MirroringARectangleAboutItsOwnSideSharesTheAxisCorners) {
  const auto sides = addRectangle(s(), {0, 0}, {20, 10});
  // The side that serves as axis is itself part of the selection. It is left out of the copying,
  // which is why 3 elements are reported and not 4.
  editor->selectedEntities() = {sides.begin(), sides.end()};
  editor->startMirror();
  EXPECT_EQ(editor->tool(), app::SketchEditor::MirrorAxis);
  const int axis = sides[1];  // from (20, 0) to (20, 10)
  const int onAxisLow = s().startPoint(axis);
  const int onAxisHigh = s().endPoint(axis);
  editor->mirrorAbout(axis);

  EXPECT_EQ(toast(), QStringLiteral("3 Element(e) gespiegelt – Kopien bleiben symmetrisch"));
  EXPECT_FALSE(warned());
  // Only the corners away from the axis need a relation: (0, 0) with (40, 0) and (0, 10) with (40,
  // 10). The two on the axis are their own mirror images.
  EXPECT_EQ(count(sketch::Symmetric), 2);
  EXPECT_EQ(editor->tool(), app::SketchEditor::Select);
  EXPECT_TRUE(editor->mirrorList().empty());
  const std::vector<int> copies = madeAfter(sides[3], sketch::Line);
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_EQ(editor->selectedEntities(), std::set<int>(copies.begin(), copies.end()));
  std::set<int> copyPoints;
  for (const int id : copies)
    for (const int p : s().pointIds(id)) copyPoints.insert(p);
  EXPECT_TRUE(copyPoints.count(onAxisLow) && copyPoints.count(onAxisHigh)) << "the axis corners are shared";
  // Three copied lines in a chain have four points, here the two shared axis corners and two new
  // ones. All of them lie at x = 20 or beyond.
  EXPECT_EQ(copyPoints.size(), 4u);
  for (const int p : copyPoints) EXPECT_GE(s().pointPos(p).x, 20 - 1e-9);
  EXPECT_EQ(editor->undoStack().size(), 1u);
}

TEST_F(SketchEditOps, MirroringCirclesAndArcsKeepsThemEqualAndTheArcsSide) {
  const int axis = s().addLine(Vec2{0, -10}, Vec2{0, 10});
  const int circle = s().addCircle(Vec2{5, 0}, 2);
  const int arc = s().addArc(Vec2{5, 5}, Vec2{7, 5}, Vec2{5, 7});
  editor->selectedEntities() = {circle, arc};
  editor->startMirror();
  editor->mirrorAbout(axis);

  EXPECT_EQ(count(sketch::Symmetric), 4) << "circle centre, arc centre, start and end";
  // The circle needs an equal radius because its centre alone does not give its size. The arc
  // needs none: its mirrored centre, start and end already do.
  ASSERT_EQ(count(sketch::Equal), 1);
  EXPECT_EQ(find(sketch::Equal, circle)->a, circle);
  const std::vector<int> circles = madeAfter(arc, sketch::Circle);
  const std::vector<int> arcs = madeAfter(arc, sketch::Arc);
  ASSERT_EQ(circles.size(), 1u);
  ASSERT_EQ(arcs.size(), 1u);
  EXPECT_EQ(find(sketch::Equal, circle)->b, circles[0]);
  expectNear(s().anchorPoint(circles[0]), {-5, 0});
  // Mirroring reverses the turning sense, so the ends change places to keep the arc
  // counter-clockwise. The old end (5, 7) gives the new start (-5, 7), and the old start (7, 5)
  // the new end (-7, 5).
  expectNear(s().pointPos(s().startPoint(arcs[0])), {-5, 7});
  expectNear(s().pointPos(s().endPoint(arcs[0])), {-7, 5});
}

TEST_F(SketchEditOps, MirrorAxisToleranceGrowsWithTheAxisLength) {
  struct Case {
    double length;
    double inside;
    double outside;
  };
  // The pairs enclose the limit from both sides: 1e-7 times the length, but at least 1e-7. Length
  // 200 gives 2e-5, between 1.9e-5 and 2.1e-5; length 0.5 would give 0.5e-7, so the floor of 1e-7
  // applies, between 0.9e-7 and 1.1e-7.
  for (const Case& c : {Case{0.5, 0.9e-7, 1.1e-7}, Case{200, 1.9e-5, 2.1e-5}}) {
    SCOPED_TRACE(c.length);
    for (const bool on : {true, false}) {
      reset();
      const int axis = s().addLine(Vec2{0, 0}, Vec2{c.length, 0});
      const int line = s().addLine(Vec2{c.length / 2, on ? c.inside : c.outside}, Vec2{c.length / 2, 1});
      editor->selectedEntities() = {line};
      editor->startMirror();
      editor->mirrorAbout(axis);
      const std::vector<int> copies = madeAfter(line, sketch::Line);
      ASSERT_EQ(copies.size(), 1u);
      // A start point within the limit is shared by line and copy, which leaves one symmetric pair
      // for the far ends. Beyond the limit the start gets its own copy and a second pair.
      EXPECT_EQ(s().startPoint(copies[0]) == s().startPoint(line), on);
      EXPECT_EQ(count(sketch::Symmetric), on ? 1 : 2);
    }
  }
}

TEST_F(SketchEditOps, MirrorAsksForASelectionAndALine) {
  editor->startMirror();
  EXPECT_EQ(toast(), QStringLiteral("Zuerst die Elemente wählen, die gespiegelt werden sollen"));
  EXPECT_TRUE(warned());
  EXPECT_EQ(editor->tool(), app::SketchEditor::Select);

  const int line = s().addLine(Vec2{0, 0}, Vec2{10, 0});
  editor->selectedEntities() = {line};
  editor->startMirror();
  ASSERT_EQ(editor->tool(), app::SketchEditor::MirrorAxis);
  window->context().toast()->hide();
  // A widget pixel away from the line, so the press hits nothing that could serve as the axis.
  const QPoint beside(5, 5);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(beside),
                    QPointF(window->context().viewer()->mapToGlobal(beside)), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  ASSERT_TRUE(editor->mousePress(&press));
  EXPECT_EQ(toast(), QStringLiteral("Eine Linie als Spiegelachse anklicken"));
  EXPECT_FALSE(warned());
  // A miss keeps both the tool and the remembered elements, so that the next click can still
  // choose the axis.
  EXPECT_EQ(editor->tool(), app::SketchEditor::MirrorAxis);
  EXPECT_EQ(editor->mirrorList(), std::vector<int>{line});
}

// --- Offset ---

TEST_F(SketchEditOps, OffsetGrowsAClockwiseContourAndLeavesNoStepWhenNothingIsMade) {
  editor->offsetSelection();
  EXPECT_EQ(toast(), QStringLiteral("Zuerst Kurven wählen (z. B. eine geschlossene Kontur)"));
  EXPECT_TRUE(warned());

  // Drawn clockwise: from (0, 0) up, right, down and back.
  const int a = s().addPoint({0, 0}, true);
  const int b = s().addPoint({0, 10}, true);
  const int c = s().addPoint({10, 10}, true);
  const int d = s().addPoint({10, 0}, true);
  const std::set<int> contour = {s().addLine(a, b), s().addLine(b, c), s().addLine(c, d), s().addLine(d, a)};
  // The braces evaluate from left to right, so the closing line is made last and has the highest
  // id. Everything above it comes from the offset.
  const int last = *contour.rbegin();
  editor->selectedEntities() = contour;
  QString title;
  QString preset;
  // Has to be set up before the call that opens the dialog, because that call does not return
  // until the dialog is closed. For the same reason the lambda may refer to the locals here.
  answerNextDialog([&](QDialog* dialog) {
    title = dialog->windowTitle();
    auto* field = dialog->findChild<QLineEdit*>();
    preset = field->text();
    dialog->accept();
  });
  editor->offsetSelection();
  EXPECT_EQ(title, QStringLiteral("Versatz"));
  EXPECT_EQ(preset, QStringLiteral("2"));
  double low = 1e9;
  double high = -1e9;
  for (const sketch::Entity& e : s().entities)
    if (e.id > last && e.kind == sketch::Point) {
      low = std::min(low, s().pointPos(e.id).x);
      high = std::max(high, s().pointPos(e.id).x);
    }
  // With the preset 2 the square 0..10 must grow to -2..12, though it was drawn clockwise. An
  // offset to a fixed side of the drawing direction, outward for a counter-clockwise contour,
  // would shrink this one to 2..8.
  EXPECT_NEAR(low, -2, 1e-6);
  EXPECT_NEAR(high, 12, 1e-6);
  EXPECT_EQ(editor->undoStack().size(), 1u);
  for (const int id : editor->selectedEntities()) EXPECT_GT(id, last) << "the new curves are selected";

  // Zero, text that is no number, and an offset that fails leave no step.
  struct Case {
    const char* text;
    const char* message;
  };
  for (const Case& k :
       {Case{"0", ""}, Case{"zwei", ""}, Case{"-6", "Versatz nicht möglich (Abstand zu groß?)"}}) {
    SCOPED_TRACE(k.text);
    // The successful offset left the new curves selected and one step on the undo stack. Both are
    // put back, as expectUnchanged() needs an empty stack.
    editor->selectedEntities() = contour;
    editor->undoStack().clear();
    window->context().toast()->hide();
    const QJsonObject before = snapshot();
    ModalAnswer answer(QStringLiteral("OK"), QString::fromUtf8(k.text));
    editor->offsetSelection();
    EXPECT_TRUE(answer.seen().shown);
    EXPECT_EQ(toast(), QString::fromUtf8(k.message));
    expectUnchanged(before);
  }
}

// --- Pattern ---

TEST_F(SketchEditOps, PatternWithTheDefaultsMakesTwoShiftedCopies) {
  const int line = s().addLine(Vec2{0, 0}, Vec2{5, 0});
  editor->selectedEntities() = {line};
  QString title;
  QStringList visible;
  answerNextDialog([&](QDialog* dialog) {
    title = dialog->windowTitle();
    dialog->grab().save(screenshotPath(QStringLiteral("sketch-pattern.png")));
    // Labels of hidden rows are left out, so the list shows which fields the default mode offers.
    // It must be gathered before the button is clicked, which ends the dialog.
    for (QLabel* label : dialog->findChildren<QLabel*>())
      if (label->isVisible() && !label->text().isEmpty()) visible << label->text();
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      if (button->text() == QStringLiteral("Erzeugen")) button->click();
  });
  editor->patternSelection();
  EXPECT_EQ(title, QStringLiteral("Skizzenmuster"));
  for (const char* row : {"Art", "Anzahl in X", "Abstand X", "Anzahl in Y", "Abstand Y"})
    EXPECT_TRUE(visible.contains(QString::fromUtf8(row))) << row;
  EXPECT_FALSE(visible.contains(QStringLiteral("Anzahl im Kreis")));
  EXPECT_EQ(toast(), QStringLiteral("2 Kopien erzeugt"));
  const std::vector<int> copies = madeAfter(line, sketch::Line);
  ASSERT_EQ(copies.size(), 2u);
  expectNear(s().pointPos(s().startPoint(copies[0])), {20, 0});
  expectNear(s().pointPos(s().startPoint(copies[1])), {40, 0});
  // Unlike mirroring, a pattern leaves the originals selected and ties its copies to them by no
  // constraint.
  EXPECT_EQ(editor->selectedEntities(), std::set<int>{line});
  EXPECT_TRUE(s().constraints.empty());
}

// Runs the pattern dialog in circular mode with n copies over the angle.
void answerCircular(int n, double angle, QString* hint = nullptr) {
  // Captures by value because the dialog opens after this helper has returned. Only the pointer
  // hint is copied, so the string it leads to must live until the dialog has closed.
  answerNextDialog([=](QDialog* dialog) {
    dialog->findChild<QComboBox*>()->setCurrentIndex(1);
    const QList<QSpinBox*> counts = dialog->findChildren<QSpinBox*>();
    const QList<QDoubleSpinBox*> numbers = dialog->findChildren<QDoubleSpinBox*>();
    // The fields are found by their position: the third whole-number box holds the count in the
    // circle and the third decimal box the angle. A field inserted before them in the dialog
    // shifts these places.
    counts.at(2)->setValue(n);
    numbers.at(2)->setValue(angle);
    // Read after the switch to circular mode, so that it names the centre this mode will use, and
    // before the click that ends the dialog.
    if (hint) *hint = dialog->findChild<QLabel*>(QStringLiteral("Hint"))->text();
    dialog->grab().save(screenshotPath(QStringLiteral("sketch-pattern-circular.png")));
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      if (button->text() == QStringLiteral("Erzeugen")) button->click();
  });
}

TEST_F(SketchEditOps, CircularPatternStepsFillTheCircleOrEndOnTheAngle) {
  struct Case {
    int n;
    double angle;
    double step;
  };
  // The count includes the original, so 6 gives 5 copies. A full turn is divided by 6, since a
  // sixth step would land on the original: 360 / 6 = 60. A part of a turn is divided by 5 so that
  // the last copy ends on the angle: 180 / 5 = 36. The sign gives the direction.
  for (const Case& c : {Case{6, 360, 60}, Case{6, 180, 36}, Case{6, -360, -60}}) {
    SCOPED_TRACE(c.angle);
    reset();
    const int line = s().addLine(Vec2{10, 0}, Vec2{12, 0});
    editor->selectedEntities() = {line};
    QString hint;
    answerCircular(c.n, c.angle, &hint);
    editor->patternSelection();
    EXPECT_EQ(hint, QStringLiteral("Mitte: Skizzenursprung (für eine andere Mitte einen Punkt mitwählen)"));
    EXPECT_EQ(toast(), QStringLiteral("5 Kopien erzeugt"));
    const std::vector<int> copies = madeAfter(line, sketch::Line);
    ASSERT_EQ(copies.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      // The first copy is one step away from the original, not on it. With step 36 the last one, i
      // = 4, stands at 180° and starts at (-10, 0).
      const double angle = (i + 1) * c.step * kPi / 180;
      expectNear(s().pointPos(s().startPoint(copies[i])), {10 * std::cos(angle), 10 * std::sin(angle)});
    }
  }
}

TEST_F(SketchEditOps, PatternTakesAStandalonePointAsCentreOnlyBesideOtherElements) {
  // A line with a point: the point is the centre and is not copied.
  const int line = s().addLine(Vec2{10, 0}, Vec2{12, 0});
  const int centre = s().addPoint({10, 5});
  editor->selectedEntities() = {line, centre};
  QString hint;
  answerCircular(2, 360, &hint);
  editor->patternSelection();
  EXPECT_EQ(hint, QStringLiteral("Mitte: gewählter Punkt"));
  EXPECT_EQ(toast(), QStringLiteral("1 Kopien erzeugt"));
  const std::vector<int> copies = madeAfter(centre, sketch::Line);
  ASSERT_EQ(copies.size(), 1u);
  // Two over a full turn means one copy at 180°, so (10, 0) turned about (10, 5) comes to (10,
  // 10).
  expectNear(s().pointPos(s().startPoint(copies[0])), {10, 10});
  for (const sketch::Entity& e : s().entities)
    if (e.id > centre && e.kind == sketch::Point) {
      EXPECT_TRUE(e.owned) << "no copy of the centre";
    }

  // A lone standalone point is copied.
  reset();
  const int point = s().addPoint({3, 0});
  editor->selectedEntities() = {point};
  ModalAnswer answer(QStringLiteral("Erzeugen"));
  editor->patternSelection();
  const std::vector<int> points = madeAfter(point, sketch::Point);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_FALSE(s().findEntity(points[0])->owned);
  // The default spacing of 20 puts the copies at 23 and 43. As nothing else is selected, the point
  // counts as an element to copy and not as a centre.
  expectNear(s().pointPos(points[1]), {43, 0});

  // Nothing to copy.
  reset();
  editor->patternSelection();
  EXPECT_EQ(toast(), QStringLiteral("Zuerst die Elemente wählen, die vervielfältigt werden sollen"));
  EXPECT_TRUE(warned());
}

TEST_F(SketchEditOps, ScreenshotAfterAMirrorAndACircularPattern) {
  const auto sides = addRectangle(s(), {10, -4}, {30, 4});
  const int axis = s().addLine(Vec2{0, -40}, Vec2{0, 40}, true);
  const int hole = s().addCircle(Vec2{20, 0}, 2.5);
  editor->selectedEntities() = {sides.begin(), sides.end()};
  editor->selectedEntities().insert(hole);
  editor->startMirror();
  editor->mirrorAbout(axis);
  // Mirroring has moved the selection to the copies. The originals are chosen again so that the
  // pattern starts from them and not from the mirror images.
  editor->selectedEntities() = {sides.begin(), sides.end()};
  editor->selectedEntities().insert(hole);
  answerCircular(4, 360);
  editor->patternSelection();
  window->context().viewer()->fitAll(false);
  QTest::qWait(300);
  const QImage image = grabWidgetImage(window.get());
  ASSERT_TRUE(image.save(screenshotPath(QStringLiteral("sketch-edit.png"))));
  // Four corners and the centre of the hole each have one mirrored partner. The pattern adds no
  // such pairs, so the count stays at 5.
  EXPECT_EQ(count(sketch::Symmetric), 5);
  // One circle from the mirror and three from the pattern, at 90°, 180° and 270° about the origin.
  // The one at 180° falls on the mirrored circle at (-20, 0) but is an entity of its own and
  // counts.
  EXPECT_EQ(madeAfter(hole, sketch::Circle).size(), 4u);
}

}  // namespace
}  // namespace tvk::test
