#include <benchmark/benchmark.h>

#include "core/scheduler/scheduler.h"

namespace zembo {
namespace {

constexpr std::int64_t kNow = 1'772'445'600'000;

// One step of the engine loop with the four factory breaks, accruing: the
// full path through credit, bundles and the due test. No elapsed time is
// credited, so the breaks never come due and every step does the same work.
void BM_TickFourDefaultBreaks(benchmark::State& bench) {
  FixedWallClock clock(kNow);
  PersistedState state = PersistedState::defaults_at(kNow);
  state.timers["blink"].active_elapsed_secs = 200;
  state.timers["lookaway"].active_elapsed_secs = 450;
  Scheduler scheduler(Settings::defaults(), state, clock);
  std::int64_t now = kNow;
  for (auto _ : bench) {
    auto events = scheduler.tick(now, 0.0, 3);
    benchmark::DoNotOptimize(events);
    now += 1000;
  }
}
BENCHMARK(BM_TickFourDefaultBreaks);

// The snapshot the engine loop sends to the pages every pass, as text, with a
// heads-up pending and a shield in force.
void BM_SnapshotToCompactText(benchmark::State& bench) {
  FixedWallClock clock(kNow);
  PersistedState state = PersistedState::defaults_at(kNow);
  state.timers["posture"].active_elapsed_secs = 1800;
  Scheduler scheduler(Settings::defaults(), state, clock);
  (void)scheduler.snooze_break("lookaway", 5, kNow);
  scheduler.state().quiet_remaining_secs = 0;
  scheduler.tick(kNow, 1.0, 0);
  for (auto _ : bench) {
    std::string text = json::to_compact_text(scheduler.snapshot(kNow));
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_SnapshotToCompactText);

}  // namespace
}  // namespace zembo

BENCHMARK_MAIN();
