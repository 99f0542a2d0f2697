// The foreground probe runs every second: a read that the application cache
// answers must stay far below a millisecond, and a full resolution (a new
// process in front) should stay cheap too. Needs an X display; without a
// window manager the benchmark names the active window itself.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>

#include "src/platform/x11/spawned_test_window.h"
#include "src/platform/x11/x11_connection.h"
#include "src/platform/x11/x11_desktop_probe.h"

namespace zembo::platform::x11 {
namespace {

// Two windows of two other processes, and a way to put either in front.
class TwoWindows {
 public:
  TwoWindows() : connection_(std::move(X11Connection::open().value())) {
    first_.emplace(std::move(spawn_test_window().value()));
    second_.emplace(std::move(spawn_test_window().value()));
  }

  WindowId first() const { return first_->window; }
  WindowId second() const { return second_->window; }

  void put_in_front(WindowId window) {
    connection_->succeeded(xcb_change_property_checked(connection_->raw(), XCB_PROP_MODE_REPLACE, connection_->root(),
                                                       connection_->ewmh()._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, 32, 1,
                                                       &window));
  }

 private:
  std::unique_ptr<X11Connection> connection_;
  std::optional<SpawnedTestWindow> first_;
  std::optional<SpawnedTestWindow> second_;
};

TwoWindows& windows() {
  static TwoWindows two;
  return two;
}

void BM_CachedForegroundRead(benchmark::State& state) {
  auto probe = std::move(make_x11_desktop_probe().value());
  windows().put_in_front(windows().first());
  if (!probe->foreground_application()) state.SkipWithError("no foreground application");
  for (auto _ : state) benchmark::DoNotOptimize(probe->foreground_application());
}
BENCHMARK(BM_CachedForegroundRead)->Unit(benchmark::kMicrosecond);

void BM_FullResolution(benchmark::State& state) {
  auto probe = std::move(make_x11_desktop_probe().value());
  windows().put_in_front(windows().first());
  probe->foreground_application();  // the desktop entries are read once, here
  bool first = false;
  for (auto _ : state) {
    state.PauseTiming();
    windows().put_in_front(first ? windows().first() : windows().second());
    first = !first;
    state.ResumeTiming();
    benchmark::DoNotOptimize(probe->foreground_application());
  }
}
BENCHMARK(BM_FullResolution)->Unit(benchmark::kMicrosecond);

void BM_FirstResolutionWithDesktopEntryIndex(benchmark::State& state) {
  windows().put_in_front(windows().first());
  for (auto _ : state) {
    state.PauseTiming();
    auto probe = std::move(make_x11_desktop_probe().value());
    state.ResumeTiming();
    benchmark::DoNotOptimize(probe->foreground_application());
    state.PauseTiming();
    probe.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstResolutionWithDesktopEntryIndex)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace zembo::platform::x11

BENCHMARK_MAIN();
