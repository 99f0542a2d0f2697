/*
 * Checks the placement rules in two layers. The pure functions run over tables of rectangles with
 * precomputed results, so a failing case reports its own name and needs no window. The fixture
 * tests then drive place_bottom_right against a fake host whose monitors, primary index and next
 * failure are scripted before the call, and read back the window's position, the host's call log
 * or the error. Both layers use a 430 x 204 window, so their expected numbers can be compared.
 */
#include "src/app_windows/placement.h"

#include <gtest/gtest.h>

#include "src/shell/testing/fake_app.h"

namespace zembo::app_windows {
namespace {

using shell::Monitor;
using shell::PhysicalPosition;
using shell::PhysicalRect;
using shell::PhysicalSize;

TEST(BottomRightPosition, KeepsItsMarginsAndNeverLeavesTheArea) {
  struct Case {
    const char* name;
    PhysicalRect area;
    PhysicalSize size;
    PhysicalPosition expected;
  };
  // Expected x is left + width - 430 - 16 and y is top + height - 204 - 80, each raised to origin
  // + 16 when smaller. The first case gives 1920 - 446 = 1474 and 1040 - 284 = 756; a width of 440
  // gives -6, so x becomes 16. In the last case the right edge is 2'147'483'600, just under the
  // signed 32-bit limit.
  const Case cases[] = {
      {"full hd work area", {0, 0, 1920, 1040}, {430, 204}, {1474, 756}},
      {"narrower than window + 32", {0, 0, 440, 1040}, {430, 204}, {16, 756}},
      {"shorter than window + 96", {0, 0, 1920, 250}, {430, 204}, {1474, 16}},
      {"monitor left of the origin", {-1920, 0, 1920, 1080}, {430, 204}, {-446, 796}},
      {"monitor above the origin", {0, -1080, 1920, 1080}, {430, 204}, {1474, -284}},
      {"tiny and negative", {-100, -100, 50, 50}, {430, 204}, {-84, -84}},
      {"far-off origin does not wrap", {2'147'483'000, 0, 600, 400}, {430, 204}, {2'147'483'154, 116}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bottom_right_position(c.area, c.size), c.expected) << c.name;
  }
}

TEST(PrimaryMonitorIndex, TheMonitorUnderTheCursorLeftAndTopEdgesIncluded) {
  const std::vector<Monitor> two = {
      {"left", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0},
      {"right", {1920, 0, 1920, 1080}, {1920, 0, 1920, 1040}, 1.0},
  };
  struct Case {
    const char* name;
    std::optional<PhysicalPosition> cursor;
    std::optional<std::size_t> expected;
  };
  // The rectangles share the edge x = 1920, which belongs to the right one alone. A point outside
  // both gets index 0, just as a missing cursor does.
  const Case cases[] = {
      {"on the first", PhysicalPosition{100, 100}, 0},
      {"on the second", PhysicalPosition{2000, 10}, 1},
      {"exactly on the edge between them", PhysicalPosition{1920, 0}, 1},
      {"last pixel of the first", PhysicalPosition{1919, 1079}, 0},
      {"below both (bottom edge excluded)", PhysicalPosition{100, 1080}, 0},
      {"no cursor", std::nullopt, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(primary_monitor_index(two, c.cursor), c.expected) << c.name;
  EXPECT_EQ(primary_monitor_index({}, PhysicalPosition{0, 0}), std::nullopt);
}

TEST(PlacementArea, AnEmptyWorkAreaFallsBackToTheGeometry) {
  const Monitor with_panel{"m", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0};
  const Monitor without{"m", {0, 0, 1920, 1080}, {0, 0, 0, 0}, 1.0};
  EXPECT_EQ(placement_area(with_panel), (PhysicalRect{0, 0, 1920, 1040}));
  EXPECT_EQ(placement_area(without), (PhysicalRect{0, 0, 1920, 1080}));
}

class PlaceBottomRight : public ::testing::Test {
 protected:
  void SetUp() override {
    shell::WindowOptions options;
    options.label = "quick";
    // The positions expected below are worked out from this size.
    options.inner_size = {430, 204};
    ASSERT_TRUE(app.window_host.build_window(options));
  }
  shell::testing::FakeApp app;
};

TEST_F(PlaceBottomRight, UsesThePrimaryMonitorsWorkArea) {
  app.window_host.scripted_monitors = {{"a", {0, 0, 1280, 1024}, {0, 0, 1280, 1000}, 1.0},
                                       {"b", {1280, 0, 1920, 1080}, {1280, 0, 1920, 1040}, 1.0}};
  app.window_host.scripted_primary_index = 1;
  ASSERT_TRUE(place_bottom_right(app, "quick"));
  // 1280 + 1920 - 446 = 2754; monitor "a" would have given 834, so this x proves that the primary
  // index was followed.
  EXPECT_EQ(app.window_host.window("quick")->position, (PhysicalPosition{2754, 756}));
}

TEST_F(PlaceBottomRight, WithoutANamedPrimaryTheFirstMonitorServes) {
  app.window_host.scripted_monitors = {{"a", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0}};
  app.window_host.scripted_primary_index.reset();
  ASSERT_TRUE(place_bottom_right(app, "quick"));
  EXPECT_EQ(app.window_host.window("quick")->position, (PhysicalPosition{1474, 756}));
}

TEST_F(PlaceBottomRight, WithNoMonitorAtAllTheWindowStaysAndItSucceeds) {
  app.window_host.scripted_primary_index.reset();
  app.log->clear();
  ASSERT_TRUE(place_bottom_right(app, "quick"));
  // Nothing follows the two monitor queries: no size is read and no move is tried.
  EXPECT_EQ(app.log->entries(), (std::vector<std::string>{"primary_monitor", "monitors"}));
}

TEST_F(PlaceBottomRight, AFailingHostEndsWithItsText) {
  app.window_host.scripted_monitors = {{"a", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0}};
  app.window_host.fail_next("outer_size", "size unknown");
  auto placed = place_bottom_right(app, "quick");
  ASSERT_FALSE(placed);
  EXPECT_EQ(placed.error(), "size unknown");
}

}  // namespace
}  // namespace zembo::app_windows
