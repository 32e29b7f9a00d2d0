// The Constraint and Dimension tools of the sketch editor, the value editor
// of a dimension, dimension labels and the dimension's context menu.
#include "app/sketcher/SketchEditor.h"
#include "app/view/GrabWidgetImage.h"
#include "sketch/Equations.h"
#include "sketch/SketchJson.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/SketchFixtures.h"
#include "tests/window/SketchPaintFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <numbers>

namespace tvk::test {
namespace {

using app::HitResult;
using app::SketchEditor;
using sketch::Vec2;

// The tests compare toast text verbatim, so these strings have to match the editor's wording
// character for character, typographic quotes included.
const QString kOverconstrainedFixed = QStringLiteral("„Fixiert“ würde die Skizze überbestimmen");
const QString kFreeform = QStringLiteral("Für Ellipsen und Splines Bedingungen an ihren Punkten setzen");

// Cases feed the editor's methods with made-up hits and picks instead of steering a pointer over
// the drawing. What they check is the sketch's constraint list, the picks still held, the toast
// and the undo stack.
class SketchConstraintTools : public SketchPaintFixture {
 protected:
  // Stands in for the pointer hitting an entity. Points become HitPoint; other kinds, and also an
  // id the sketch does not know, become HitCurve.
  HitResult hit(int id) {
    const sketch::Entity* e = sketch().findEntity(id);
    return HitResult{e && e->kind == sketch::Point ? app::HitPoint : app::HitCurve, id, 0};
  }

  // Lists the constraint types in storage order, so one comparison covers how many were added, of
  // which kind and in which order.
  std::vector<int> kinds() {
    std::vector<int> out;
    for (const sketch::Constraint& c : sketch().constraints) out.push_back(c.type);
    return out;
  }

  // Ids of the entities the cases pick from.
  struct Parts {
    // The ids stay -1 until build() has filled them in.
    int point = -1, point2 = -1, line = -1, line2 = -1, line3 = -1, circle = -1, arc = -1, ellipse = -1;
  };

  // The geometry does not meet the constraints beforehand: the lines rise by 1, 3 and 20 over 20,
  // 20 and 1, and the two points lie at heights 10 and 14. A constraint therefore has something to
  // change. The ids belong to the current sketch and are stale after the next clear().
  Parts build() {
    sketch::Sketch& s = sketch();
    Parts p;
    p.point = s.addPoint({-20, 10});
    p.point2 = s.addPoint({-10, 14});
    p.line = s.addLine(Vec2{0, 0}, Vec2{20, 1});
    p.line2 = s.addLine(Vec2{0, 5}, Vec2{20, 8});
    p.line3 = s.addLine(Vec2{10, -10}, Vec2{11, 10});
    p.circle = s.addCircle(Vec2{-20, -10}, 4);
    p.arc = s.addArc(Vec2{30, 0}, Vec2{35, 0}, Vec2{30, 5});
    p.ellipse = s.addEllipse(Vec2{-30, 10}, Vec2{-24, 10}, 3);
    return p;
  }
};

// Each row starts the tool with one kind and feeds it picks. Three outcomes are told apart:
// applied (constraints added, picks emptied), waiting (nothing added, picks kept) and refused
// (nothing added, picks emptied, a toast in the ellipse case).
TEST_F(SketchConstraintTools, ConstraintToolTurnsPicksIntoConstraintsOrWaitsOrRefuses) {
  struct Case {
    const char* name;
    sketch::ConstraintType kind;
    // A function rather than a list, because the ids exist only once build() has run for the case.
    std::function<std::vector<int>(const Parts&)> picks;
    std::vector<int> added;  // kinds added, in order
    // Zero after success as well as after a refusal; above zero means the tool is still
    // collecting.
    size_t picksLeft;
    QString toast;  // empty: no message
  };
  const std::vector<Case> cases = {
      {"coincident point then line",
       sketch::Coincident,
       [](const Parts& p) {
         // A point and a curve cannot coincide as two points do, so Coincident is stored as
         // PointOnCurve here.
         return std::vector{p.point, p.line};
       },
       {sketch::PointOnCurve},
       0,
       {}},
      {"coincident line then point",
       sketch::Coincident,
       [](const Parts& p) {
         // The same pair in reverse order gives the same constraint.
         return std::vector{p.line, p.point};
       },
       {sketch::PointOnCurve},
       0,
       {}},
      {"coincident two points",
       sketch::Coincident,
       [](const Parts& p) {
         return std::vector{p.point, p.point2};
       },
       {sketch::Coincident},
       0,
       {}},
      {"coincident two curves",
       sketch::Coincident,
       [](const Parts& p) {
         // Two curves are dropped without a message, so the next pick starts over.
         return std::vector{p.line, p.circle};
       },
       {},
       0,
       {}},
      {"horizontal line at once",
       sketch::Horizontal,
       [](const Parts& p) { return std::vector{p.line}; },
       {sketch::Horizontal},
       0,
       {}},
      {"horizontal one point waits",
       sketch::Horizontal,
       [](const Parts& p) { return std::vector{p.point}; },
       {},
       1,
       {}},
      {"horizontal two points",
       sketch::Horizontal,
       [](const Parts& p) {
         // The first point alone would wait, as in the row above it; the second one completes the
         // pair.
         return std::vector{p.point, p.point2};
       },
       {sketch::Horizontal},
       0,
       {}},
      {"horizontal point then circle keeps waiting",
       sketch::Horizontal,
       [](const Parts& p) {
         // Unlike a circle picked first, a circle after a point is neither applied nor refused:
         // both picks stay.
         return std::vector{p.point, p.circle};
       },
       {},
       2,
       {}},
      {"horizontal circle refused",
       sketch::Horizontal,
       [](const Parts& p) { return std::vector{p.circle}; },
       {},
       0,
       {}},
      {"tangent two lines refused silently",
       sketch::Tangent,
       [](const Parts& p) {
         return std::vector{p.line, p.line2};
       },
       {},
       0,
       {}},
      {"tangent line and arc",
       sketch::Tangent,
       [](const Parts& p) {
         return std::vector{p.line, p.arc};
       },
       {sketch::Tangent},
       0,
       {}},
      {"symmetric three lines",
       sketch::Symmetric,
       [](const Parts& p) {
         // Three picks yield two Symmetric constraints. They still share one undo snapshot, which
         // the stack check in the loop relies on.
         return std::vector{p.line, p.line2, p.line3};
       },
       {sketch::Symmetric, sketch::Symmetric},
       0,
       {}},
      {"symmetric two points and a line",
       sketch::Symmetric,
       [](const Parts& p) {
         return std::vector{p.point, p.point2, p.line3};
       },
       {sketch::Symmetric},
       0,
       {}},
      {"parallel waits for the second line",
       sketch::Parallel,
       [](const Parts& p) { return std::vector{p.line}; },
       {},
       1,
       {}},
      {"equal circle and arc",
       sketch::Equal,
       [](const Parts& p) {
         return std::vector{p.circle, p.arc};
       },
       {sketch::Equal},
       0,
       {}},
      {"midpoint line then point",
       sketch::Midpoint,
       [](const Parts& p) {
         // The line may come before the point, just as with Coincident.
         return std::vector{p.line, p.point};
       },
       {sketch::Midpoint},
       0,
       {}},
      {"concentric circle and line refused",
       sketch::Concentric,
       [](const Parts& p) {
         return std::vector{p.circle, p.line};
       },
       {},
       0,
       {}},
      {"fixed line fixes both ends",
       sketch::Fixed,
       [](const Parts& p) { return std::vector{p.line}; },
       {sketch::Fixed, sketch::Fixed},
       0,
       {}},
      {"ellipse picked",
       sketch::Parallel,
       [](const Parts& p) {
         // The line is a valid first pick for Parallel. The ellipse then brings up the message and
         // takes the line out of the picks as well, so nothing is left waiting.
         return std::vector{p.line, p.ellipse};
       },
       {},
       0,
       kFreeform},
      {"ellipse fixed at its points",
       sketch::Fixed,
       [](const Parts& p) { return std::vector{p.ellipse}; },
       {sketch::Fixed, sketch::Fixed},
       0,
       {}},
      {"dimension kinds refused",
       sketch::Distance,
       [](const Parts& p) { return std::vector{p.line}; },
       {},
       0,
       {}},
  };
  // All rows share one editor, so every pass has to reset the sketch, the undo stack and the toast
  // itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sketch().clear();
    const Parts parts = build();
    // Emptied after the geometry is built, so that the size checked at the end counts snapshots of
    // this case alone.
    editor->undoStack().clear();
    editor->startConstraintTool(c.kind);
    // Cleared once the tool has started, so that a message seen below comes from the picks.
    clearToast();
    // Picks go in one at a time, as clicks would, which lets the tool decide after each one
    // whether to apply, wait or refuse.
    for (const int id : c.picks(parts)) editor->applyConstraint(hit(id));
    EXPECT_EQ(kinds(), c.added);
    EXPECT_EQ(editor->picks().size(), c.picksLeft);
    // The dash is what the toast reads when there is no message, so an empty expectation is
    // translated to it.
    EXPECT_EQ(toastText(), c.toast.isEmpty() ? QStringLiteral("–") : c.toast);
    EXPECT_EQ(toastWarns(), !c.toast.isEmpty());
    // Only an applied constraint leaves its snapshot behind.
    EXPECT_EQ(editor->undoStack().size(), c.added.empty() ? 0u : 1u);
  }
}

// Covers a constraint that is refused because it adds nothing, then the two ways a selection made
// earlier reaches the tool: through startConstraintTool and through applyConstraintToSelection.
TEST_F(SketchConstraintTools, SecondFixedIsRefusedAndTheSelectionIsAppliedWhenTheToolStarts) {
  const int point = sketch().addPoint({1, 2});
  editor->startConstraintTool(sketch::Fixed);
  editor->applyConstraint(hit(point));
  ASSERT_EQ(kinds(), std::vector<int>{sketch::Fixed});
  // The point is already held by the first Fixed, so the second is redundant. It must not stay in
  // the sketch, and the pick must not linger for the next click.
  editor->applyConstraint(hit(point));
  EXPECT_EQ(kinds(), std::vector<int>{sketch::Fixed});
  EXPECT_EQ(toastText(), kOverconstrainedFixed);
  EXPECT_TRUE(toastWarns());
  EXPECT_TRUE(editor->picks().empty());

  // Parallel with two lines selected applies at once; with nothing selected only the hint changes.
  sketch().clear();
  const int a = sketch().addLine(Vec2{0, 0}, Vec2{10, 1});
  const int b = sketch().addLine(Vec2{0, 5}, Vec2{10, 7});
  // Back to Select first, so that the check on tool() below proves that starting the constraint
  // switched it.
  editor->setTool(SketchEditor::Select);
  editor->selectedEntities() = {b, a};
  editor->startConstraintTool(sketch::Parallel);
  EXPECT_EQ(kinds(), std::vector<int>{sketch::Parallel});
  EXPECT_EQ(editor->tool(), SketchEditor::Constraint);
  // Applying to the selection leaves the selection itself as it was.
  EXPECT_EQ(editor->selectedEntities().size(), 2u);

  editor->selectedEntities().clear();
  editor->startConstraintTool(sketch::Parallel);
  // This is still the one Parallel from the step before; a second entry would mean the empty
  // selection had applied something.
  EXPECT_EQ(kinds(), std::vector<int>{sketch::Parallel});
  EXPECT_EQ(editor->hintText(), QStringLiteral("Parallel: Elemente wählen"));

  // The selection's points come first, whatever their ids.
  sketch().clear();
  const int line = sketch().addLine(Vec2{0, 0}, Vec2{10, 1});
  const int point2 = sketch().addPoint({3, 5});
  // Kind and tool are set separately here, and the selection is filled in afterwards, so that the
  // explicit call below is what applies the constraint.
  editor->constraintKind() = sketch::Midpoint;
  editor->switchTool(SketchEditor::Constraint);
  // The line was created first and is listed first, yet the point has to end up as the
  // constraint's first operand.
  editor->selectedEntities() = {line, point2};
  editor->applyConstraintToSelection();
  ASSERT_EQ(kinds(), std::vector<int>{sketch::Midpoint});
  EXPECT_EQ(sketch().constraints.front().a, point2);
}

// Picks are stored as ids, so an undo can leave them pointing at entities that no longer exist.
// The tool has to drop those before it counts the next pick.
TEST_F(SketchConstraintTools, PicksTakenAwayByUndoAreForgotten) {
  editor->startConstraintTool(sketch::Parallel);
  // The snapshot is taken before the line is added, so undoing it removes exactly that line.
  editor->pushUndo();
  const int a = sketch().addLine(Vec2{0, 0}, Vec2{10, 1});
  editor->applyConstraint(hit(a));
  ASSERT_EQ(editor->picks(), std::vector<int>{a});
  // The undo takes the first line away; the next line starts the picks anew.
  editor->undo();
  EXPECT_TRUE(editor->picks().empty());
  const int b = sketch().addLine(Vec2{0, 5}, Vec2{10, 7});
  // Had the first pick survived, this second one would have completed a pair for Parallel. One
  // remaining pick and no constraint show that counting began again.
  editor->applyConstraint(hit(b));
  EXPECT_TRUE(sketch().constraints.empty());
  EXPECT_EQ(editor->picks(), std::vector<int>{b});
}

// For two points or a sloped line, the click's position relative to their extent decides between
// vertical, horizontal and direct distance. For the other picks the geometry alone decides.
TEST_F(SketchConstraintTools, DimensionKindFollowsThePicksAndWhereTheLabelIsPlaced) {
  // Clicks are given in sketch millimetres and turned into view pixels, so without a working
  // projection none of the placements below would mean anything.
  ASSERT_TRUE(projects()) << "the editor projects between the view and the plane";
  struct Case {
    const char* name;
    std::function<std::vector<int>(sketch::Sketch&)> build;
    Vec2 click;
    int kind;  // -1: nothing added
  };
  // The points span x 0 to 10 and y 0 to 20. A click at (15, 10) lies beside them but within their
  // heights, which gives a vertical distance. At (5, 25) it lies above but within their x values,
  // which gives a horizontal one. (15, 25) is outside both ranges and gives the direct distance.
  const auto twoPoints = [](sketch::Sketch& s) {
    return std::vector{s.addPoint({0, 0}), s.addPoint({10, 20})};
  };
  // This line has no height, so a vertical distance would be zero. All three placements, even the
  // one beside it at (25, 0), give its length.
  const auto horizontalLine = [](sketch::Sketch& s) {
    return std::vector{s.addLine(Vec2{0, 0}, Vec2{20, 0})};
  };
  const std::vector<Case> cases = {
      {"points, right between their heights", twoPoints, {15, 10}, sketch::VerticalDistance},
      {"points, above between their x values", twoPoints, {5, 25}, sketch::HorizontalDistance},
      {"points, diagonally outside", twoPoints, {15, 25}, sketch::Distance},
      {"horizontal line above", horizontalLine, {10, 5}, sketch::Distance},
      {"horizontal line beside", horizontalLine, {25, 0}, sketch::Distance},
      {"horizontal line diagonal", horizontalLine, {-5, -5}, sketch::Distance},
      {"sloped line beside",
       [](sketch::Sketch& s) {
         // The click at (15, 5) is right of the line's x range 0 to 10 but within its heights 0 to
         // 10, so the line is treated like its two end points.
         return std::vector{s.addLine(Vec2{0, 0}, Vec2{10, 10})};
       },
       {15, 5},
       sketch::VerticalDistance},
      {"nearly parallel lines",
       [](sketch::Sketch& s) {
         // A rise of 2e-6 over 20 is an angle of about 1e-7 radians. That has to count as
         // parallel, or the user would get an angle of practically zero instead of the gap.
         return std::vector{s.addLine(Vec2{0, 0}, Vec2{20, 0}), s.addLine(Vec2{0, 5}, Vec2{20, 5 + 2e-6})};
       },
       {10, 10},
       sketch::Distance},
      {"crossing lines",
       [](sketch::Sketch& s) {
         // A rise of 5 over 20 is about 14 degrees, clearly not parallel, so the pair gets an
         // angle.
         return std::vector{s.addLine(Vec2{0, 0}, Vec2{20, 0}), s.addLine(Vec2{0, 5}, Vec2{20, 10})};
       },
       {25, 3},
       sketch::Angle},
      {"circle",
       [](sketch::Sketch& s) {
         return std::vector{s.addCircle(Vec2{0, 0}, 5)};
       },
       {8, 8},
       sketch::Diameter},
      {"arc",
       [](sketch::Sketch& s) {
         // The same click gives a full circle its diameter and an arc its radius.
         return std::vector{s.addArc(Vec2{0, 0}, Vec2{5, 0}, Vec2{0, 5})};
       },
       {8, 8},
       sketch::Radius},
      {"point and circle",
       [](sketch::Sketch& s) {
         return std::vector{s.addPoint({-10, 0}), s.addCircle(Vec2{0, 0}, 5)};
       },
       {-5, 8},
       sketch::Distance},
      {"line and circle",
       [](sketch::Sketch& s) {
         // A point and a circle can be dimensioned, a line and a circle cannot: the row expects a
         // warning and no constraint.
         return std::vector{s.addLine(Vec2{0, 0}, Vec2{20, 0}), s.addCircle(Vec2{0, 10}, 3)};
       },
       {10, 20},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sketch().clear();
    editor->setTool(SketchEditor::Dimension);
    // The picks are set directly, which leaves the placement as the step under test.
    editor->picks() = c.build(sketch());
    clearToast();
    editor->placeDimension(pixel(c.click));
    EXPECT_TRUE(editor->picks().empty());
    // A refusal still empties the picks, as checked just above, so the user starts over rather
    // than staying stuck with a pair that has no dimension.
    if (c.kind < 0) {
      EXPECT_TRUE(sketch().constraints.empty());
      EXPECT_EQ(toastText(), QStringLiteral("Diese Kombination lässt sich nicht bemaßen"));
      EXPECT_TRUE(toastWarns());
      continue;
    }
    ASSERT_EQ(sketch().constraints.size(), 1u);
    const sketch::Constraint& d = sketch().constraints.front();
    EXPECT_EQ(d.type, c.kind);
    EXPECT_FALSE(d.driven);
    // Angles carry a sign for their orientation and are exempt, which is why 1.0 takes their
    // place; distances, radii and diameters must not be negative.
    EXPECT_GE(d.type == sketch::Angle ? 1.0 : d.value, 0.0);
    // The label sits where it was placed, within a pixel.
    EXPECT_LE((editor->dimensionAnchor(d) + d.labelOffset - c.click).length(), 1.5 * kMmPerPixel);
    // A driving dimension opens its value editor.
    ASSERT_TRUE(editor->valueEditor());
    EXPECT_EQ(editor->valueEditorDimension(), d.id);
    // Escape closes the editor without changing the value, so the next case does not start with
    // one open.
    QTest::keyClick(editor->valueEditor().data(), Qt::Key_Escape);
  }
}

// The line already has a driving length, so a second one would be redundant. It is kept as a
// driven dimension that shows the measured value, with a plain message instead of a warning and
// without a value editor.
TEST_F(SketchConstraintTools, OverconstrainingDimensionBecomesAReference) {
  ASSERT_TRUE(projects()) << "the editor projects between the view and the plane";
  const int line = sketch().addLine(Vec2{0, 0}, Vec2{12.5, 0});
  sketch().addConstraint(sketch::Distance, line, -1, -1, 12.5);
  editor->setTool(SketchEditor::Dimension);
  editor->picks() = {line};
  editor->placeDimension(pixel({6, 6}));
  ASSERT_EQ(sketch().constraints.size(), 2u);
  const sketch::Constraint& reference = sketch().constraints.back();
  EXPECT_TRUE(reference.driven);
  EXPECT_DOUBLE_EQ(reference.value, 12.5);
  EXPECT_EQ(toastText(), QStringLiteral("Referenzmaß angelegt – die Skizze wäre sonst überbestimmt"));
  EXPECT_FALSE(toastWarns());
  EXPECT_FALSE(editor->valueEditor());
  // Parentheses mark a reference, and the number is written with the decimal comma.
  EXPECT_EQ(editor->dimensionText(reference), QStringLiteral("(12,5)"));
}

// Adds a dimension and a parameter to the base fixture, so that cases can type into the value
// editor straight away.
class ValueEditor : public SketchConstraintTools {
 protected:
  // A free line of length 10 with a driving Abstand, and a parameter Breite = 40.
  void SetUp() override {
    SketchConstraintTools::SetUp();
    // An ASSERT that fails in the base SetUp returns from that function alone. Without this check,
    // setup would carry on with objects that may not exist.
    if (HasFatalFailure()) return;
    model::Document& document = window->context().document()->document();
    document.parameters.push_back(model::Parameter{QStringLiteral("Breite"), QStringLiteral("40")});
    // Evaluates the new parameter, so that expressions typed into the editor can use Breite as 40.
    document.updateParameters();
    line = sketch().addLine(Vec2{0, 0}, Vec2{10, 0});
    dimension = sketch().addConstraint(sketch::Distance, line, -1, -1, 10);
  }

  // Looks the dimension up by id on each call, so no reference is held across edits. The dimension
  // has to exist, as the result is dereferenced unchecked.
  const sketch::Constraint& dim() { return *sketch().findConstraint(dimension); }

  // Returns null if no editor opened, so callers check the result before using it.
  QLineEdit* open() {
    editor->openValueEditor(dimension);
    return editor->valueEditor().data();
  }

  // Replaces the whole text in one go; setText emits textChanged but not textEdited. Just the
  // closing key is a real key event: Return commits, Escape cancels.
  void type(QLineEdit* edit, const QString& text, Qt::Key key = Qt::Key_Return) {
    edit->setText(text);
    QTest::keyClick(edit, key);
  }

  int line = -1;
  int dimension = -1;
};

TEST_F(ValueEditor, OpensOnTheLabelWithItsValue) {
  QLineEdit* edit = open();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->objectName(), QStringLiteral("ValueEdit"));
  EXPECT_EQ(edit->width(), 150);
  EXPECT_TRUE(edit->property("tvkEnter").toBool());
  EXPECT_EQ(edit->text(), QStringLiteral("10"));
  // The whole value is selected on opening, so the first key typed replaces it.
  EXPECT_EQ(edit->selectedText(), QStringLiteral("10"));
  EXPECT_EQ(edit->parentWidget(), window->context().viewer());
  const QRectF label = editor->dimensionLayout(dim());
  // The field is centred on the label horizontally, 75 being half its width of 150. Both positions
  // are in the viewer's coordinates, as the viewer is its parent.
  EXPECT_EQ(edit->pos(), QPoint(int(label.center().x() - 75), int(label.center().y() - 16)));
  // A second editor replaces the first.
  QPointer<QLineEdit> first = edit;
  editor->openValueEditor(dimension);
  // A widget given to deleteLater goes away only when its DeferredDelete event is handled, and no
  // event loop runs here, so the event is delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first);
  EXPECT_TRUE(editor->valueEditor());
}

TEST_F(ValueEditor, ADoubleClickOnTheLabelLeavesTheWholeValueToBeTypedOver) {
  // The dimension tool opens the editor at the first press; the second press of
  // the double click then lands in the editor, over the value's end.
  sketch().findConstraint(dimension)->value = 37.725;
  editor->setTool(SketchEditor::Dimension);
  app::Viewer* viewer = window->context().viewer();
  const QPointF at = editor->dimensionLayout(dim()).center();
  // One press and release on the label is enough to open the editor, which then covers the spot
  // where the second press lands.
  viewer->sendMouseEvent(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  viewer->sendMouseEvent(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  QLineEdit* edit = editor->valueEditor().data();
  ASSERT_NE(edit, nullptr);
  // The position is the same on screen but has to be mapped into the field, since the events now
  // go to the field instead of the viewer.
  QTest::mouseDClick(edit, Qt::LeftButton, {}, edit->mapFrom(viewer, at.toPoint()));
  EXPECT_EQ(edit->selectedText(), QStringLiteral("37,725"));
  // If the double click had reduced or cleared the selection, these digits would end up next to
  // the old ones instead of replacing them.
  QTest::keyClicks(edit, QStringLiteral("80"));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(dim().value, 80.0);
}

TEST_F(ValueEditor, FollowsItsLabelWhenTheViewMoves) {
  QLineEdit* edit = open();
  ASSERT_NE(edit, nullptr);
  const QPoint before = edit->pos();
  // The spy is set up before the pan, so the frame it causes cannot be missed.
  QSignalSpy frames(window->context().viewer(), &QOpenGLWidget::frameSwapped);
  window->context().viewer()->panBy(40, 25);
  // The position is compared after a frame has been shown, since the label's place depends on the
  // view that was drawn.
  ASSERT_TRUE(frames.wait(3000));
  const QRectF label = editor->dimensionLayout(dim());
  EXPECT_EQ(edit->pos(), QPoint(int(label.center().x() - 75), int(label.center().y() - 16)));
  // Guards against a view that never moved, where the check above would pass trivially. The pan of
  // 40 and 25 is a Manhattan distance of 65, which leaves room for rounding.
  EXPECT_GT((edit->pos() - before).manhattanLength(), 40) << "the label moved with the view";
}

// Accepted input closes the editor and changes the geometry. Refused input leaves value and
// expression alone, keeps the editor open and gives the reason both in the tooltip and below the
// field.
TEST_F(ValueEditor, StoresNumbersAndExpressionsAndMarksBadInput) {
  struct Case {
    QString text;
    bool accepted;
    double value;
    std::string expression;
  };
  // Refused rows expect 10 and an empty expression, the state each pass begins with. A plain
  // number stores no expression, while Breite/2 stores its text next to the result 40 / 2 = 20.
  // Breite*1e5 evaluates to 4,000,000 and so exceeds the limit of 1,000,000 mm.
  const Case cases[] = {
      {QStringLiteral("12.5"), true, 12.5, ""},
      {QStringLiteral("12,5"), true, 12.5, ""},
      {QStringLiteral("Breite/2"), true, 20, "Breite/2"},
      {QStringLiteral("0"), false, 10, ""},
      {QStringLiteral("-3"), false, 10, ""},
      {QStringLiteral("Unbekannt*2"), false, 10, ""},
      // A kilometre and more is no part's size.
      {QStringLiteral("1e9"), false, 10, ""},
      {QStringLiteral("Breite*1e5"), false, 10, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    sketch().findConstraint(dimension)->value = 10;
    sketch().findConstraint(dimension)->expression.clear();
    // The case before may have stretched the line, to 20 for instance, so solving brings it back
    // to 10 before the editor opens.
    editor->solveAndAnalyse();
    QPointer<QLineEdit> edit = open();
    ASSERT_TRUE(edit);
    // Kept from before the input, to show later that the refusal replaced the tooltip.
    const QString tip = edit->toolTip();
    type(edit, c.text);
    EXPECT_DOUBLE_EQ(dim().value, c.value);
    EXPECT_EQ(dim().expression, c.expression);
    if (c.accepted) {
      EXPECT_FALSE(editor->valueEditor());
      // Measured on the geometry, so storing the number without solving the sketch would fail
      // here.
      EXPECT_NEAR(sketch::measureConstraint(sketch(), dim()), c.value, 1e-6);
      continue;
    }
    ASSERT_EQ(editor->valueEditor().data(), edit.data());
    EXPECT_TRUE(edit->property("invalid").toBool());
    QString error;
    // If evaluation fails, the evaluator's own message is expected. If it succeeds, the number
    // itself was refused: -3 and 0 as not positive, 1e9 as too large. The expected text is then
    // chosen to suit.
    const std::optional<double> evaluated = window->context().document()->document().tryEval(c.text, &error);
    if (evaluated)
      error = *evaluated <= 0 ? QStringLiteral("Der Wert muss größer als 0 sein")
                              : QStringLiteral("Länge außerhalb des Modellbereichs (höchstens 1.000.000 mm)");
    EXPECT_EQ(edit->toolTip(), error);
    EXPECT_NE(edit->toolTip(), tip);
    // The reason also stands under the field, without a pointer resting on it.
    QPointer<QLabel> reason;
    // Labels from earlier passes may still be children of the viewer, so the visible one is taken.
    for (QLabel* label : window->context().viewer()->findChildren<QLabel*>(QStringLiteral("ErrorText")))
      if (label->isVisible()) reason = label;
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->text(), error);
    EXPECT_GT(reason->y(), edit->geometry().bottom());
    // The message may be wider than the field, but it must not run past the viewer's right edge.
    EXPECT_LE(reason->geometry().right(), window->context().viewer()->width());
    if (c.text == QStringLiteral("1e9"))
      grabWidgetImage(window.get()).save(screenshotPath(QStringLiteral("sketch-value-refused.png")));
    QTest::keyClick(edit, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The label may be deleted or merely hidden; either way the message no longer shows.
    EXPECT_TRUE(!reason || !reason->isVisible()) << "it goes with its field";
  }
}

// Feedback has to follow the typing itself: no step presses Return, so nothing is committed
// between the checks.
TEST_F(ValueEditor, ToolTipAndBorderFollowTheTypedTextWithTheDecimalComma) {
  sketch().findConstraint(dimension)->value = 79.55412;
  QLineEdit* edit = open();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), QStringLiteral("79,5541"));
  struct Step {
    const char* text;
    const char* tip;  // null: the evaluator's own message
  };
  // Input may use a decimal point, but the preview writes 12,5. Breite/3 is 40 / 3 and appears
  // shortened as 13,3333.
  for (const Step step : {Step{"abc", nullptr},
                          {"-5", "Der Wert muss größer als 0 sein"},
                          {"12.5", "= 12,5 – Enter übernimmt, Esc bricht ab"},
                          {"Breite/3", "= 13,3333 – Enter übernimmt, Esc bricht ab"}}) {
    SCOPED_TRACE(step.text);
    edit->selectAll();
    // The field is emptied first so that each text is typed from scratch, key by key.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromUtf8(step.text));
    QString error;
    window->context().document()->document().tryEval(QString::fromUtf8(step.text), &error);
    EXPECT_EQ(edit->toolTip(), step.tip ? QString::fromUtf8(step.tip) : error);
    // The first character singles out the two bad inputs, "abc" and "-5".
    EXPECT_EQ(edit->property("invalid").toBool(), step.text[0] == 'a' || step.text[0] == '-');
  }
}

TEST_F(ValueEditor, AngleKeepsItsOrientationEscapeKeepsTheValueAndConflictsAreUndone) {
  // Typing 30 into an angle stored negative keeps it negative.
  const int other = sketch().addLine(Vec2{0, 0}, Vec2{10, -10});
  const int angle = sketch().addConstraint(sketch::Angle, line, other, -1, -std::numbers::pi / 4);
  editor->openValueEditor(angle);
  ASSERT_TRUE(editor->valueEditor());
  // The editor shows the size of the angle in degrees, without the sign that holds the
  // orientation.
  EXPECT_EQ(editor->valueEditor()->text(), QStringLiteral("45"));
  type(editor->valueEditor(), QStringLiteral("30"));
  // Values are stored in radians: 30 degrees typed becomes pi / 6, and the earlier minus sign is
  // put back.
  EXPECT_NEAR(sketch().findConstraint(angle)->value, -std::numbers::pi / 6, 1e-12);

  // Esc changes nothing.
  const QJsonObject before = sketch::sketchToJson(sketch());
  QPointer<QLineEdit> edit = open();
  type(edit, QStringLiteral("77"), Qt::Key_Escape);
  EXPECT_FALSE(editor->valueEditor());
  EXPECT_EQ(sketch::sketchToJson(sketch()), before);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(edit);

  // A value the fixed ends cannot meet: the sketch stays as it was and the editor closes.
  sketch().addConstraint(sketch::Fixed, sketch().startPoint(line));
  sketch().addConstraint(sketch::Fixed, sketch().endPoint(line));
  editor->solveAndAnalyse();
  const QJsonObject fixed = sketch::sketchToJson(sketch());
  const size_t snapshots = editor->undoStack().size();
  type(open(), QStringLiteral("20"));
  EXPECT_EQ(sketch::sketchToJson(sketch()), fixed);
  // The failed attempt must not leave a snapshot, or the user's next undo would appear to do
  // nothing.
  EXPECT_EQ(editor->undoStack().size(), snapshots);
  // Unlike unreadable input, which keeps the field open for correction, a conflict with other
  // constraints closes it.
  EXPECT_FALSE(editor->valueEditor());
  EXPECT_EQ(toastText(), QStringLiteral("Dieser Wert lässt sich mit den übrigen Bedingungen nicht erfüllen"));
  EXPECT_TRUE(toastWarns());
}

TEST_F(SketchConstraintTools, LabelsFollowKindExpressionReferenceAndDisplayMode) {
  ASSERT_TRUE(projects()) << "the editor lays out dimension labels";
  sketch::Sketch& s = sketch();
  const int circle = s.addCircle(Vec2{0, 0}, 5);
  const int line = s.addLine(Vec2{0, 0}, Vec2{12.5, 0});
  const int other = s.addLine(Vec2{0, 0}, Vec2{10, 10});
  // Returns a copy, because the lambda's deduced return type drops the reference. The cases below
  // thus do not depend on where the sketch keeps its constraints as more are added.
  const auto add = [&](int type, int a, int b, double value, const char* name, const char* expression = "",
                       bool driven = false) {
    sketch::Constraint& c = *s.findConstraint(s.addConstraint(type, a, b, -1, value));
    c.name = name;
    c.expression = expression;
    c.driven = driven;
    return c;
  };
  const sketch::Constraint radius = add(sketch::Radius, circle, -1, 5, "d1");
  const sketch::Constraint diameter = add(sketch::Diameter, circle, -1, 10, "d2", "Breite/2");
  const sketch::Constraint angle = add(sketch::Angle, line, other, std::numbers::pi / 4, "d3");
  // The stored value is 3 while the line is 12.5 long. The label is expected to read 12,5, so a
  // reference has to show the measurement and not its stored number.
  const sketch::Constraint reference = add(sketch::Distance, line, -1, 3, "d4", "", true);
  struct Case {
    int mode;
    const sketch::Constraint& dimension;
    QString text;
  };
  // Mode 0 shows the value, mode 1 the name, mode 2 the name with its expression, or with the
  // value where there is none. In mode 0 a value driven by an expression is marked with ƒx;
  // parentheses mark a reference in modes 0 and 1.
  const Case cases[] = {
      {0, radius, QStringLiteral("R5")},
      {0, diameter, QStringLiteral("ƒx ⌀10")},
      {0, angle, QStringLiteral("45°")},
      {0, reference, QStringLiteral("(12,5)")},
      {1, reference, QStringLiteral("(d4)")},
      {1, radius, QStringLiteral("d1")},
      {2, diameter, QStringLiteral("d2 = Breite/2")},
      {2, radius, QStringLiteral("d1 = R5")},
  };
  for (const Case& c : cases) {
    editor->setDimDisplayMode(c.mode);
    // The choice is written to the settings at once, so it outlives this editor.
    EXPECT_EQ(QSettings().value(QStringLiteral("sketchDimDisplay")).toInt(), c.mode);
    EXPECT_EQ(editor->dimensionText(c.dimension), c.text) << c.mode;
  }
  // Because the mode is persistent, it is put back to 0 so that label texts in other tests are not
  // affected.
  editor->setDimDisplayMode(0);
}

TEST_F(SketchConstraintTools, DimensionMenuOffersTheActionsOfItsKind) {
  sketch::Sketch& s = sketch();
  const int circle = s.addCircle(Vec2{0, 0}, 5);
  const int line = s.addLine(Vec2{0, 0}, Vec2{12.5, 0});
  const int radius = s.addConstraint(sketch::Radius, circle, -1, -1, 5);
  const int diameter = s.addConstraint(sketch::Diameter, circle, -1, -1, 10);
  // The radius already drives the circle, so the diameter is kept as a reference; this also gives
  // the menu one to be tested on.
  s.findConstraint(diameter)->driven = true;
  const int distance = s.addConstraint(sketch::Distance, line, -1, -1, 12.5);
  // Reduces a menu to its texts, with a bar for each separator, so that order and grouping are
  // compared together.
  const auto texts = [&](int id) {
    QMenu menu;
    editor->showDimensionMenu(&menu, id);
    QStringList out;
    for (QAction* a : menu.actions()) out << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return out;
  };
  EXPECT_EQ(texts(radius), (QStringList{"Wert bearbeiten …", "Als Referenzmaß (nur anzeigen)",
                                        "Als Durchmesser bemaßen", "|", "Maß löschen"}));
  // A reference is measured, so its menu has no entry for editing the value and offers to make it
  // driving instead.
  EXPECT_EQ(texts(diameter), (QStringList{"Als steuerndes Maß", "Als Radius bemaßen", "|", "Maß löschen"}));
  EXPECT_EQ(texts(distance),
            (QStringList{"Wert bearbeiten …", "Als Referenzmaß (nur anzeigen)", "|", "Maß löschen"}));
  // The id of a line names no dimension, so the menu stays empty.
  EXPECT_TRUE(texts(line).isEmpty());

  // The entries reach their operations.
  QMenu menu;
  editor->showDimensionMenu(&menu, distance);
  // Deleting is the last entry in each of the menus checked above, which is why back() reaches it.
  menu.actions().back()->trigger();
  EXPECT_EQ(s.findConstraint(distance), nullptr);
  ASSERT_FALSE(editor->undoStack().empty());
}

TEST_F(SketchConstraintTools, RadiusDiameterSwapAndReferenceToggle) {
  sketch::Sketch& s = sketch();
  const int circle = s.addCircle(Vec2{0, 0}, 5);
  const int radius = s.addConstraint(sketch::Radius, circle, -1, -1, 5);
  s.findConstraint(radius)->expression = "h";
  editor->swapRadiusDiameter(radius);
  EXPECT_EQ(s.findConstraint(radius)->type, sketch::Diameter);
  EXPECT_DOUBLE_EQ(s.findConstraint(radius)->value, 10);
  // The parentheses keep the meaning of compound expressions: a+b has to become (a+b)*2, not
  // a+b*2.
  EXPECT_EQ(s.findConstraint(radius)->expression, "(h)*2");
  editor->swapRadiusDiameter(radius);
  EXPECT_EQ(s.findConstraint(radius)->type, sketch::Radius);
  EXPECT_DOUBLE_EQ(s.findConstraint(radius)->value, 5);
  // Swapping back wraps the text again instead of simplifying it; the value returns to 5 all the
  // same.
  EXPECT_EQ(s.findConstraint(radius)->expression, "((h)*2)/2");

  // Driving to reference drops the expression; back to driving takes the measured value.
  editor->toggleReference(radius);
  EXPECT_TRUE(s.findConstraint(radius)->driven);
  EXPECT_TRUE(s.findConstraint(radius)->expression.empty());
  // A wrong number is planted in the reference, so that the 5 expected after the toggle can only
  // come from measuring the circle.
  s.findConstraint(radius)->value = 99;
  editor->toggleReference(radius);
  EXPECT_FALSE(s.findConstraint(radius)->driven);
  EXPECT_NEAR(s.findConstraint(radius)->value, 5, 1e-9);

  // A reference whose driving form would over-constrain stays a reference.
  const int diameter = s.addConstraint(sketch::Diameter, circle, -1, -1, 10);
  // The radius is driving again at this point, so a driving diameter on the same circle would be
  // redundant.
  s.findConstraint(diameter)->driven = true;
  const QJsonObject before = sketch::sketchToJson(s);
  const size_t snapshots = editor->undoStack().size();
  editor->toggleReference(diameter);
  EXPECT_EQ(sketch::sketchToJson(s), before);
  // The refused toggle leaves neither a changed sketch nor an extra undo step.
  EXPECT_EQ(editor->undoStack().size(), snapshots);
  EXPECT_EQ(toastText(),
            QStringLiteral("Das Maß würde die Skizze überbestimmen – zuerst eine andere Bedingung lösen"));
  EXPECT_TRUE(toastWarns());
}

}  // namespace
}  // namespace tvk::test
