// How long the read side of the store takes on a heavy history: 90 days of
// ten active hours (450 sessions, about 370,000 segments over 300 sources).
// Goals: dashboard(90) under 300 ms, dashboard(1) under 20 ms, the CSV
// export under 1 s.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/activity/activity_repository.h"
#include "core/activity/activity_sample_data.h"

namespace zembo {
namespace {

namespace fs = std::filesystem;

// Noon on a fixed day, so every run measures the same history.
constexpr std::int64_t kNow = 1773576000000;

// The history is written once per run into a private folder, then copied
// wherever a benchmark changes it.
class SampleStore {
 public:
  static SampleStore& instance() {
    static SampleStore store;
    return store;
  }
  SampleStore(const SampleStore&) = delete;
  SampleStore& operator=(const SampleStore&) = delete;
  ~SampleStore() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  const std::optional<ActivityRepository>& repository() const { return repository_; }
  const std::string& error() const { return error_; }
  const SampleHistorySize& size() const { return size_; }
  fs::path scratch(const std::string& name) const { return folder_ / name; }

  // A fresh copy of the whole history.
  std::optional<ActivityRepository> copy(const std::string& name) const {
    const fs::path target = folder_ / name / "activity.db";
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    fs::copy_file(repository_->path(), target, fs::copy_options::overwrite_existing, error);
    if (error) return std::nullopt;
    auto repository = ActivityRepository::initialize(target, kNow);
    if (!repository) return std::nullopt;
    return std::move(*repository);
  }

 private:
  SampleStore() {
    std::string pattern = (fs::temp_directory_path() / "zembo-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      error_ = "mkdtemp failed";
      return;
    }
    folder_ = pattern;
    ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
    auto repository = ActivityRepository::initialize(folder_ / "sample" / "activity.db", kNow);
    if (!repository) {
      error_ = repository.error().display_text();
      return;
    }
    auto size = write_sample_history(*repository, SampleHistoryShape{}, kNow);
    if (!size) {
      error_ = size.error().display_text();
      return;
    }
    size_ = *size;
    repository_.emplace(std::move(*repository));
  }

  fs::path folder_;
  std::optional<ActivityRepository> repository_;
  SampleHistorySize size_;
  std::string error_;
};

// The sample store, or none after the benchmark was marked as skipped.
const ActivityRepository* sample_store(benchmark::State& state) {
  const SampleStore& store = SampleStore::instance();
  if (!store.repository()) {
    state.SkipWithError(store.error().c_str());
    return nullptr;
  }
  state.counters["sessions"] = static_cast<double>(store.size().sessions);
  state.counters["segments"] = static_cast<double>(store.size().segments);
  state.counters["sources"] = static_cast<double>(store.size().sources);
  return &*store.repository();
}

template <class Result>
void check(benchmark::State& state, const Result& result) {
  if (!result) state.SkipWithError(result.error().display_text().c_str());
}

void BM_Dashboard(benchmark::State& state) {
  const ActivityRepository* store = sample_store(state);
  if (store == nullptr) return;
  const auto days = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    auto dashboard = store->dashboard(days, kNow);
    check(state, dashboard);
    benchmark::DoNotOptimize(dashboard);
  }
}
BENCHMARK(BM_Dashboard)->Arg(90)->Arg(1)->Unit(benchmark::kMillisecond);

using ExportOperation = ActivityResult<void> (ActivityRepository::*)(const fs::path&, std::int64_t) const;

void BM_Export(benchmark::State& state, ExportOperation export_to, const char* file_name) {
  const ActivityRepository* store = sample_store(state);
  if (store == nullptr) return;
  const fs::path file = SampleStore::instance().scratch(file_name);
  for (auto _ : state) check(state, (store->*export_to)(file, kNow));
  state.counters["bytes"] = static_cast<double>(fs::file_size(file));
}
BENCHMARK_CAPTURE(BM_Export, csv, &ActivityRepository::export_csv, "export.csv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, json, &ActivityRepository::export_json, "export.json")->Unit(benchmark::kMillisecond);

// Start-up and every settings save prune; with 90 days kept there is nothing to delete.
void BM_PruneNothingToDelete(benchmark::State& state) {
  const ActivityRepository* store = sample_store(state);
  if (store == nullptr) return;
  for (auto _ : state) check(state, store->prune(90, kNow));
}
BENCHMARK(BM_PruneNothingToDelete)->Unit(benchmark::kMillisecond);

void BM_DeleteHistory(benchmark::State& state) {
  if (sample_store(state) == nullptr) return;
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = SampleStore::instance().copy("delete");
    state.ResumeTiming();
    if (!copy) {
      state.SkipWithError("copying the sample store failed");
      return;
    }
    check(state, copy->delete_history());
  }
}
BENCHMARK(BM_DeleteHistory)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace zembo

BENCHMARK_MAIN();
