// Writing the PNG of a replayed picture, as pxrender does after the replay: the
// blank screen, W3's 10,000 circles (nearly incompressible) and W4's boxes and
// fills, each written into a folder of its own; and the same circles written into
// a folder that already holds 10,000 files, as a batch of renders into one folder
// does, which must cost no more than into an empty one. Last, the thumbnail of
// a 10 MB picture of nothing but fills that each cover the whole screen, which
// its replay budget ends within two seconds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_folder.h"
#include "exporter/thumbnail.h"
#include "images/png_writer.h"
#include "picture/channels.h"
#include "picture/header.h"
#include "picture/renderer.h"
#include "picture_workloads.h"
#include "services/frame.h"
#include "services/screen.h"

namespace {

namespace fs = std::filesystem;
using namespace pxm::bench;

// Replays the picture that write makes, leaving it on the screen.
template <typename Write>
void DrawPicture(const fs::path& folder, Write write) {
  const std::string path = (folder / "BILD.PXM").string();
  write(path);
  pxm::SetScreenMode(12);
  pxm::OpenChannelAtPath(1, path, pxm::ChannelMode::Input);
  pxm::ReadPictureHeader(1);
  pxm::RecordVariables record;
  pxm::RenderRecords(1, record);
  pxm::CloseChannel(1);
}

template <typename Write>
void WritePngOf(benchmark::State& state, Write write, int filesBeside = 0) {
  BenchFolder here("png");
  const fs::path& folder = here.path();
  DrawPicture(folder, write);
  for (int i = 0; i < filesBeside; ++i) std::ofstream(folder / ("R" + std::to_string(i) + ".png"));
  const std::string png = (folder / "BILD.png").string();
  for (auto _ : state) {
    if (!pxm::WritePng(png, pxm::CurrentFrame())) state.SkipWithError("PNG not written");
  }
  state.counters["pngKiB"] = static_cast<double>(fs::file_size(png)) / 1024.0;
}

void BM_WritePngBlank(benchmark::State& state) { WritePngOf(state, WriteEmpty); }
void BM_WritePngW3Circles(benchmark::State& state) {
  WritePngOf(state, [](const std::string& path) { WriteCircles(path, 10000); });
}
void BM_WritePngW4Fills(benchmark::State& state) { WritePngOf(state, WriteFills); }
void BM_WritePngBesideTenThousandFiles(benchmark::State& state) {
  WritePngOf(
      state, [](const std::string& path) { WriteCircles(path, 10000); }, 10000);
}

}  // namespace

BENCHMARK(BM_WritePngBlank)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WritePngW3Circles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WritePngW4Fills)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WritePngBesideTenThousandFiles)->Unit(benchmark::kMicrosecond);

namespace {

// Fills at (1, 1) in colours 1 and 2 by turns: each one covers the screen.
void WriteScreenFills(const std::string& path, long long bytes) {
  PictureWriter out(path, 12);
  for (long long i = 0, written = 0; written < bytes; ++i, written += 12) out.Fill(1, 1, 1 + static_cast<int>(i % 2));
}

void BM_ThumbnailOfTenMegabytesOfFills(benchmark::State& state) {
  BenchFolder here("thumbnail");
  const std::string picture = (here.path() / "FUELL.PXM").string();
  WriteScreenFills(picture, 10'000'000);
  const std::string png = (here.path() / "FUELL.png").string();
  for (auto _ : state) {
    if (pxm::ExportThumbnail(picture, png, 256).result != pxm::ExportResult::kWritten) {
      state.SkipWithError("thumbnail not written");
    }
  }
}

}  // namespace

BENCHMARK(BM_ThumbnailOfTenMegabytesOfFills)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
