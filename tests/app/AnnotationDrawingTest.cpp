// GD&T frames, datums, balloons, detail circles and inspection numbers as
// they reach a sink: sizes, leaders, colours and what is left out.
#include "app/drawings/DrawingWindow.h"
#include "drawing/Annotations.h"
#include "drawing/Gdt.h"
#include "drawing/InspectionPlan.h"
#include "tests/app/DrawingFixtures.h"
#include "tests/app/SheetRecording.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tvk::test {
namespace {

using drawing::Note;
using drawing::P2;

// Draws annotations into sinks that record each call, then compares the recorded lines, polygons,
// outlines, circles and texts with positions worked out by hand. The first tests call the drawing
// functions directly with a note and an anchor. The Annotations fixture goes through a drawing
// window instead: its tests edit the current sheet and let drawAnnotations walk it, which brings
// in anchors in views, the selection colour and inspection numbers. Coordinates are sheet
// millimetres with y upwards. The order of the recorded calls matters, since the tests pick them
// by index.
constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter;

// Also keeps the sink's colour at every outline and area.
class ColourSink : public RecordingSink {
 public:
  void circle(QPointF centre, double radius, double width) override {
    RecordingSink::circle(centre, radius, width);
    colours.push_back(colour);
  }
  void polyline(const QPolygonF& points, double width) override {
    RecordingSink::polyline(points, width);
    colours.push_back(colour);
  }
  // One entry per circle or polyline, in call order. An index into polylines fits here only while
  // no circle has been drawn.
  std::vector<QColor> colours;
};

Note frame(const QString& value, const QString& modifier = {}, const QStringList& datums = {}) {
  Note note;
  note.kind = drawing::NoteGdt;
  // The middle of the frame's left edge, as the expected rectangles show: y runs from 96.5 to
  // 103.5 at a height of 7.
  note.pos = {100, 100};
  note.value = value;
  note.modifier = modifier;
  note.datums = datums;
  return note;
}

void expectPoint(QPointF actual, P2 expected, const char* what) {
  EXPECT_NEAR(actual.x(), expected.x, 1e-9) << what;
  EXPECT_NEAR(actual.y(), expected.y, 1e-9) << what;
}

TEST(GdtFrame, RectangleFollowsValueModifierAndDatums) {
  struct Case {
    // Text height; the frame is twice as high.
    double h;
    Note note;
    bool dia;
    QRectF rect;
  };
  // The width is a square symbol cell of 2h, the value cell and a square cell per datum. The value
  // cell takes 0.62h per character plus 2.5, and 1.8h more for a modifier: "0,02" with M and two
  // datums at h 5 gives 10 + (4 × 3.1 + 2.5 + 9) + 20 = 53.9.
  const Case cases[] = {
      {3.5, frame(QStringLiteral("0,1")), false, {100, 96.5, 16.01, 7}},
      {5, frame(QStringLiteral("0,02"), {}, {"A", "B"}), false, {100, 95, 44.9, 10}},
      {5, frame(QStringLiteral("0,02"), QStringLiteral("M"), {"A", "B"}), false, {100, 95, 53.9, 10}},
      // A short value keeps the cell square.
      {3.5, frame(QStringLiteral("1")), false, {100, 96.5, 14, 7}},
      // "⌀0,05", one datum and a modifier: 5 × 2.17 + 2.5 + 6.3 = 19.65.
      {3.5, frame(QStringLiteral("0,05"), QStringLiteral("Ⓜ"), {"A"}), true, {100, 96.5, 33.65, 7}},
  };
  for (const Case& c : cases) {
    // frame() leaves the diameter flag alone, so it is set on a copy; the sign then counts as one
    // more character of the value.
    Note note = c.note;
    note.dia = c.dia;
    const QRectF r = drawing::gdtFrameRect(note, c.h);
    EXPECT_NEAR(r.x(), c.rect.x(), 1e-9) << note.value.toStdString();
    EXPECT_NEAR(r.y(), c.rect.y(), 1e-9) << note.value.toStdString();
    EXPECT_NEAR(r.width(), c.rect.width(), 1e-9) << note.value.toStdString();
    EXPECT_NEAR(r.height(), c.rect.height(), 1e-9) << note.value.toStdString();
  }
}

TEST(GdtFrame, LeaderLeavesTheSideFacingTheAnchor) {
  const drawing::Style style;  // h 3.5, arrow 3
  Note note = frame(QStringLiteral("0,1"), QStringLiteral("M"), {"A", "B"});
  note.symbol = 9;
  const QRectF R = drawing::gdtFrameRect(note, 3.5);
  struct Case {
    P2 anchor;
    P2 start;
    // Where the short horizontal piece ends and the part towards the anchor begins. It equals
    // start when the leader leaves through the upper or lower edge, so the first line then has no
    // length.
    P2 stubEnd;
  };
  const Case cases[] = {
      {{80, 90}, {100, 100}, {96, 100}},                                // left: 4 mm stub from the left edge
      {{R.right() + 20, 110}, {R.right(), 100}, {R.right() + 4, 100}},  // right
      {{105, 80}, {103.5, 96.5}, {103.5, 96.5}},     // below: straight down from the symbol cell
      {{105, 120}, {103.5, 103.5}, {103.5, 103.5}},  // above
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    drawing::drawGdtFrame(sink, note, c.anchor, style);
    // The two leader parts are recorded first; divider and datum cells follow from index 2.
    ASSERT_GE(sink.lines.size(), 2u);
    expectPoint(sink.lines[0].a, c.start, "leader start");
    expectPoint(sink.lines[0].b, c.stubEnd, "stub end");
    expectPoint(sink.lines[1].a, c.stubEnd, "leader");
    expectPoint(sink.lines[1].b, c.anchor, "leader end");
    EXPECT_EQ(sink.lines[1].width, 0.25);
    // The arrowhead: tip on the anchor, 3 mm long, 1 mm wide.
    ASSERT_EQ(sink.polygons.size(), 1u);
    const QPolygonF& head = sink.polygons[0];
    expectPoint(head[0], c.anchor, "arrow tip");
    // head[1] and head[2] are the back corners: their midpoint gives the length of the arrowhead,
    // their distance its width.
    const QPointF base = (head[1] + head[2]) / 2;
    EXPECT_NEAR(std::hypot(base.x() - c.anchor.x, base.y() - c.anchor.y), 3, 1e-9);
    EXPECT_NEAR(std::hypot(head[1].x() - head[2].x(), head[1].y() - head[2].y()), 1, 1e-9);
  }

  RecordingSink sink;
  drawing::drawGdtFrame(sink, note, {80, 90}, style);
  // Outline, then the symbol's strokes at 0.3.
  ASSERT_EQ(sink.polylines.size(), 1 + drawing::gdtSymbolStrokes(9, {}, 7).size());
  EXPECT_EQ(sink.polylines[0].width, 0.35);
  // Four corners and the first one again, which closes the outline.
  EXPECT_EQ(sink.polylines[0].points.size(), 5);
  EXPECT_EQ(sink.polylines[0].points.boundingRect(), R);
  for (std::size_t i = 1; i < sink.polylines.size(); ++i) EXPECT_EQ(sink.polylines[i].width, 0.3);
  // Symbol divider and two datum cells.
  ASSERT_EQ(sink.lines.size(), 5u);
  expectPoint(sink.lines[2].a, {107, 96.5}, "divider");
  expectPoint(sink.lines[2].b, {107, 103.5}, "divider");
  // Right end of the value cell, which includes the modifier: 107 + 3 × 2.17 + 2.5 + 6.3 = 122.31
  // here. The datum letters are therefore centred at x 125.81 and 132.81.
  const double D = 100 + 7 + drawing::gdtValueWidth(note, 3.5);
  expectPoint(sink.lines[3].a, {D, 96.5}, "first datum cell");
  expectPoint(sink.lines[4].a, {D + 7, 96.5}, "second datum cell");
  // Value, modifier in its circle, datum letters.
  ASSERT_EQ(sink.texts.size(), 4u);
  EXPECT_EQ(sink.texts[0].text, QStringLiteral("0,1"));
  expectPoint(sink.texts[0].at, {108.2, 100}, "value");
  EXPECT_EQ(sink.texts[0].alignment, 0x81);
  ASSERT_EQ(sink.circles.size(), 1u);
  expectPoint(sink.circles[0].centre, {D - 0.45 * 7 - 0.8, 100}, "modifier");
  EXPECT_NEAR(sink.circles[0].radius, 0.62 * 3.5, 1e-12);
  EXPECT_NEAR(sink.texts[1].height, 0.8 * 3.5, 1e-12);
  EXPECT_EQ(sink.texts[2].text, QStringLiteral("A"));
  expectPoint(sink.texts[2].at, {D + 3.5, 100}, "datum A");
  expectPoint(sink.texts[3].at, {D + 10.5, 100}, "datum B");

  // "CZ": no circle, a smaller text.
  RecordingSink cz;
  // This frame has no datums, which leaves two texts: the value and the modifier.
  drawing::drawGdtFrame(cz, frame(QStringLiteral("0,1"), QStringLiteral("CZ")), {80, 90}, style);
  EXPECT_TRUE(cz.circles.empty());
  ASSERT_EQ(cz.texts.size(), 2u);
  EXPECT_NEAR(cz.texts[1].height, 0.75 * 3.5, 1e-12);
  EXPECT_EQ(cz.texts[1].alignment, kCentred);
}

TEST(DatumAndBalloon, ShapesAroundAnchorAndPosition) {
  Note datum;
  datum.kind = drawing::NoteDatum;
  datum.pos = {100, 100};
  datum.text = QStringLiteral("A");
  {
    RecordingSink sink;
    drawing::drawDatum(sink, datum, {100, 80}, 5);
    ASSERT_EQ(sink.polygons.size(), 1u);
    const QPolygonF& t = sink.polygons[0];
    // t[0] and t[1] are the corners of the base, t[2] is the apex, 4.5 mm away from it.
    EXPECT_NEAR(std::hypot(t[0].x() - t[1].x(), t[0].y() - t[1].y()), 5.4, 1e-12) << "base on the anchor";
    expectPoint((t[0] + t[1]) / 2, {100, 80}, "base centre");
    expectPoint(t[2], {100, 84.5}, "apex towards the box");
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].width, 0.25);
    expectPoint(sink.lines[0].a, {100, 84.5}, "leader from the apex");
    // The box is 2h wide and centred on pos, so its lower edge lies at 100 − 5.
    expectPoint(sink.lines[0].b, {100, 95}, "to the box's edge");
    ASSERT_EQ(sink.polylines.size(), 1u);
    EXPECT_EQ(sink.polylines[0].points.boundingRect(), QRectF(95, 95, 10, 10));
    EXPECT_EQ(sink.polylines[0].width, 0.35);
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_EQ(sink.texts[0].text, QStringLiteral("A"));
    EXPECT_EQ(sink.texts[0].alignment, kCentred);
  }
  {
    // An oblique leader ends where it leaves the box, not at a corner.
    RecordingSink sink;
    // From (100, 100) towards (80, 90) the line drops 1 mm for every 2 mm to the left, so it meets
    // the edge at x 95 at a height of 97.5.
    drawing::drawDatum(sink, datum, {80, 90}, 5);
    EXPECT_NEAR(sink.lines[0].b.x(), 95, 1e-9);
    EXPECT_NEAR(sink.lines[0].b.y(), 97.5, 1e-9);
  }
  {
    // Anchor on the box centre: the triangle points straight up.
    RecordingSink sink;
    // The distance is zero here, so there is no direction to derive from the two points and a
    // fixed one has to stand in.
    drawing::drawDatum(sink, datum, {100, 100}, 5);
    expectPoint(sink.polygons[0][2], {100, 104.5}, "apex up");
  }

  Note balloon;
  balloon.kind = drawing::NoteBalloon;
  balloon.pos = {100, 100};
  balloon.text = QStringLiteral("7");
  // The circle has a radius of 6.75. The second anchor is √5 ≈ 2.24 from its centre and so inside,
  // where no leader is left to draw.
  for (const P2 anchor : {P2{120, 100}, P2{102, 101}}) {
    RecordingSink sink;
    drawing::drawBalloon(sink, balloon, anchor, 5);
    const bool outside = anchor.x == 120;
    ASSERT_EQ(sink.lines.size(), outside ? 1u : 0u);
    if (outside) {
      expectPoint(sink.lines[0].a, {106.75, 100}, "leader from the circle");
      expectPoint(sink.lines[0].b, anchor, "to the anchor");
    }
    ASSERT_EQ(sink.polygons.size(), 1u) << "the dot is drawn either way";
    EXPECT_EQ(sink.polygons[0].size(), 12);
    for (const QPointF& p : sink.polygons[0])
      EXPECT_NEAR(std::hypot(p.x() - anchor.x, p.y() - anchor.y), 0.55, 1e-12);
    ASSERT_EQ(sink.circles.size(), 1u);
    EXPECT_NEAR(sink.circles[0].radius, 6.75, 1e-12);
    EXPECT_EQ(sink.circles[0].width, 0.35);
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_NEAR(sink.texts[0].height, 5.75, 1e-12);
  }
}

struct Annotations : ::testing::Test {
  // Declared before the window, which is built on its controller, and therefore destroyed after
  // it.
  BoxDocument doc;
  WindowGuard w{doc.controller};
  drawing::Sheet& sheet() { return w->currentSheet(); }
  // Takes the sheet's next id for the note and stores it. The returned reference may dangle after
  // another add, so the tests copy the id at once and do not keep the reference.
  Note& add(Note note) {
    note.id = sheet().next++;
    sheet().notes.push_back(note);
    return sheet().notes.back();
  }
};

TEST_F(Annotations, DetailCircleOnTheParentWithItsLetter) {
  drawing::Sheet& s = sheet();
  s.views = {view(1, drawing::ViewFront, 150, 150)};
  s.views[0].mul = 1.5;
  // Together with mul this draws the parent at 2 × 1.5 = 3 times model size, which turns the
  // detail radius 4 into 12 on the sheet.
  s.scale = 2;
  drawing::View detail = view(2, drawing::ViewFront, 300, 100);
  detail.detailOf = 1;
  detail.detailC = {5, 3};
  detail.detailR = 4;
  detail.letter = QStringLiteral("Z");
  s.views.push_back(detail);
  // Ids 1 and 2 were given by hand above, so the counter has to move past them.
  s.next = 3;

  RecordingSink sink;
  w->drawAnnotations(sink, false);
  ASSERT_EQ(sink.circles.size(), 1u);
  // The expected centre comes from toSheet itself: the test shows that the parent view and detailC
  // are used, not that the mapping is right.
  const P2 centre = w->toSheet(s.views[0], {5, 3});
  expectPoint(sink.circles[0].centre, centre, "detail centre");
  EXPECT_NEAR(sink.circles[0].radius, 4 * 2 * 1.5, 1e-12);
  EXPECT_EQ(sink.circles[0].width, 0.35);
  ASSERT_EQ(sink.texts.size(), 1u);
  EXPECT_EQ(sink.texts[0].text, QStringLiteral("Z"));
  // The letter stands 4 mm outside the circle on the diagonal to the upper right: 16 × 0.707 ≈
  // 11.31 along each axis.
  const double d = (12 + 4) * std::sqrt(0.5);
  EXPECT_NEAR(sink.texts[0].at.x(), centre.x + d, 1e-9);
  EXPECT_NEAR(sink.texts[0].at.y(), centre.y + d, 1e-9);
  EXPECT_NEAR(sink.texts[0].height, 4.9, 1e-12);
  EXPECT_TRUE(sink.texts[0].bold);
  EXPECT_EQ(sink.texts[0].alignment, kCentred);

  // The detail still names view 1 as its parent, but no view has that id any more.
  s.views.erase(s.views.begin());
  RecordingSink orphan;
  w->drawAnnotations(orphan, false);
  EXPECT_TRUE(orphan.circles.empty()) << "no parent, no circle";
}

TEST_F(Annotations, SelectedNoteColouredOnScreenOnly) {
  sheet().notes.clear();
  Note datum;
  datum.kind = drawing::NoteDatum;
  datum.pos = {100, 100};
  datum.anchor = {100, 80};
  datum.text = QStringLiteral("A");
  const int selected = add(datum).id;
  Note balloon;
  balloon.kind = drawing::NoteBalloon;
  balloon.pos = {200, 100};
  balloon.anchor = {220, 100};
  add(balloon);
  w->selectedNote() = selected;

  // An unusual colour, so that a sink set back to some default rather than to its former colour is
  // noticed.
  const QColor normal(10, 200, 10);
  // The selection stays set in both passes; only the flag differs.
  for (const bool onScreen : {true, false}) {
    ColourSink sink;
    sink.colour = normal;
    w->drawAnnotations(sink, onScreen);
    ASSERT_EQ(sink.colours.size(), 2u);  // the datum's box, the balloon's circle
    EXPECT_EQ(sink.colours[0], onScreen ? QColor(0, 120, 200) : normal);
    EXPECT_EQ(sink.colours[1], normal) << "the next note is normal again";
    EXPECT_EQ(sink.colour, normal);
  }
}

TEST_F(Annotations, AnchorThroughTheViewOrAsStored) {
  drawing::Sheet& s = sheet();
  ASSERT_FALSE(s.views.empty());
  s.notes.clear();
  Note balloon;
  balloon.kind = drawing::NoteBalloon;
  balloon.view = s.views.front().id;
  balloon.anchor = {3, 4};
  balloon.pos = {300, 250};
  add(balloon);
  balloon.view = 9999;  // a view deleted long ago (old files): the anchor is read as sheet mm
  add(balloon);
  RecordingSink sink;
  w->drawAnnotations(sink, false);
  // Each balloon records one leader, and its end b shows which anchor was used.
  ASSERT_EQ(sink.lines.size(), 2u);
  const P2 mapped = w->toSheet(s.views.front(), {3, 4});
  expectPoint(sink.lines[0].b, mapped, "through the view");
  expectPoint(sink.lines[1].b, {3, 4}, "as stored");
}

TEST_F(Annotations, InspectionNumbersOnlyWhenSwitchedOn) {
  drawing::Sheet& s = sheet();
  s.notes.clear();
  // Dimensions can get numbers too. With them gone the frame is the single row of the plan.
  s.dims.clear();
  Note gdt = frame(QStringLiteral("0,05"));
  gdt.pos = {150, 150};
  gdt.anchor = {140, 140};
  const int frameId = add(gdt).id;

  const QColor normal(10, 200, 10);
  {
    RecordingSink off;
    off.colour = normal;
    w->drawAnnotations(off, false);
    EXPECT_TRUE(off.texts.size() == 1 && off.texts[0].text == QStringLiteral("0,05"))
        << "no number while off";
  }
  s.inspection = true;
  const std::vector<drawing::InspectionRow> rows = drawing::inspectionPlan(s);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].noteId, frameId);
  ColourSink sink;
  sink.colour = normal;
  w->drawAnnotations(sink, false);
  const QColor red(200, 30, 30);
  // Equal counts mean that no circle added a colour, so an index into polylines is valid for
  // colours as well.
  ASSERT_EQ(sink.polylines.size(), sink.colours.size());
  // The ellipse reaches the sink as a polyline; its 25 points, 24 steps and the closing one, tell
  // it apart from the frame's outline and symbol strokes.
  const auto ellipse = std::find_if(sink.polylines.begin(), sink.polylines.end(),
                                    [](const RecordingSink::Polyline& p) { return p.points.size() == 25; });
  ASSERT_NE(ellipse, sink.polylines.end());
  EXPECT_EQ(sink.colours[std::size_t(ellipse - sink.polylines.begin())], red);
  EXPECT_EQ(ellipse->points.front(), ellipse->points.back());
  EXPECT_EQ(ellipse->width, 0.25);
  const QRectF box = ellipse->points.boundingRect();
  EXPECT_NEAR(box.width(), 6, 1e-9);
  EXPECT_NEAR(box.height(), 4.4, 1e-9);
  // The leader leaves the frame on the left, down to its anchor: the number
  // stands right of the frame, clear of it, rather than on the leader.
  const QRectF rect = w->gdtFrameRect(s.notes.front());
  // Half the ellipse's width is 3 mm, so 3.5 leaves a gap of 0.5 mm beside the frame.
  EXPECT_NEAR(box.center().x(), rect.right() + 3.5, 1e-9);
  EXPECT_NEAR(box.center().y(), rect.center().y(), 1e-9);
  // The number is drawn after the frame's own text, hence the last entry.
  const RecordedText& number = sink.texts.back();
  EXPECT_EQ(number.text, QString::number(rows[0].number));
  EXPECT_TRUE(number.bold);
  EXPECT_EQ(number.colour, red);
  EXPECT_NEAR(number.height, 2.2, 1e-12);
  EXPECT_EQ(sink.colour, normal) << "the sink's colour is back";
}

TEST_F(Annotations, InspectionNumberBeforeEachDimensionText) {
  drawing::Sheet& s = sheet();
  s.notes.clear();
  s.dims.clear();
  ASSERT_FALSE(s.views.empty());
  drawing::Dim dim;
  dim.id = s.next++;
  dim.view = s.views.front().id;
  dim.kind = drawing::DimHorizontal;
  dim.a = {0, 0};
  dim.b = {30, 0};
  s.dims.push_back(dim);
  drawing::Dim reference = dim;
  reference.id = s.next++;
  reference.b = {20, 0};
  // Further out, so that its text leaves the place before the other free.
  reference.offset = 25;
  reference.reference = true;
  s.dims.push_back(reference);
  s.inspection = true;

  const app::DimGeometry g = w->dimGeometry(s.dims[0]);
  ASSERT_TRUE(g.valid);
  // This one is valid too, so it is the reference flag and not missing geometry that leaves it
  // without a number.
  ASSERT_TRUE(w->dimGeometry(s.dims[1]).valid);
  RecordingSink sink;
  w->drawAnnotations(sink, false);
  ASSERT_EQ(sink.texts.size(), 1u) << "the reference dimension has no number";
  EXPECT_EQ(sink.texts[0].text, QStringLiteral("1"));
  const double h = s.style.textHeight;
  const double n = double(g.text.singleLine().size());
  const double a = g.textAngle * M_PI / 180;
  // Half the text's width, estimated at 0.6h per character, plus 3.5 mm: two characters at h 3.5
  // give 2.1 + 3.5 = 5.6.
  const double v = n * h * 0.6 * 0.5 + 3.5;
  // The number sits v back along the text's direction and 0.55h perpendicular to it; at angle 0
  // that is v to the left and 0.55h up.
  EXPECT_NEAR(sink.texts[0].at.x(), g.textPos.x - v * std::cos(a) - 0.55 * h * std::sin(a), 1e-9);
  EXPECT_NEAR(sink.texts[0].at.y(), g.textPos.y - v * std::sin(a) + 0.55 * h * std::cos(a), 1e-9);
}

}  // namespace
}  // namespace tvk::test
