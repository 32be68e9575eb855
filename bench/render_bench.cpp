// Replay speed of whole picture files, the editor's hottest path: every redraw
// and every flood fill replays the work file from its first record. The files
// are written once from a fixed seed into a temporary folder (see
// picture_workloads.h) and each iteration opens one, reads its header and
// replays it onto a cleared mode-12 screen, as the editor's redraw does.
//
// Memory: the peak resident size is reset before a replay (Linux clear_refs) and
// read afterwards, so the empty picture and the million points are measured the
// same way; peakKiB and, for the points, aboveEmptyKiB show it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "picture/channels.h"
#include "picture/header.h"
#include "picture/renderer.h"
#include "picture_workloads.h"
#include "services/screen.h"

namespace {

namespace fs = std::filesystem;
using namespace pxm::bench;

constexpr int kPoints = 1000000;
constexpr int kLines = 100000;
constexpr int kCircles = 10000;
constexpr int kMixed = 10000;

// Writes the workloads on first use and makes their folder the current one
// (channels take names in the current folder); removed when the run ends.
class Workloads {
 public:
  static Workloads& Get() {
    static Workloads workloads;
    return workloads;
  }

 private:
  Workloads() {
    WriteEmpty("EMPTY.PXM");
    WritePoints("W1.PXM", kPoints);
    WriteLinesAndBoxes("W2.PXM", kLines);
    WriteCircles("W3.PXM", kCircles);
    WriteFills("W4.PXM");
    WriteMixed("MIXED.PXM", kMixed);
    giantCircles = WriteGiantCircles("GIANT13.PXM");
    alternatingFills = WriteAlternatingFills("FILLS.PXM");
  }
  // Made first: the workloads are written into it.
  BenchFolder folder_{"render"};

 public:
  int giantCircles = 0;
  int alternatingFills = 0;
};

// The peak resident size since the last reset, in KiB.
long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void ResetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

void ReplayOnce(const char* name, pxm::RecordVariables& record, int mode) {
  pxm::SetScreenMode(mode);
  pxm::OpenChannel(1, name, pxm::ChannelMode::Input);
  pxm::ReadPictureHeader(1);
  pxm::RenderRecords(1, record);
  pxm::CloseChannel(1);
}

long emptyPeakKiB = 0;

void Replay(benchmark::State& state, const char* name, int records, int mode = 12) {
  Workloads::Get();
  pxm::RecordVariables record;
  ReplayOnce(name, record, mode);  // warms the page cache and the record's strings
  ResetPeakResident();
  for (auto _ : state) {
    ReplayOnce(name, record, mode);
    benchmark::DoNotOptimize(pxm::ScreenPixels().data());
    benchmark::ClobberMemory();
  }
  long peak = PeakResidentKiB();
  state.counters["records"] = benchmark::Counter(static_cast<double>(records) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  state.counters["peakKiB"] = static_cast<double>(peak);
  if (records == 0) emptyPeakKiB = peak;
  if (records == kPoints && emptyPeakKiB > 0) {
    state.counters["aboveEmptyKiB"] = static_cast<double>(peak - emptyPeakKiB);
  }
}

void BM_ReplayEmpty(benchmark::State& state) { Replay(state, "EMPTY.PXM", 0); }
void BM_ReplayW1Points(benchmark::State& state) { Replay(state, "W1.PXM", kPoints); }
void BM_ReplayW2LinesAndBoxes(benchmark::State& state) { Replay(state, "W2.PXM", kLines); }
void BM_ReplayW3Circles(benchmark::State& state) { Replay(state, "W3.PXM", kCircles); }
void BM_ReplayW4Fills(benchmark::State& state) { Replay(state, "W4.PXM", 220); }
void BM_ReplayMixed(benchmark::State& state) { Replay(state, "MIXED.PXM", kMixed); }
// A megabyte of mode-13 circles of radius 32767 around the screen: only the
// steps that could show are walked, so this costs far less than one whole walk
// per circle.
void BM_ReplayGiantCircles(benchmark::State& state) { Replay(state, "GIANT13.PXM", Workloads::Get().giantCircles, 13); }

// Each fill repaints the whole screen: the slowest megabyte there is to replay.
void BM_ReplayAlternatingFills(benchmark::State& state) {
  Replay(state, "FILLS.PXM", Workloads::Get().alternatingFills);
}

// W2's shapes written straight into a bare 640x480 buffer, without reading or
// drawing code: what W2 costs at least (filled boxes as memsets of their rows).
void BM_W2PixelsOnly(benchmark::State& state) {
  struct Shape {
    int x1, y1, x2, y2, colour, kind;
  };
  std::vector<Shape> shapes;
  Sequence random(2);
  for (int i = 0; i < kLines; ++i) {
    // The same draws, in the same order, as RandomLineOrBox.
    int kind = random.Below(3);
    int x1 = random.Below(kWidth);
    int y1 = random.Below(kHeight);
    int x2 = random.Below(kWidth);
    int y2 = random.Below(kHeight);
    shapes.push_back({x1, y1, x2, y2, random.Below(16), kind});
  }
  std::vector<std::uint8_t> pixels(kWidth * kHeight);
  std::uint8_t* screen = pixels.data();
  for (auto _ : state) {
    for (const Shape& s : shapes) {
      auto colour = static_cast<std::uint8_t>(s.colour);
      int left = std::min(s.x1, s.x2), right = std::max(s.x1, s.x2);
      int top = std::min(s.y1, s.y2), bottom = std::max(s.y1, s.y2);
      if (s.kind == 0) {
        // A line: one pixel per step along its longer axis.
        int steps = std::max(right - left, bottom - top);
        for (int i = 0; i <= steps; ++i) {
          int x = steps == 0 ? s.x1 : s.x1 + (s.x2 - s.x1) * i / steps;
          int y = steps == 0 ? s.y1 : s.y1 + (s.y2 - s.y1) * i / steps;
          screen[y * kWidth + x] = colour;
        }
      } else if (s.kind == 1) {
        std::memset(screen + top * kWidth + left, colour, static_cast<std::size_t>(right - left + 1));
        std::memset(screen + bottom * kWidth + left, colour, static_cast<std::size_t>(right - left + 1));
        for (int y = top; y <= bottom; ++y) {
          screen[y * kWidth + left] = colour;
          screen[y * kWidth + right] = colour;
        }
      } else {
        for (int y = top; y <= bottom; ++y) {
          std::memset(screen + y * kWidth + left, colour, static_cast<std::size_t>(right - left + 1));
        }
      }
    }
    benchmark::DoNotOptimize(screen);
    benchmark::ClobberMemory();
  }
  state.counters["records"] = benchmark::Counter(static_cast<double>(kLines) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_ReplayEmpty)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayW1Points)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayW2LinesAndBoxes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_W2PixelsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayW3Circles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayW4Fills)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayGiantCircles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayAlternatingFills)->Unit(benchmark::kMillisecond)->MinTime(3);
