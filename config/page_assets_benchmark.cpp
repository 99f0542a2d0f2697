// Every page request unpacks its file afresh; this shows what that costs for
// the page and for the script bundle.
#include <benchmark/benchmark.h>

#include "config/embedded_page_assets.h"

namespace zembo::config {
namespace {

void BM_UnpackEachEmbeddedFile(benchmark::State& state) {
  const PageAssets assets = embedded_page_assets();
  const auto index = static_cast<std::size_t>(state.range(0));
  if (index >= assets.entries().size()) {
    state.SkipWithError("no such embedded file");
    return;
  }
  const PageAsset& asset = assets.entries()[index];
  for (auto _ : state) {
    auto unpacked = assets.find(asset.path);
    benchmark::DoNotOptimize(unpacked);
  }
  state.SetLabel(asset.path);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * asset.size));
}
BENCHMARK(BM_UnpackEachEmbeddedFile)->DenseRange(0, 2);

}  // namespace
}  // namespace zembo::config

BENCHMARK_MAIN();
