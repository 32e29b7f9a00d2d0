// The feature timeline: chip and bar geometry, grabbing and dropping the
// rollback bar, the signals of clicks and menus, what each chip paints and
// the tooltips.
#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "app/tree/Timeline.h"
#include "tests/app/DoubleClick.h"
#include "tests/support/HangGuard.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::DocumentController;
using app::Theme;
using app::Timeline;

// A chip 30 pixels tall inside the strip of 46 covers rows 16 to 29 wherever it sits, so row 20
// hits it.
constexpr int kChipY = 20;

// A real controller with a timeline of fixed size on its document. The tests change the document
// directly, act on the timeline with the mouse and read its geometry, its signals or its picture;
// the pixel positions in them rest on the size of 700 by 46.
class TimelineTest : public ::testing::Test {
 protected:
  TimelineTest() {
    timeline.resize(700, 46);
    timeline.show();
  }

  model::Document& document() { return controller.document(); }
  model::Feature* add(const QString& type = QStringLiteral("box")) {
    return document().addFeature(type, {}, -1);
  }
  void addFeatures(int count) {
    for (int i = 0; i < count; ++i) add();
  }
  // The signals name a feature by its id, not by its place in the list, so expected values go
  // through here.
  int id(int index) { return document().features[std::size_t(index)]->id; }

  void press(int x, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(&timeline, button, {}, QPoint(x, kChipY));
  }
  void release(int x, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseRelease(&timeline, button, {}, QPoint(x, kChipY));
  }
  void move(int x) { QTest::mouseMove(&timeline, QPoint(x, kChipY)); }
  // Grabs the bar where it stands, drags it to x and drops it there.
  void dragBar(int x) {
    const int barX = timeline.barX(timeline.barPosition());
    press(barX);
    move(x);
    release(x);
  }

  QImage render() {
    QImage image(timeline.size(), QImage::Format_ARGB32_Premultiplied);
    // Gives pixels the timeline leaves unpainted a defined colour.
    image.fill(Qt::black);
    timeline.render(&image);
    return image;
  }

  // Declared before the timeline, which is built on it; members are destroyed in reverse order, so
  // the controller also outlives the timeline.
  DocumentController controller;
  Timeline timeline{app::DocumentSource::of(&controller)};
};

std::vector<int> chipLefts(const Timeline& timeline, int count) {
  std::vector<int> lefts;
  for (int i = 0; i < count; ++i) lefts.push_back(timeline.chipRect(i).left());
  return lefts;
}

TEST_F(TimelineTest, ChipsAndBarFollowTheRollbackPosition) {
  struct Case {
    int features;
    int rollback;
    std::vector<int> chips;
    int bar;
  };
  // Chips are 30 wide and 34 apart from 96 on, and the bar stands 7 behind the end of the last
  // active one: 198 + 30 + 7 = 235. Chips behind the bar move on by 14, so with rollback 2 the
  // third goes from 164 to 178. With no active feature the bar stands at 90. A rollback of -1, or
  // one at or past the count, means all are active.
  const Case cases[] = {
      {4, -1, {96, 130, 164, 198}, 235}, {4, 2, {96, 130, 178, 212}, 167},
      {3, -1, {96, 130, 164}, 201},      {3, 1, {96, 144, 178}, 133},
      {3, 0, {110, 144, 178}, 90},       {4, 4, {96, 130, 164, 198}, 235},  // at the end: all active
      {4, 9, {96, 130, 164, 198}, 235},  {0, -1, {}, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.features << " features, rollback " << c.rollback);
    document().features.clear();
    addFeatures(c.features);
    // Set straight in the document without telling the timeline; the geometry calls below have to
    // read it anew.
    document().rollback = c.rollback;
    EXPECT_EQ(chipLefts(timeline, c.features), c.chips);
    EXPECT_EQ(timeline.barX(timeline.barPosition()), c.bar);
    for (int i = 0; i < c.features; ++i) EXPECT_EQ(timeline.chipRect(i).size(), QSize(30, 30));
  }
  EXPECT_EQ(timeline.sizeHint(), QSize(400, 46));
  EXPECT_EQ(timeline.minimumHeight(), 46);
  EXPECT_EQ(timeline.maximumHeight(), 46);
  EXPECT_EQ(timeline.objectName(), QStringLiteral("Timeline"));
}

TEST_F(TimelineTest, HitAreasReachTwoPixelsLeftAndSkipTheGapAtTheBar) {
  addFeatures(4);
  document().rollback = 2;
  // The chips stand at 96, 130, 178 and 212. An area starts two pixels before its chip and is 34
  // wide, so 94 to 127 belongs to the first and 128 begins the next without a hole. The 14 pixels
  // from 162 to 175 around the bar belong to none.
  const std::pair<int, int> hits[] = {{93, -1},  {94, 0},   {127, 0}, {128, 1}, {161, 1},
                                      {162, -1}, {175, -1}, {176, 2}, {243, 3}, {244, -1}};
  for (const auto& [x, chip] : hits) {
    EXPECT_EQ(timeline.chipAt(QPoint(x, 20)), chip) << "x " << x;
    // The same answers at the top edge: the height does not matter, only x does.
    EXPECT_EQ(timeline.chipAt(QPoint(x, 0)), chip) << "x " << x << " above the chips";
  }
}

TEST_F(TimelineTest, ThePressGrabsTheBarWithinSevenPixels) {
  addFeatures(4);
  QSignalSpy rollback(&timeline, &Timeline::rollbackRequested);
  QSignalSpy selected(&timeline, &Timeline::selected);
  // The bar stands at 235; 228 also lies on the last chip, yet the bar wins.
  for (int x : {242, 228}) {
    press(x, Qt::RightButton);
    release(x, Qt::RightButton);
  }
  ASSERT_EQ(rollback.count(), 2);
  EXPECT_EQ(rollback.at(0).at(0).toInt(), -1);
  EXPECT_EQ(selected.count(), 0);
  // One pixel further out the bar is left alone: 243 lies behind the last chip and selects
  // nothing.
  for (int x : {243, 227}) {
    press(x);
    release(x);
  }
  EXPECT_EQ(rollback.count(), 2);
  // 227 is still the last chip.
  ASSERT_EQ(selected.count(), 1);
  EXPECT_EQ(selected.at(0).at(0).toInt(), id(3));
}

TEST_F(TimelineTest, DroppingTheBarRequestsTheNearestPosition) {
  struct Case {
    int rollback;
    int dropX;
    int expected;
  };
  // Without rollback the positions stand at 90, 133, 167, 201 and 235; with
  // two active features those behind the bar move on by 14.
  const Case cases[] = {
      {-1, 184, 2},   // exactly between 167 and 201: the lower
      {-1, 185, 3},   // nearer to 201
      {-1, 300, -1},  // behind the last feature: all active
      {-1, 20, 0},    // before the first
      {-1, 111, 0},   // between 90 and 133, nearer to 90
      {2, 191, 2},    // between 167 and 215: the lower
      {2, 192, 3},   {2, 249, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rollback " << c.rollback << ", drop at " << c.dropX);
    // The features of the case before would otherwise stay and shift the positions; the new spy
    // below starts counting at zero for the same reason.
    document().features.clear();
    addFeatures(4);
    // With rollback 2 the last two positions are 201 + 14 = 215 and 235 + 14 = 249. The middle
    // between 167 and 215 is 191, so 191 still goes to 2 and 192 to 3.
    document().rollback = c.rollback;
    QSignalSpy rollback(&timeline, &Timeline::rollbackRequested);
    dragBar(c.dropX);
    ASSERT_EQ(rollback.count(), 1);
    // The position behind the last feature is reported as -1 and not as the count 4.
    EXPECT_EQ(rollback.at(0).at(0).toInt(), c.expected);
  }
}

TEST_F(TimelineTest, ChipsChangeSidesWhileTheBarIsDraggedAndTheDocumentStaysAsItWas) {
  addFeatures(4);
  press(235);
  // While the bar is held, barPosition gives the place it would drop to, and the chips are laid
  // out for that place although the document still says -1.
  move(167);
  EXPECT_EQ(timeline.barPosition(), 2);
  EXPECT_EQ(chipLefts(timeline, 4), (std::vector<int>{96, 130, 178, 212}));
  EXPECT_EQ(timeline.barX(2), 167);
  EXPECT_EQ(document().rollback, -1);
  release(167);
  // The release merely sends a request. Nothing in this test carries it out, so the timeline falls
  // back to what the document says, all four active.
  EXPECT_EQ(timeline.barPosition(), 4);
}

TEST_F(TimelineTest, ADragInAnEmptyDocumentEndsWithAllActive) {
  QSignalSpy rollback(&timeline, &Timeline::rollbackRequested);
  // Without features 90 is the one place there is. It is both the front and the end, and the
  // request names it as the end: -1, not 0.
  dragBar(30);
  ASSERT_EQ(rollback.count(), 1);
  EXPECT_EQ(rollback.at(0).at(0).toInt(), -1);
}

TEST_F(TimelineTest, ClicksMenusAndDoubleClicksNameTheirFeature) {
  addFeatures(3);
  QSignalSpy selected(&timeline, &Timeline::selected);
  QSignalSpy edit(&timeline, &Timeline::editRequested);
  QSignalSpy context(&timeline, &Timeline::contextRequested);

  // 140 lies on the second chip, whose area runs from 128 to 161, and far from the bar at 201, so
  // the button alone keeps these presses from selecting.
  for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    press(140, button);
    release(140, button);
  }
  EXPECT_EQ(selected.count(), 0);
  EXPECT_EQ(timeline.activeFeatureId, 0);

  press(140);
  release(140);
  ASSERT_EQ(selected.count(), 1);
  EXPECT_EQ(selected.at(0).at(0).toInt(), id(1));
  // The timeline notes the selected id itself as it sends the signal; 0 stands for none, as the
  // check above shows.
  EXPECT_EQ(timeline.activeFeatureId, id(1));
  press(60);  // empty space keeps the selection
  release(60);
  EXPECT_EQ(timeline.activeFeatureId, id(1));

  // The third chip's area begins at 162 and the bar's reach at 194, so 170 is clear of the bar.
  doubleClick(&timeline, QPoint(170, kChipY));
  ASSERT_EQ(edit.count(), 1);
  EXPECT_EQ(edit.at(0).at(0).toInt(), id(2));

  // Deliberately unrelated to the position in the widget: the signal matches only if it passes on
  // the event's own global point.
  const QPoint global(1234, 567);
  QContextMenuEvent onChip(QContextMenuEvent::Mouse, QPoint(100, kChipY), global);
  QApplication::sendEvent(&timeline, &onChip);
  // 400 lies behind the last chip, and a menu request there must stay silent: the count below is
  // still one.
  QContextMenuEvent onEmpty(QContextMenuEvent::Mouse, QPoint(400, kChipY), global);
  QApplication::sendEvent(&timeline, &onEmpty);
  ASSERT_EQ(context.count(), 1);
  EXPECT_EQ(context.at(0).at(0).toInt(), id(0));
  EXPECT_EQ(context.at(0).at(1).toPoint(), global);
}

TEST_F(TimelineTest, HoverFollowsThePointerAndTheCursorShowsTheBar) {
  addFeatures(2);
  move(135);
  EXPECT_EQ(timeline.chipLook(1).fill, Theme::instance().bg3);
  EXPECT_EQ(timeline.chipLook(0).fill, Theme::instance().bg2);
  EXPECT_EQ(timeline.cursor().shape(), Qt::ArrowCursor);
  // 174 is past the second chip's area, which ends at 161, so the hover colour goes while the
  // cursor changes. The cursor's reach of 7 pixels is the same as that of the press.
  move(167 + 7);  // the bar at 167
  EXPECT_EQ(timeline.chipLook(1).fill, Theme::instance().bg2);
  EXPECT_EQ(timeline.cursor().shape(), Qt::SizeHorCursor);
  move(167 + 8);
  EXPECT_EQ(timeline.cursor().shape(), Qt::ArrowCursor);
}

// True when the colours differ by at most tolerance in every channel.
bool closeTo(QRgb a, QRgb b, int tolerance = 2) {
  // Alpha is left out of the comparison.
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// How many pixels of the 18-pixel icon square at (x, y) differ from the named
// icon in that colour drawn on the fill, ignoring those near the suppressed
// stroke when asked.
int iconMismatches(const QImage& image, int x, int y, const QString& icon, const QColor& color,
                   const QColor& fill, bool skipStroke) {
  // The reference comes from the same iconPixmap call on the same fill, so its soft edges match
  // and the remaining differences mean a wrong icon, colour or place.
  QImage expected(18, 18, QImage::Format_ARGB32_Premultiplied);
  expected.fill(fill);
  QPainter painter(&expected);
  painter.drawPixmap(0, 0, Theme::instance().iconPixmap(icon, 18, color));
  painter.end();
  int mismatches = 0;
  for (int v = 0; v < 18; ++v)
    for (int u = 0; u < 18; ++u) {
      // The stroke runs from one pixel left of the icon's corner to its opposite corner.
      if (skipStroke && std::abs((u + 1) - v) <= 2) continue;
      if (!closeTo(image.pixel(x + u, y + v), expected.pixel(u, v))) ++mismatches;
    }
  return mismatches;
}

TEST_F(TimelineTest, ChipsPaintStateInBorderFillAndIcon) {
  const Theme& theme = Theme::instance();
  const QColor activeFill = Theme::mix(theme.bg2, theme.accent, 0.25);
  struct Case {
    const char* what;
    const char* type;
    bool error;
    bool warning;
    bool active;
    bool suppressed;
    bool rolledBack;
    QColor border;
    double width;
    QColor fill;
    const char* icon;
    QColor iconColor;
  };
  // In the border an error wins over a warning, and a warning over the plain line; the accent
  // border needs an active chip without an error. Being active still widens the border and changes
  // the fill of a failed chip. Suppressed and rolled back chips get the darker fill and a muted
  // icon, even with an error.
  const Case cases[] = {
      {"plain", "box", false, false, false, false, false, theme.lineBright, 1.0, theme.bg2, "box",
       theme.text},
      {"error and warning", "box", true, true, false, false, false, theme.danger, 1.0, theme.bg2, "box",
       theme.danger},
      {"warning", "box", false, true, false, false, false, theme.warning, 1.0, theme.bg2, "box", theme.text},
      {"active", "box", false, false, true, false, false, theme.accent, 1.6, activeFill, "box", theme.accent},
      {"failed and active", "box", true, false, true, false, false, theme.danger, 1.6, activeFill, "box",
       theme.danger},
      {"suppressed", "box", false, true, false, true, false, theme.warning, 1.0, theme.bg1, "box",
       theme.textMute},
      {"unregistered", "unbekannt", false, false, false, false, false, theme.lineBright, 1.0, theme.bg2,
       "info", theme.text},
      {"rolled back", "cylinder", false, false, false, false, true, theme.lineBright, 1.0, theme.bg1,
       "cylinder", theme.textMute},
      {"rolled back, failed", "box", true, false, false, false, true, theme.danger, 1.0, theme.bg1, "box",
       theme.textMute},
  };
  for (const Case& c : cases) {
    model::Feature* feature = add(QString::fromLatin1(c.type));
    if (c.error) feature->error = QStringLiteral("x");
    if (c.warning) feature->warning = QStringLiteral("w");
    feature->suppressed = c.suppressed;
  }
  // Puts the bar before the last two cases, so the rolled back ones have to stay at the end of the
  // table. The assertion in the loop stops the test when the order and the flags disagree.
  document().rollback = 7;
  for (int i = 0; i < int(std::size(cases)); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    ASSERT_EQ(i >= timeline.barPosition(), c.rolledBack);
    // One chip at most is active at a time; 0 clears the mark left by the case before.
    timeline.activeFeatureId = c.active ? id(i) : 0;
    const Timeline::ChipLook look = timeline.chipLook(i);
    EXPECT_EQ(look.border, c.border);
    EXPECT_EQ(look.borderWidth, c.width);
    EXPECT_EQ(look.fill, c.fill);
    EXPECT_EQ(look.icon, QString::fromLatin1(c.icon));
    EXPECT_EQ(look.iconColor, c.iconColor);
    EXPECT_EQ(look.struck, c.suppressed);

    const QImage image = render();
    const QRect chip = timeline.chipRect(i);
    EXPECT_TRUE(closeTo(image.pixel(chip.left(), kChipY), c.border.rgb()));
    // Three columns in, the probe is past either border width and still short of the icon, which
    // starts at column 6.
    EXPECT_TRUE(closeTo(image.pixel(chip.left() + 3, kChipY), c.fill.rgb()));
    // The wider border of the active chip reaches into its second column.
    EXPECT_EQ(closeTo(image.pixel(chip.left() + 1, kChipY), c.fill.rgb()), c.width == 1.0);
    // An icon of 18 in a chip of 30 leaves 6 on both sides, hence the offset.
    EXPECT_EQ(iconMismatches(image, chip.left() + 6, 13, QString::fromLatin1(c.icon), c.iconColor, c.fill,
                             c.suppressed),
              0);
    // The middle of the diagonal stroke; without it the icon comparison above
    // has covered its pixels.
    if (c.suppressed) {
      // The point is (8, 9) within the icon square, right on the line v = u + 1. The wider
      // tolerance allows for the soft edge of a slanted stroke.
      EXPECT_TRUE(closeTo(image.pixel(chip.left() + 14, 22), theme.textMute.rgb(), 12));
    }
  }
}

TEST_F(TimelineTest, PaintsHeaderTrackBarAndFooter) {
  const Theme& theme = Theme::instance();
  addFeatures(3);
  document().rollback = 1;
  QImage image = render();
  // Holds the image by reference, so after the second render the same lambda searches the new
  // picture. One matching pixel is enough, which suits text whose exact glyph pixels depend on the
  // font rendering.
  const auto anyNear = [&](const QRect& area, const QColor& color, int tolerance) {
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (closeTo(image.pixel(x, y), color.rgb(), tolerance)) return true;
    return false;
  };
  EXPECT_TRUE(anyNear(QRect(12, 16, 79, 14), theme.textMute, 40)) << "header";
  // The bar at 133 with its head; the track between the first chip and the gap.
  EXPECT_TRUE(closeTo(image.pixel(133, 25), theme.accent3.rgb()));
  EXPECT_TRUE(closeTo(image.pixel(133, 6), theme.accent3.rgb()));
  EXPECT_FALSE(closeTo(image.pixel(133, 44), theme.accent3.rgb()));
  // The first chip ends at 125 and the bar is at 133, so the track shows between them at 128.
  EXPECT_TRUE(closeTo(image.pixel(128, 23), theme.line.rgb()));
  EXPECT_TRUE(anyNear(QRect(560, 16, 126, 14), theme.textMute, 40)) << "footer";

  // An empty document: the bar at 90, no track, still a footer.
  document().features.clear();
  // The rollback is still 1 although no feature is left; the bar at 90 shows that the position is
  // held to the number of features.
  image = render();
  EXPECT_TRUE(closeTo(image.pixel(90, 25), theme.accent3.rgb()));
  EXPECT_FALSE(anyNear(QRect(96, 22, 100, 2), theme.line, 2));
  EXPECT_TRUE(anyNear(QRect(560, 16, 126, 14), theme.textMute, 40)) << "footer";
}

TEST(TimelineFooter, CountsFeaturesAndRoundsTheRecomputeTime) {
  // Times go to the nearest whole millisecond: 12.4 gives 12, 0.2 gives 0 and 1234.6 gives 1235.
  // Large numbers get no thousands separator.
  EXPECT_EQ(Timeline::footerText(3, 12.4), QStringLiteral("3 Features · 12 ms"));
  EXPECT_EQ(Timeline::footerText(0, 0.2), QStringLiteral("0 Features · 0 ms"));
  EXPECT_EQ(Timeline::footerText(2000, 1234.6), QStringLiteral("2000 Features · 1235 ms"));
}

TEST_F(TimelineTest, TooltipsEscapeTheNameAndShowTheErrorBeforeTheWarning) {
  model::Feature* strange = add();
  strange->name = QStringLiteral("a<b&c");
  strange->suppressed = true;
  strange->error = QStringLiteral("x");
  strange->warning = QStringLiteral("w");
  model::Feature* warned = add();
  warned->name = QStringLiteral("Quader2");
  warned->warning = QStringLiteral("zu <dünn>");
  add()->name = QStringLiteral("Quader3");

  const QString hint = QStringLiteral("<br><span style='color:#5E7092'>Doppelklick: bearbeiten</span>");
  // The first feature has both an error and a warning, and its text shows the error alone, after
  // the note that it is suppressed. The second shows that messages are escaped as names are.
  const QString expected[] = {
      QStringLiteral("<b>a&lt;b&amp;c</b><br>unterdrückt<br><span style='color:#FF4D6D'>x</span>") + hint,
      QStringLiteral("<b>Quader2</b><br><span style='color:#FFC24D'>zu &lt;dünn&gt;</span>") + hint,
      QStringLiteral("<b>Quader3</b>") + hint,
  };
  for (int i = 0; i < 3; ++i) {
    QHelpEvent help(QEvent::ToolTip, QPoint(timeline.chipRect(i).left() + 10, kChipY), QPoint(300, 300));
    // Sent directly, so the tooltip is there on return, without waiting for a pointer to rest on
    // the chip.
    EXPECT_TRUE(QApplication::sendEvent(&timeline, &help));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), expected[i]);
  }
  QHelpEvent empty(QEvent::ToolTip, QPoint(500, kChipY), QPoint(300, 300));
  EXPECT_TRUE(QApplication::sendEvent(&timeline, &empty));
  // Qt takes a tooltip down after a short delay, so the test waits for it to go instead of
  // checking at once.
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, tvk::test::kHangGuardMs));
}

}  // namespace
}  // namespace tvk::test
