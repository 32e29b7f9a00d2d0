// Toolpaths of the 2.5D milling core: the records and their derived stock and
// zero, depth levels, face milling, drilling, contours and pockets, their
// failures, and a bracket machined in the material-removal simulator.
#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Compound.hxx>

#include <algorithm>
#include <cmath>
#include <limits>

#include "cam/Toolpaths.h"
#include "tests/support/MillChecks.h"
#include "tests/support/MillFixtures.h"

using namespace tvk;
using namespace tvk::test;
using cam::Move;
using cam::Operation;

namespace {

// One contour or pocket pass: its level, the height its entry rapid ends at,
// and its cutting moves at the level after the plunge.
struct Pass {
  double z = 0, entry = 0;
  std::vector<Move> cut;
  // Extent in X only, enough to tell nested pocket rings apart. The sentinels need at least one
  // point in cut; passes() guarantees that by storing the plunge target first.
  double width() const {
    double lo = 1e300, hi = -1e300;
    for (const Move& m : cut) lo = std::min(lo, m.x), hi = std::max(hi, m.x);
    return hi - lo;
  }
  // Sums XY distances from start through every cut point and ignores Z. The tests pass cut.front()
  // as start, so the first term is zero and the plunge adds nothing; for a closed loop the sum is
  // its perimeter.
  double length(const Move& start) const {
    double s = 0;
    Move prev = start;
    for (const Move& m : cut) s += std::hypot(m.x - prev.x, m.y - prev.y), prev = m;
    return s;
  }
};

// Finds a pass by its signature of rapid, rapid, feed: the second rapid ends at the entry height
// and the feed is the plunge. Feeds are then collected until the next rapid. After a longer run of
// rapids only the last two match, and the window cannot match again inside a cut because it must
// start on a rapid.
std::vector<Pass> passes(const cam::Toolpath& tp) {
  std::vector<Pass> out;
  const auto& mv = tp.moves;
  // Written as i + 2 < size rather than i < size - 2, because the unsigned subtraction would wrap
  // for a path of fewer than two moves.
  for (std::size_t i = 0; i + 2 < mv.size(); ++i) {
    if (mv[i].mode != Move::Rapid || mv[i + 1].mode != Move::Rapid || mv[i + 2].mode != Move::Feed) continue;
    Pass p;
    p.entry = mv[i + 1].z;
    p.z = mv[i + 2].z;
    p.cut.push_back(mv[i + 2]);
    for (std::size_t k = i + 3; k < mv.size() && mv[k].mode == Move::Feed; ++k) p.cut.push_back(mv[k]);
    out.push_back(p);
  }
  return out;
}

// Levels come out in order of first use, not sorted, and count as equal within 1e-9. For a path
// that works downwards back() is therefore the deepest level, which the contour test relies on.
std::vector<double> distinctFeedLevels(const cam::Toolpath& tp) {
  std::vector<double> z;
  for (const Move& m : tp.moves)
    if (m.mode == Move::Feed && (z.empty() || std::abs(z.back() - m.z) > 1e-9) &&
        std::none_of(z.begin(), z.end(), [&](double v) { return std::abs(v - m.z) < 1e-9; }))
      z.push_back(m.z);
  return z;
}

// Sets only kind, diameter and faces. Stepover, stepdown, feeds, depth and peck keep the defaults
// of the record unless a test overrides them, so changing those defaults shifts expected numbers
// below.
Operation operation(int kind, double d, std::vector<TopoDS_Face> faces = {}) {
  Operation op;
  op.kind = kind;
  op.tool.d = d;
  op.faces = std::move(faces);
  return op;
}

// A planar quad that rises 5 mm over 10 mm in X, so it passes a check for flatness but not one for
// being horizontal.
TopoDS_Face slopedFace() {
  BRepBuilderAPI_MakePolygon poly(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 5), gp_Pnt(10, 10, 5), gp_Pnt(0, 10, 0),
                                  true);
  return BRepBuilderAPI_MakeFace(poly.Wire(), true).Face();
}

}  // namespace

TEST(CamRecords, StockZeroPointAndLabels) {
  const TopoDS_Shape block = box(10, 20, 5, 80, 60, 30);
  cam::Setup setup;
  setup.margin = 3;
  // The body spans X 10 to 90, Y 20 to 80 and Z 5 to 35. The margin of 3 widens all four sides and
  // raises the top to 38, while the underside stays at 5.
  const cam::StockBox s = cam::stockBox(block, setup);
  EXPECT_NEAR(s.xmin, 7, 1e-9);
  EXPECT_NEAR(s.xmax, 93, 1e-9);
  EXPECT_NEAR(s.ymin, 17, 1e-9);
  EXPECT_NEAR(s.ymax, 83, 1e-9);
  EXPECT_NEAR(s.zmin, 5, 1e-9);
  EXPECT_NEAR(s.zmax, 38, 1e-9);
  // Origin 0 is the low X, low Y corner on the stock top; 1 is the middle of the stock top, (7 +
  // 93) / 2 = 50. The values 5 and 2 both give the model's own origin, so an unlisted number falls
  // back to it.
  const struct {
    int origin;
    gp_Pnt expected;
  } zeros[] = {{0, {7, 17, 38}}, {1, {50, 50, 38}}, {5, {0, 0, 0}}, {2, {0, 0, 0}}};
  for (const auto& c : zeros) EXPECT_LT(cam::zeroPoint(s, c.origin).Distance(c.expected), 1e-9) << c.origin;

  // An empty body: no stock, whatever the margin, and every zero at the origin.
  const cam::StockBox none = cam::stockBox(TopoDS_Compound(), setup);
  // Compared exactly: with the margin of 3 still applied, an empty body would show -3 or 3 here
  // instead of 0.
  for (const double v : {none.xmin, none.ymin, none.zmin, none.xmax, none.ymax, none.zmax}) EXPECT_EQ(v, 0);
  EXPECT_LT(cam::zeroPoint(none, 1).Distance(gp_Pnt(0, 0, 0)), 1e-12);

  // Labels use a decimal comma and drop trailing zeros, so 12 prints without decimals. Type 7
  // shows that a number other than 1 is labelled as an end mill.
  const struct {
    int type;
    double d;
    const char* label;
  } labels[] = {{0, 3.175, "Schaftfräser ⌀3,175"},
                {1, 2.5, "Bohrer ⌀2,5"},
                {7, 12, "Schaftfräser ⌀12"},
                {1, 6.5, "Bohrer ⌀6,5"}};
  for (const auto& c : labels) {
    cam::Tool t;
    t.type = c.type;
    t.d = c.d;
    EXPECT_EQ(cam::toolLabel(t), QString::fromUtf8(c.label));
  }
  EXPECT_EQ(cam::operationName(0), QStringLiteral("Planfräsen"));
  EXPECT_EQ(cam::operationName(3), QStringLiteral("Bohren"));
  // Numbers just outside the range of kinds, on either side, give an empty name rather than a
  // neighbour's.
  EXPECT_TRUE(cam::operationName(4).isEmpty());
  EXPECT_TRUE(cam::operationName(-1).isEmpty());
}

TEST(CamToolpaths, DepthLevels) {
  // The stepdown is an upper limit, and the depth is split evenly so that the last level lands on
  // the floor: 30 / 7 needs 5 steps, so each is 6. A stepdown of 0 acts as 0.01, which makes five
  // levels out of 0.05. The top itself is not a level unless it is also the floor.
  const struct {
    double top, floor, stepdown;
    std::vector<double> levels;
  } cases[] = {
      {30, 0, 10, {20, 10, 0}},
      {30, 0, 7, {24, 18, 12, 6, 0}},
      {5, 5, 2, {5}},
      {5, 6, 2, {6}},  // a floor above the top is the one level
      {0.05, 0, 0, {0.04, 0.03, 0.02, 0.01, 0}},
      {2, 0, 2, {0}},  // an exact multiple gives no extra level
      {2, 0, 1.5, {1, 0}},
  };
  for (const auto& c : cases) {
    const std::vector<double> got = cam::depthLevels(c.top, c.floor, c.stepdown);
    // The size is asserted first because the loop indexes c.levels by the length of got.
    ASSERT_EQ(got.size(), c.levels.size()) << c.top << " " << c.floor << " " << c.stepdown;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.levels[i], 1e-12);
  }
  // At the least step of 0.01 this depth would need 100 million levels, so the call must refuse it
  // instead of filling memory.
  EXPECT_THROW(cam::depthLevels(1e6, 0, 0), std::runtime_error);
}

TEST(CamToolpaths, FaceMillingRowsLengthsAndTime) {
  // With the default margin of 2 the stock spans X -2 to 52, Y -2 to 32 and reaches Z 22. The 2 mm
  // above the body at a stepdown of 1.5 become two levels of 1 mm.
  cam::Setup setup;
  Operation op = operation(Operation::FaceMill, 16);
  op.tool.stepover = 0.5;
  op.tool.stepdown = 1.5;
  op.tool.feed = 1000;
  op.tool.plunge = 250;
  const cam::Toolpath tp = cam::computeToolpaths(setup, op, box(0, 0, 0, 50, 30, 20));
  ASSERT_TRUE(tp.ok) << tp.error.toStdString();
  EXPECT_EQ(distinctFeedLevels(tp), (std::vector<double>{21, 20}));
  // Row positions are read from feed moves that end at either X limit. Both ends of a row share
  // one Y, so consecutive repeats are dropped. Rows start at -2 and step by 0.5 × 16 = 8; the step
  // after 30 would reach 38 and is cut back to the stock edge at 32.
  for (const double z : {21.0, 20.0}) {
    std::vector<double> rows;
    for (const Move& m : tp.moves)
      if (m.mode == Move::Feed && m.z == z && (m.x == -11 || m.x == 61) &&
          (rows.empty() || rows.back() != m.y))
        rows.push_back(m.y);
    EXPECT_EQ(rows, (std::vector<double>{-2, 6, 14, 22, 30, 32})) << z;
  }
  // Rapids are included here, so no move may leave the row ends: the stock edge plus the radius 8
  // plus 1 mm, which gives -2 - 9 = -11 and 52 + 9 = 61.
  double xlo = 1e300, xhi = -1e300;
  for (const Move& m : tp.moves) xlo = std::min(xlo, m.x), xhi = std::max(xhi, m.x);
  EXPECT_EQ(xlo, -11);
  EXPECT_EQ(xhi, 61);
  // Per level: plunge 1, six rows of 72, side steps 8 × 4 + 2; rapids 5 + 6 + 34 + 6 + 7.
  EXPECT_NEAR(tp.cutLength, 934, 1e-9);
  // The path starts at 27, 5 above the stock top, and drops to 22. It lifts from 21 to 27, crosses
  // 34 in Y back to the first row, drops to 21, and finally lifts from 20 to 27. Six rows, an even
  // number, end at the X they began at, so the crossing has no X part.
  EXPECT_NEAR(tp.rapidLength, 58, 1e-9);
  // Three rates apply: 2 mm of plunging at 250, the remaining 932 mm of cutting at 1000, and
  // rapids at 5000 mm/min.
  EXPECT_NEAR(tp.minutes, 2.0 / 250 + 932.0 / 1000 + 58.0 / 5000, 1e-12);
  EXPECT_NEAR(tp.minutes, 0.9516, 1e-9);
}

TEST(CamToolpaths, FaceMillingExampleMoves) {
  // Body X 2…38, Y 2…8, top 10, margin 2, d 10, stepover 0.4: rows at 0, 4, 8 and 10.
  Operation op = operation(Operation::FaceMill, 10);
  // Feed, plunge and stepdown stay at their defaults, so the 800, the 250 and the single level in
  // the expected moves depend on them.
  op.tool.stepover = 0.4;
  const cam::Toolpath tp = cam::computeToolpaths(cam::Setup(), op, box(2, 2, 0, 36, 6, 10));
  const std::vector<Move> expected = {{0, -6, 0, 17, 0},    {0, -6, 0, 11, 0},    {1, -6, 0, 10, 250},
                                      {1, -6, 0, 10, 800},  {1, 46, 0, 10, 800},  {1, 46, 4, 10, 800},
                                      {1, -6, 4, 10, 800},  {1, -6, 8, 10, 800},  {1, 46, 8, 10, 800},
                                      {1, 46, 10, 10, 800}, {1, -6, 10, 10, 800}, {0, -6, 10, 17, 0}};
  // The fourth move repeats the plunge point at cutting feed, a zero-length step that counts as a
  // move but adds no length or time. Code that walks the moves has to cope with such repeats.
  ASSERT_EQ(tp.moves.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Move& a = tp.moves[i];
    const Move& b = expected[i];
    EXPECT_TRUE(a.mode == b.mode && std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9 &&
                std::abs(a.z - b.z) < 1e-9 && a.feed == b.feed)
        << "move " << i << ": " << a.x << " " << a.y << " " << a.z;
  }
  // Four rows of 52 plus 10 of side steps make 218 of cutting. The rapids are 17 down to 11 and 10
  // up to 17, together 13.
  EXPECT_NEAR(tp.minutes, 1.0 / 250 + 218.0 / 800 + 13.0 / 5000, 1e-12);
}

TEST(CamToolpaths, DrillingOrderDepthsAndNotes) {
  // 120 × 80 × 15 plate: ⌀8 through holes at (20, 20), (100, 20), (60, 60),
  // ⌀8 blind holes 10 deep at (20, 60) and 14 deep at (100, 60).
  TopoDS_Shape plate = box(0, 0, 0, 120, 80, 15);
  // The rods start at -1 and end at 16, beyond both plate faces, so the cut does not have to deal
  // with coincident faces. The blind ones start at the hole's bottom instead.
  for (const auto& [x, y] : {std::pair{20.0, 20.0}, {100.0, 20.0}, {60.0, 60.0}})
    plate = cut(plate, rod(x, y, 8, -1, 16));
  plate = cut(plate, rod(20, 60, 8, 5, 16));
  plate = cut(plate, rod(100, 60, 8, 1, 16));
  Operation op = operation(Operation::Drill, 8, cylinders(plate));
  op.tool.type = 1;
  const cam::Toolpath tp = cam::computeToolpaths(cam::Setup(), op, plate);
  ASSERT_TRUE(tp.ok) << tp.error.toStdString();
  EXPECT_TRUE(tp.note.isEmpty()) << tp.note.toStdString();
  // A through hole is drilled past the underside at Z 0 by an amount that grows with the drill
  // radius: 4 / 1.664 is about 2.403, and 0.5 is added. Blind holes stop at their own bottom, 5
  // and 1.
  const double through = -(4 / 1.6642794823505174 + 0.5);
  const struct {
    double x, y, zEnd;
  } holes[] = {{20, 20, through}, {20, 60, 5}, {60, 60, through}, {100, 60, 1}, {100, 20, through}};
  // The expected order differs from the order the holes were made in: each next hole is the
  // nearest one left, 40 mm away every time.
  ASSERT_EQ(tp.holes.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(tp.holes[i].x, holes[i].x, 1e-6) << i;
    EXPECT_NEAR(tp.holes[i].y, holes[i].y, 1e-6) << i;
    EXPECT_NEAR(tp.holes[i].zEnd, holes[i].zEnd, 1e-5) << i;
    EXPECT_NEAR(tp.holes[i].zTop, 15, 1e-5) << i;
    EXPECT_NEAR(tp.holes[i].diameter, 8, 1e-9) << i;
  }
  EXPECT_NEAR(through, -2.903, 5e-4);
  // Every hole is entered 1 mm above the stock top (17), not the model top.
  for (std::size_t i = 1; i < tp.moves.size(); ++i) {
    // Without pecking each hole is one feed move, so the move before every feed must be the rapid
    // to the entry height, 17 + 1 = 18.
    if (tp.moves[i].mode == Move::Feed) {
      EXPECT_EQ(tp.moves[i - 1].z, 18) << i;
    }
  }

  // A drill that does not fit a hole is named; 0.04 mm off is a fit.
  const struct {
    double hole;
    const char* note;
  } fits[] = {{7.9, "Bohrerdurchmesser 8 passt nicht zu Bohrung ⌀7.9"}, {8.04, ""}};
  // A misfit only sets the note; ok stays true in both cases, so a caller that looks at ok alone
  // will not notice it.
  for (const auto& c : fits) {
    const TopoDS_Shape p = cut(box(0, 0, 0, 40, 40, 10), rod(20, 20, c.hole, -1, 11));
    const cam::Toolpath t =
        cam::computeToolpaths(cam::Setup(), operation(Operation::Drill, 8, cylinders(p)), p);
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.note, QString::fromUtf8(c.note));
  }

  // An inclined hole alone.
  const TopoDS_Shape tilted =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(20, 20, -5), gp_Dir(1, 0, 1)), 4, 30).Shape();
  // The tilted cylinder rises at 45 degrees from Z -5 to about 16, through both faces of the 10 mm
  // block, so the only cylinder wall left is an inclined one.
  const TopoDS_Shape slanted = cut(box(0, 0, 0, 40, 40, 10), tilted);
  const cam::Toolpath t =
      cam::computeToolpaths(cam::Setup(), operation(Operation::Drill, 8, cylinders(slanted)), slanted);
  // Skipping inclined holes is a note, but with nothing left to drill it is also an error. Both
  // are set, so the user learns the reason too.
  EXPECT_FALSE(t.ok);
  EXPECT_EQ(t.error, QStringLiteral("Keine senkrechten Bohrungen gefunden"));
  EXPECT_EQ(t.note, QStringLiteral("Schräge Bohrungen werden übersprungen (Werkzeugachse Z)"));
}

TEST(CamToolpaths, PeckDrillingAndMergedHalves) {
  // A blind hole with its bottom at 8 under a model top of 20, peck 5.
  const TopoDS_Shape p = cut(box(0, 0, 0, 40, 40, 20), rod(20, 20, 6, 8, 21));
  Operation op = operation(Operation::Drill, 6, cylinders(p));
  // The hole is 12 deep, so pecks of 5 end at 15 and 10, and the last is shortened to stop at the
  // bottom, 8.
  op.peck = 5;
  const cam::Toolpath tp = cam::computeToolpaths(cam::Setup(), op, p);
  ASSERT_TRUE(tp.ok);
  // Entered above the stock top (22), every later peck from 1 mm above the model top.
  const std::vector<std::pair<int, double>> expected = {{0, 27}, {0, 23}, {1, 15}, {0, 21},
                                                        {1, 10}, {0, 21}, {1, 8},  {0, 27}};
  // Pairs hold the mode and Z. Between pecks the drill lifts to 21, clear of the hole, and feeds
  // down again from there; 27 is the travel height, 5 above the stock top.
  ASSERT_EQ(tp.moves.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(tp.moves[i].mode, expected[i].first) << i;
    EXPECT_NEAR(tp.moves[i].z, expected[i].second, 1e-6) << i;
  }

  // The two half-cylinder faces of one hole are one hole over both Z ranges.
  const TopoDS_Shape stepped =
      cut(cut(box(0, 0, 0, 40, 40, 20), rod(20, 20, 6, 10, 21)), rod(20, 20, 6, 4, 10.5));
  // The second rod overlaps the first between 10 and 10.5, so one bore runs from 4 to 20 with its
  // wall split into faces along Z. The merged hole must take its top from one face and its end
  // from another.
  const std::vector<TopoDS_Face> halves = cylinders(stepped);
  // With a single wall face the check below would pass without any merging.
  ASSERT_GE(halves.size(), 2u);
  const cam::Toolpath merged =
      cam::computeToolpaths(cam::Setup(), operation(Operation::Drill, 6, halves), stepped);
  ASSERT_EQ(merged.holes.size(), 1u);
  EXPECT_NEAR(merged.holes[0].zTop, 20, 1e-5);
  EXPECT_NEAR(merged.holes[0].zEnd, 4, 1e-5);
}

TEST(CamToolpaths, DrillingSaysWhenThePicksHoldFewerHoles) {
  // 160 × 100 × 12 with four ⌀9 holes; a stepped hole walled by two faces; a tilted hole.
  TopoDS_Shape plate = box(0, 0, 0, 160, 100, 12);
  for (const auto& [x, y] : {std::pair{12.0, 12.0}, {148.0, 12.0}, {12.0, 88.0}, {148.0, 88.0}})
    plate = cut(plate, rod(x, y, 9, -1, 13));
  const std::vector<TopoDS_Face> holes = cylinders(plate);
  // One wall face per hole is a precondition: the cases below count each of these faces as one
  // pick and one hole.
  ASSERT_EQ(holes.size(), 4u);
  const std::vector<TopoDS_Face> top = flatFacesAt(plate, 12);
  ASSERT_EQ(top.size(), 1u);
  const TopoDS_Shape stepped =
      cut(cut(box(0, 0, 0, 40, 40, 20), rod(20, 20, 6, 10, 21)), rod(20, 20, 6, 4, 10.5));
  const TopoDS_Shape slanted =
      cut(box(0, 0, 0, 40, 40, 10),
          BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(20, 20, -5), gp_Dir(1, 0, 1)), 4, 30).Shape());
  const QString rest = QStringLiteral(
      " gewählten Elementen – gebohrt werden nur senkrechte Zylinderflächen (Bohrungswände), keine Kanten "
      "oder anderen Flächen");
  // picked counts everything the user selected, including edges, while faces holds only the faces
  // among them. That is why five picks can come with four faces, and why the two numbers are
  // passed separately.
  const struct {
    const char* name;
    int picked;
    std::vector<TopoDS_Face> faces;
    QString said;
  } cases[] = {
      {"each pick a hole", 4, holes, {}},
      {"an edge among the picks", 5, holes, QStringLiteral("Bohren: 4 Bohrung(en) aus 5") + rest},
      {"only one face of four picks",
       4,
       {holes.front()},
       QStringLiteral("Bohren: 1 Bohrung(en) aus 4") + rest},
      {"a planar face",
       2,
       {holes.front(), top.front()},
       QStringLiteral("Bohren: 1 Bohrung(en) aus 2") + rest},
      {"two faces of one hole", 2, cylinders(stepped), QStringLiteral("Bohren: 1 Bohrung(en) aus 2") + rest},
      {"a tilted hole", 1, cylinders(slanted), QStringLiteral("Bohren: 0 Bohrung(en) aus 1") + rest},
  };
  // The text is empty when the holes found match the picks, and the default QString in the first
  // case compares equal to an empty one. Two faces of one hole still give a message, since they
  // are two picks but one hole.
  for (const auto& c : cases) EXPECT_EQ(cam::drillShortfall(c.picked, c.faces), c.said) << c.name;
}

TEST(CamToolpaths, ContourOutsideInsideAndFailures) {
  const TopoDS_Shape block = box(0, 0, 0, 60, 30, 12);
  const std::vector<TopoDS_Face> top = flatFacesAt(block, 12);
  ASSERT_EQ(top.size(), 1u);
  Operation op = operation(Operation::Contour, 10, top);
  op.allowance = 0.5;
  op.tool.stepdown = 3;
  const cam::Toolpath out = cam::computeToolpaths(cam::Setup(), op, block);
  ASSERT_TRUE(out.ok) << out.error.toStdString();
  const std::vector<Pass> outer = passes(out);
  ASSERT_EQ(outer.size(), 5u);
  // Levels start from the model top at 12, not the stock top, and end 0.5 below the underside:
  // 12.5 at a stepdown of 3 needs 5 steps of 2.5.
  const double levels[] = {9.5, 7, 4.5, 2, -0.5};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(outer[i].z, levels[i], 1e-6);
    // The first entry lies above the stock top (14), later ones above the level before.
    EXPECT_NEAR(outer[i].entry, i == 0 ? 15 : levels[i - 1] + 1, 1e-6);
    // The cutter centre runs 5 + 0.5 = 5.5 outside the outline, so the four straight sides total
    // 180 and the corners add one full circle of that radius. The tolerance is wide because the
    // arcs are followed in short straight moves.
    EXPECT_NEAR(outer[i].length(outer[i].cut.front()), 180 + 2 * M_PI * 5.5, 1e-3);
  }

  // The same operation is changed in place, so the depth check further down also runs on the
  // inside with no allowance.
  op.outside = false;
  op.allowance = 0;
  const cam::Toolpath in = cam::computeToolpaths(cam::Setup(), op, block);
  ASSERT_TRUE(in.ok) << in.error.toStdString();
  // Inside, the radius of 5 shortens each side by 10: 2 × (50 + 20) = 140. There are no arcs,
  // hence the tighter tolerance.
  for (const Pass& p : passes(in)) EXPECT_NEAR(p.length(p.cut.front()), 140, 1e-6);

  // A contour depth cuts to exactly that far below the model top.
  op.depth = 4;
  EXPECT_EQ(distinctFeedLevels(cam::computeToolpaths(cam::Setup(), op, block)).back(), 8);

  // A downward face is cut to 0.5 mm below itself.
  const TopoDS_Shape step = cut(box(0, 0, 0, 60, 30, 12), box(-1, -1, -1, 62, 10, 6));
  Operation down = operation(Operation::Contour, 6, flatFacesAt(step, 5));
  // The cut leaves an overhang whose underside is at Z 5 and 9 mm wide, so a 6 mm cutter fits
  // inside its outline.
  down.outside = false;
  ASSERT_EQ(down.faces.size(), 1u);
  const cam::Toolpath under = cam::computeToolpaths(cam::Setup(), down, step);
  ASSERT_TRUE(under.ok) << under.error.toStdString();
  EXPECT_NEAR(distinctFeedLevels(under).back(), 4.5, 1e-9);
}

TEST(CamToolpaths, PocketRingsLevelsAndOrder) {
  // Pocket 80 × 52, 12 deep, in a 100 × 72 × 20 block.
  const TopoDS_Shape block = cut(box(0, 0, 0, 100, 72, 20), box(10, 10, 8, 80, 52, 13));
  Operation op = operation(Operation::Pocket, 10, flatFacesAt(block, 8));
  // The side step is 0.4 × 10 = 4, so rings lie at 5, 9, 13, 17, 21 and 25 from the wall. The
  // next, 29, would pass the middle of the 52 mm side at 26.
  op.tool.stepover = 0.4;
  ASSERT_EQ(op.faces.size(), 1u);
  const cam::Toolpath tp = cam::computeToolpaths(cam::Setup(), op, block);
  ASSERT_TRUE(tp.ok) << tp.error.toStdString();
  const std::vector<Pass> all = passes(tp);
  ASSERT_EQ(all.size(), 36u);
  for (int level = 0; level < 6; ++level) {
    const double z = 20 - 2 * (level + 1);
    for (int ring = 0; ring < 6; ++ring) {
      // The index assumes that all six rings of a level are cut before the next level starts. Ring
      // 0 is 30 wide and ring 5 is 70 wide.
      const Pass& p = all[static_cast<std::size_t>(level * 6 + ring)];
      EXPECT_NEAR(p.z, z, 1e-9);
      // Innermost (offset 25) first, outermost (offset 5, the walls' finish) last.
      EXPECT_NEAR(p.width(), 80 - 2 * (25 - 4 * ring), 1e-6) << level << " " << ring;
      // Levels are 2 apart, so z + 3 is 1 mm above the level already cleared. On the first level
      // the entry is 1 mm above the stock top at 22.
      EXPECT_NEAR(p.entry, level == 0 ? 23 : z + 3, 1e-9);
    }
  }
}

TEST(CamToolpaths, PocketWideSideStepLeavesNoRib) {
  // 80 × 40 pocket, r 5, step 9: rings at 5 and 14 leave a strip 1 mm wide
  // along the centre, which the third ring at 18 takes.
  const TopoDS_Shape block = cut(box(0, 0, 0, 100, 60, 20), box(10, 10, 10, 80, 40, 11));
  Operation op = operation(Operation::Pocket, 10, flatFacesAt(block, 10));
  op.tool.stepover = 0.9;
  // One stepdown covers the whole 10 mm depth, so the number of passes equals the number of rings.
  op.tool.stepdown = 10;
  const cam::Toolpath tp = cam::computeToolpaths(cam::Setup(), op, block);
  ASSERT_TRUE(tp.ok) << tp.error.toStdString();
  EXPECT_EQ(passes(tp).size(), 3u);
  // Keeps only cutting moves with both ends on the floor at Z 10, which leaves out plunges. Z is
  // then flattened to 0 so distances to the sample points are plain XY distances.
  std::vector<std::pair<gp_Pnt, gp_Pnt>> segments;
  for (std::size_t i = 1; i < tp.moves.size(); ++i) {
    const Move& a = tp.moves[i - 1];
    const Move& b = tp.moves[i];
    if (b.mode == Move::Feed && std::abs(a.z - 10) < 1e-9 && std::abs(b.z - 10) < 1e-9)
      segments.push_back({gp_Pnt(a.x, a.y, 0), gp_Pnt(b.x, b.y, 0)});
  }
  // Distance from a point to a segment: the projection is clamped to the ends, and a segment of no
  // length is treated as a point to avoid dividing by zero.
  const auto distance = [](const gp_Pnt& p, const gp_Pnt& a, const gp_Pnt& b) {
    const gp_Vec ab(a, b), ap(a, p);
    const double len2 = ab.SquareMagnitude();
    const double t = len2 < 1e-18 ? 0 : std::clamp(ab.Dot(ap) / len2, 0.0, 1.0);
    return p.Distance(a.Translated(t * ab));
  };
  int missed = 0;
  for (double x = 10; x <= 90 + 1e-9; x += 0.5)
    for (double y = 10; y <= 50 + 1e-9; y += 0.5) {
      // A round cutter cannot reach into the square corners: only points
      // within r of the centre region count.
      const double dx = std::max({15 - x, x - 85, 0.0}), dy = std::max({15 - y, y - 45, 0.0});
      // The cutter centre can move within X 15 to 85 and Y 15 to 45. The corner (10, 10) is 7.07
      // from that region and is skipped, while (12, 12) is 4.24 away and must be cut.
      if (std::hypot(dx, dy) > 5 + 1e-9) continue;
      const gp_Pnt p(x, y, 0);
      double best = 1e300;
      for (const auto& [a, b] : segments) best = std::min(best, distance(p, a, b));
      // A sample is cut when some segment passes within the radius of 5; the small slack keeps
      // points exactly on the wall from counting as missed.
      if (best > 5 + 1e-6) ++missed;
    }
  EXPECT_EQ(missed, 0);
}

TEST(CamToolpaths, FailuresKeepEarlierPasses) {
  const TopoDS_Shape block = box(0, 0, 0, 60, 30, 12);
  const TopoDS_Face top = flatFacesAt(block, 12).front();
  const TopoDS_Face bottom = flatFacesAt(block, 0).front();
  const TopoDS_Shape drum = BRepPrimAPI_MakeCylinder(10, 10).Shape();
  // Inside a 30 mm wide outline the centre would have to stay 16 from both long sides, so no path
  // is left.
  Operation tooBig = operation(Operation::Contour, 32, {top});
  tooBig.outside = false;
  Operation nan = operation(Operation::FaceMill, 6);
  nan.tool.stepdown = std::numeric_limits<double>::quiet_NaN();
  // A depth of 1e5 in steps of 0.01 asks for about 10 million levels, far over the limit named in
  // the message.
  Operation fine = operation(Operation::FaceMill, 6);
  fine.depth = 1e5;
  fine.tool.stepdown = 0.01;
  // The 2 mm of stock above the body at 0.2 gives ten levels, well within the level limit, so here
  // it is the number of rows that exceeds the move limit.
  Operation wide = operation(Operation::FaceMill, 1);
  wide.tool.stepover = 0;
  wide.tool.stepdown = 0.2;
  // Some faces here do not belong to the body they are paired with; the sloped face and the drum's
  // wall are refused for their own shape.
  const struct {
    Operation op;
    TopoDS_Shape body;
    const char* error;
  } cases[] = {
      {operation(Operation::Drill, 6), block, "Bohrungen (Zylinderflächen) wählen"},
      {operation(Operation::Drill, 6, {top}), block, "Keine senkrechten Bohrungen gefunden"},
      {operation(Operation::Contour, 6), block, "Ebene Fläche wählen, deren Umriss abgefahren wird"},
      {operation(Operation::Contour, 6, {slopedFace()}), block, "Kontur: nur waagerechte ebene Flächen"},
      {tooBig, block, "Kontur: Werkzeug zu groß für den Umriss"},
      {operation(Operation::Pocket, 6), block, "Boden der Tasche wählen (ebene Fläche, Normale nach oben)"},
      {operation(Operation::Pocket, 6, {bottom}), block,
       "Tasche: Bodenfläche muss waagerecht nach oben zeigen"},
      {operation(
           Operation::Pocket, 6,
           faces(drum,
                 [](const TopoDS_Face& f) { return BRepAdaptor_Surface(f).GetType() == GeomAbs_Cylinder; })),
       block, "Tasche: Bodenfläche muss waagerecht nach oben zeigen"},
      {operation(Operation::Pocket, 70, {top}), block, "Tasche: Werkzeug zu groß für die Tasche"},
      {operation(7, 6), block, "Keine Bahnen erzeugt"},
      {operation(-1, 6), block, "Keine Bahnen erzeugt"},
      {nan, block, "Ungültiger Zahlenwert in Werkzeug oder Operation"},
      {operation(Operation::FaceMill, 0), block, "Werkzeugdurchmesser muss größer als 0 sein"},
      {fine, block, "Zu viele Zustellungen (mehr als 100000) – Zustellung vergrößern"},
      // A 1 mm cutter at the least side step over a 10 m square.
      {wide, box(0, 0, 0, 10000, 10000, 1),
       "Werkzeugbahn zu lang (mehr als 2000000 Bewegungen) – Zustellung oder Seitenzustellung vergrößern"},
  };
  for (const auto& c : cases) {
    // Every failure has to come back as ok and error. depthLevels on its own throws for too many
    // levels, but no exception may escape from this call.
    const cam::Toolpath tp = cam::computeToolpaths(cam::Setup(), c.op, c.body);
    EXPECT_FALSE(tp.ok) << c.error;
    EXPECT_EQ(tp.error, QString::fromUtf8(c.error));
  }

  // A sloped face after a good one: the good face's passes stay.
  Operation two = operation(Operation::Contour, 6, {top, slopedFace()});
  // Faces are worked in the order given, so the sloped one fails after the first is finished. A
  // path with moves in it can therefore still be a failed one, and callers must test ok.
  const cam::Toolpath kept = cam::computeToolpaths(cam::Setup(), two, block);
  EXPECT_FALSE(kept.ok);
  EXPECT_EQ(kept.error, QStringLiteral("Kontur: nur waagerechte ebene Flächen"));
  EXPECT_FALSE(passes(kept).empty());
  EXPECT_GT(kept.cutLength, 0);

  // A kernel failure while flattening the second face.
  int calls = 0;
  // The hook runs as a face is flattened, so the same face passed twice lets the first succeed and
  // the second throw. It stands in for a geometry error that is hard to provoke with real shapes.
  cam::setFlattenFaceHook([&calls] {
    if (++calls == 2) throw Standard_Failure("Fläche nicht verschiebbar");
  });
  const cam::Toolpath failed =
      cam::computeToolpaths(cam::Setup(), operation(Operation::Contour, 6, {top, top}), block);
  // The hook is global and holds a reference to the local calls, so it must be cleared before this
  // test returns, or a later contour would call it with a dangling reference.
  cam::setFlattenFaceHook({});
  EXPECT_FALSE(failed.ok);
  // The kernel's exception is caught and its message kept behind a fixed prefix, while the passes
  // of the first face survive just as with the sloped face.
  EXPECT_EQ(failed.error, QStringLiteral("Geometriefehler: Fläche nicht verschiebbar"));
  EXPECT_FALSE(passes(failed).empty());
}
