// How long one step takes when it only extends the open segment (no database
// access expected), and how long a flush takes (one segment insert and one
// session update, each on its own connection).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/activity_engine/activity_engine.h"

namespace zembo {
namespace {

class BenchmarkStore {
 public:
  BenchmarkStore() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zembo-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
    ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
  }
  BenchmarkStore(const BenchmarkStore&) = delete;
  BenchmarkStore& operator=(const BenchmarkStore&) = delete;
  ~BenchmarkStore() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::filesystem::path database() const { return folder_ / "activity.db"; }

 private:
  std::filesystem::path folder_;
};

ActivitySettings tracking_on() {
  ActivitySettings settings = ActivitySettings::defaults();
  settings.consented = true;
  settings.enabled = true;
  return settings;
}

ActivityTick code_tick(std::int64_t now_ms, double elapsed) {
  return ActivityTick{"2026-03-15",
                      ActivitySourceInput{"code.exe", "Code", std::nullopt, std::nullopt,
                                          ActivitySourceKind::application},
                      now_ms,
                      elapsed,
                      0,
                      false,
                      false};
}

// An engine tracking code.exe in a fresh store, its first step taken: the
// session exists, the source is cached and the segment is open.
struct TrackingEngine {
  BenchmarkStore store;
  std::optional<ActivityEngine> engine;
  std::int64_t now = 1'773'000'000'000;

  explicit TrackingEngine(benchmark::State& state) {
    auto repository = ActivityRepository::initialize(store.database());
    if (!repository) {
      state.SkipWithError(repository.error().display_text().c_str());
      return;
    }
    auto created = ActivityEngine::create(*repository, tracking_on(), now, "2026-03-15");
    if (!created) {
      state.SkipWithError(created.error().display_text().c_str());
      return;
    }
    engine.emplace(std::move(*created));
    if (auto first = engine->tick(code_tick(now, 1.0)); !first) {
      engine.reset();
      state.SkipWithError(first.error().display_text().c_str());
    }
  }
};

void BM_TickExtendingOpenSegment(benchmark::State& state) {
  TrackingEngine tracking(state);
  if (!tracking.engine) return;
  // A tiny slice keeps the periodic write and the session's end out of reach
  // of the run, so every measured step is the common one.
  for (auto _ : state) {
    auto events = tracking.engine->tick(code_tick(++tracking.now, 1e-6));
    benchmark::DoNotOptimize(events);
  }
}
BENCHMARK(BM_TickExtendingOpenSegment);

void BM_Flush(benchmark::State& state) {
  TrackingEngine tracking(state);
  if (!tracking.engine) return;
  for (auto _ : state) {
    state.PauseTiming();
    tracking.now += 1000;
    (void)tracking.engine->tick(code_tick(tracking.now, 1.0));  // opens a fresh segment to write
    state.ResumeTiming();
    auto flushed = tracking.engine->flush(tracking.now);
    if (!flushed) state.SkipWithError(flushed.error().display_text().c_str());
  }
}
BENCHMARK(BM_Flush)->Unit(benchmark::kMillisecond);

// The tracking state the engine loop sends every 5 s: its pending-review
// count opens a connection of its own each time. Beside it the same count on
// a connection kept open, which is what keeping one would save.
void BM_TrackingStatus(benchmark::State& state) {
  TrackingEngine tracking(state);
  if (!tracking.engine) return;
  for (auto _ : state) {
    auto status = tracking.engine->status();
    if (!status) state.SkipWithError(status.error().display_text().c_str());
    benchmark::DoNotOptimize(status);
  }
}
BENCHMARK(BM_TrackingStatus)->Unit(benchmark::kMicrosecond);

void BM_PendingReviewCountOnAnOpenConnection(benchmark::State& state) {
  TrackingEngine tracking(state);
  if (!tracking.engine) return;
  auto connection = tracking.engine->repository().connect();
  if (!connection) {
    state.SkipWithError(connection.error().display_text().c_str());
    return;
  }
  for (auto _ : state) {
    auto row = connection->query_first(
        "SELECT count(*) FROM activity_sessions "
        "WHERE status IN ('complete', 'partial') AND review_status = 'pending'");
    if (!row) state.SkipWithError(row.error().display_text().c_str());
    benchmark::DoNotOptimize(row);
  }
}
BENCHMARK(BM_PendingReviewCountOnAnOpenConnection)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zembo

BENCHMARK_MAIN();
