/*
 * Checks what the foreground monitor leaves in the window cells. The table tests run the loop
 * directly on the test's thread with a scripted list of window changes. The other tests start the
 * real detached thread and wait on futures, since there is no handle to join.
 */
#include "src/probes/foreground_monitor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <thread>

#include "src/probes/testing/fake_probe_ports.h"

namespace zembo::platform {
namespace {

using testing::FakeActiveWindowWatch;
using testing::FakeWindow;

constexpr ProcessId kOwnProcess = 100;

// Builds a watch that reports the given changes over a fixed desktop: window 1 is ours, 2 and 3
// belong to other programs, 4 has no known process and 5 is dead.
std::unique_ptr<FakeActiveWindowWatch> watch_of(std::vector<WindowId> changes) {
  auto watch = std::make_unique<FakeActiveWindowWatch>(std::move(changes));
  watch->windows = {{1, FakeWindow{.process = kOwnProcess}},
                    {2, FakeWindow{.process = 200}},
                    {3, FakeWindow{.process = 300}},
                    {4, FakeWindow{.process = 0}},
                    {5, FakeWindow{.process = 500, .alive = false}}};
  return watch;
}

struct MonitorCase {
  const char* what;
  std::vector<WindowId> changes;
  WindowId foreground;
  WindowId last_external;
};

void PrintTo(const MonitorCase& c, std::ostream* out) { *out << c.what; }

class ForegroundMonitorTest : public ::testing::TestWithParam<MonitorCase> {};

TEST_P(ForegroundMonitorTest, KeepsTheCells) {
  ForegroundWindowCells cells;
  auto watch = watch_of(GetParam().changes);
  // Returns once the scripted changes run out, so the cells can be read right after it.
  run_foreground_monitor(cells, *watch, kOwnProcess);
  EXPECT_EQ(cells.foreground_window(), GetParam().foreground);
  EXPECT_EQ(cells.last_external_window(), GetParam().last_external);
}

// In "no window", the changes 2 then 0 clear the foreground cell but leave 2 as the last external
// window. Windows 4 and 5 likewise reach just the foreground cell, since their owner reads as 0.
INSTANTIATE_TEST_SUITE_P(Changes, ForegroundMonitorTest,
                         ::testing::Values(MonitorCase{"another program", {2}, 2, 2},
                                           MonitorCase{"the latest wins", {2, 3}, 3, 3},
                      // Our own windows are not reported at all.
                                           MonitorCase{"our own window", {2, 1}, 2, 2},
                                           MonitorCase{"no window", {2, 0}, 0, 2},
                                           MonitorCase{"a window without process", {3, 4}, 4, 3},
                                           MonitorCase{"a dead window", {2, 5}, 5, 2}),
                         [](const ::testing::TestParamInfo<MonitorCase>& param_info) {
                           // GoogleTest allows no spaces in a test name, so "our own window"
                           // becomes "our_own_window".
                           std::string name = param_info.param.what;
                           // The cast matters because std::isalnum is undefined for negative char
                           // values.
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST(StartForegroundMonitorTest, RunsTheWatchOnItsOwnThreadUntilItEnds) {
  auto cells = std::make_shared<ForegroundWindowCells>();
  auto watch = watch_of({3, 2});
  // Taken before the watch is moved away, as the test has no access to it afterwards.
  const std::shared_future<void> drained = watch->drained();
  // std::function needs a copyable callable, so the move-only watch is held through a shared
  // pointer.
  auto pending = std::make_shared<std::unique_ptr<ActiveWindowWatch>>(std::move(watch));
  std::thread::id watch_thread;
  ASSERT_TRUE(start_foreground_monitor(
      cells,
      [pending, &watch_thread] {
        watch_thread = std::this_thread::get_id();
        return std::move(*pending);
      },
      kOwnProcess));
  // The time limit turns a monitor that never finishes into a failure instead of a hang.
  ASSERT_EQ(drained.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_NE(watch_thread, std::this_thread::get_id());
  // Window 2 is the last of the changes 3 and 2.
  EXPECT_EQ(cells->last_external_window(), 2u);
}

TEST(StartForegroundMonitorTest, EndsSilentlyWhenTheWatchCannotBeOpened) {
  auto cells = std::make_shared<ForegroundWindowCells>();
  std::promise<void> asked;
  ASSERT_TRUE(start_foreground_monitor(
      cells,
      [&asked]() -> std::unique_ptr<ActiveWindowWatch> {
        // Tells the test that the thread really ran and asked for its watch.
        asked.set_value();
        return nullptr;
      },
      kOwnProcess));
  ASSERT_EQ(asked.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(cells->foreground_window(), 0u);
}

}  // namespace
}  // namespace zembo::platform
