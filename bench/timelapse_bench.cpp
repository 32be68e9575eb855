// A timelapse of W2 (100,000 lines and boxes) in 250 frames, written as pxrender
// --timelapse writes it: the counting replay, the stepped replay and the GIF.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_folder.h"
#include "exporter/timelapse.h"
#include "picture/renderer.h"
#include "picture_workloads.h"

namespace {

namespace fs = std::filesystem;

void BM_TimelapseW2(benchmark::State& state) {
  pxm::bench::BenchFolder here("timelapse");
  const fs::path& folder = here.path();
  pxm::bench::WriteLinesAndBoxes((folder / "W2.PXM").string(), 100000);
  pxm::RecordVariables record;
  for (auto _ : state) {
    int code = pxm::WriteTimelapse(1, (folder / "W2.PXM").string(), (folder / "W2.gif").string(),
                                   pxm::TimelapseOptions{}, record);
    if (code != 0) state.SkipWithError("GIF not written");
  }
  state.counters["gifKiB"] = static_cast<double>(fs::file_size(folder / "W2.gif")) / 1024.0;
}
BENCHMARK(BM_TimelapseW2)->Unit(benchmark::kMillisecond);

}  // namespace
