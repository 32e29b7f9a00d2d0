// Where the main window appears at start-up, as a table of sizes, screens and
// stored positions.
#include "app/startup/WindowPlacement.h"

#include <gtest/gtest.h>

namespace tvk::app {
namespace {

struct PlacementCase {
  const char* label;
  PlacementInput input;
  Placement::Kind kind;
  QPoint position;
  QSize fitted;  // for Maximize: the size it is shrunk to first
};

class WindowPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(WindowPlacement, ShowsMaximisesOrMoves) {
  const PlacementCase& c = GetParam();
  const Placement placement = placeWindow(c.input);
  EXPECT_EQ(placement.kind, c.kind);
  if (c.kind == Placement::Move) {
    EXPECT_EQ(placement.position, c.position);
  }
  if (c.kind == Placement::Maximize) {
    // Un-maximised, or where nothing maximises it, the window stays on the
    // available area with its frame.
    EXPECT_EQ(placement.position, c.input.available->topLeft());
    EXPECT_EQ(placement.size, c.fitted);
    EXPECT_TRUE(c.input.available->contains(QRect(placement.position, placement.size + QSize(16, 40))));
  }
}

const QRect kFullHd(0, 0, 1920, 1040);

PlacementInput input(QSize size, std::optional<QRect> available, std::optional<QPoint> restored = {}) {
  PlacementInput in;
  in.size = size;
  in.available = available;
  in.restoredPosition = restored;
  return in;
}

PlacementInput with(PlacementInput in, void (*change)(PlacementInput&)) {
  change(in);
  return in;
}

INSTANTIATE_TEST_SUITE_P(
    Start, WindowPlacement,
    ::testing::Values(
        // 1500 + 16 does not fit 1500 pixels of width.
        PlacementCase{"TooWideIsMaximised",
                      input({1500, 920}, QRect(0, 0, 1500, 1000)),
                      Placement::Maximize,
                      {},
                      {1484, 920}},
        PlacementCase{"TooHighIsMaximised",
                      input({1200, 961}, QRect(0, 0, 1500, 1000)),
                      Placement::Maximize,
                      {},
                      {1200, 960}},
        // Stored on a 1600 × 1000 screen, started on 1280 × 720 with a panel
        // at the top.
        PlacementCase{"LargerScreensSizeIsShrunk",
                      input({1500, 920}, QRect(0, 28, 1280, 692), QPoint(40, 30)),
                      Placement::Maximize,
                      {},
                      {1264, 652}},
        PlacementCase{"JustFits", input({1484, 960}, QRect(0, 0, 1500, 1000)), Placement::Move, {0, 0}},
        PlacementCase{"CentredWithoutGeometry", input({1200, 800}, kFullHd), Placement::Move, {351, 99}},
        PlacementCase{"CentredOnASecondScreen",
                      input({1200, 800}, QRect(1920, 40, 1920, 1040)),
                      Placement::Move,
                      {2271, 139}},
        PlacementCase{"RestoredPositionClamped",
                      input({1200, 800}, kFullHd, QPoint(-500, 3000)),
                      Placement::Move,
                      {0, 200}},
        PlacementCase{
            "RestoredPositionKept", input({1200, 800}, kFullHd, QPoint(100, 50)), Placement::Move, {100, 50}},
        PlacementCase{"RestoredBeyondTheRight",
                      input({1200, 800}, kFullHd, QPoint(5000, -10)),
                      Placement::Move,
                      {704, 0}},
        // The minimum size hint counts where the window is smaller.
        PlacementCase{"MinimumSizeHintCounts",
                      with(input({400, 300}, QRect(0, 0, 1000, 800)),
                           [](PlacementInput& in) { in.minimumSizeHint = QSize(990, 300); }),
                      Placement::Maximize,
                      {},
                      {400, 300}},
        PlacementCase{"ScreenshotIsShownUnplaced",
                      with(input({1600, 980}, QRect(0, 0, 1024, 768)),
                           [](PlacementInput& in) { in.screenshot = true; }),
                      Placement::ShowAsIs,
                      {}},
        PlacementCase{"RestoredMaximisedIsShown",
                      with(input({1200, 800}, kFullHd, QPoint(-500, 3000)),
                           [](PlacementInput& in) { in.maximized = true; }),
                      Placement::ShowAsIs,
                      {}},
        PlacementCase{"NoScreenIsShown", input({1200, 800}, std::nullopt), Placement::ShowAsIs, {}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tvk::app
