// One engine pass with the real scheduler, storage and activity engine on a
// temporary data folder, the scripted desktop probe and the recording app;
// the main thread's share (posted work) is drained inside the measurement.
#include <benchmark/benchmark.h>

#include "src/engine/testing/engine_fixture.h"

namespace zembo::engine {
namespace {

state::testing::StateOptions quiet_day() {
  state::testing::StateOptions options;
  // No break comes due while the benchmark runs: the plain pass of a working day.
  options.settings.breaks.front().interval_secs = 1'000'000'000;
  options.tracking_on = true;
  return options;
}

// A plain pass: tick, "state_changed", the activity tick (with its periodic
// write every 15 counted seconds, as in the program), the tracking state
// every 5 seconds.
void BM_EnginePass(benchmark::State& bench) {
  testing::EngineFixture fixture(quiet_day());
  fixture.probe->set_foreground_application(platform::ForegroundApplication{"code", "Code"});
  std::int64_t passes = 0;
  for (auto _ : bench) {
    fixture.monotonic->advance_secs(1.0);
    fixture.clock->advance(1000);
    benchmark::DoNotOptimize(engine_pass(fixture.app, *fixture.state, fixture.ports, fixture.timers));
    fixture.drain();
    if (++passes % 512 == 0) {
      bench.PauseTiming();
      fixture.app.log->clear();
      bench.ResumeTiming();
    }
  }
}
BENCHMARK(BM_EnginePass);

// A pass that also saves the runtime state and flushes the activity engine.
void BM_EnginePassThatSaves(benchmark::State& bench) {
  testing::EngineFixture fixture(quiet_day());
  fixture.probe->set_foreground_application(platform::ForegroundApplication{"code", "Code"});
  for (auto _ : bench) {
    fixture.monotonic->advance_secs(15.0);
    fixture.clock->advance(15'000);
    benchmark::DoNotOptimize(engine_pass(fixture.app, *fixture.state, fixture.ports, fixture.timers));
    fixture.drain();
    bench.PauseTiming();
    fixture.app.log->clear();
    bench.ResumeTiming();
  }
}
BENCHMARK(BM_EnginePassThatSaves)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zembo::engine

BENCHMARK_MAIN();
