// Drawing speed on mode 12 (640x480) for the renderer's workloads: lines, box
// outlines and filled boxes between random corners, circles of radius 1 to 200 and
// flood fills. Filled boxes are compared with plain memsets of the same rows, the
// least any box drawing can cost. The corners are made before the timed loop from
// a fixed seed, so every run draws the same pictures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "services/drawing.h"
#include "services/screen.h"

namespace {

struct Corners {
  float x1, y1, x2, y2;
  int colour;
};

std::vector<Corners> RandomCorners(std::size_t count) {
  std::mt19937 random(12345);
  std::vector<Corners> result(count);
  for (Corners& c : result) {
    c.x1 = static_cast<float>(random() % 640);
    c.y1 = static_cast<float>(random() % 480);
    c.x2 = static_cast<float>(random() % 640);
    c.y2 = static_cast<float>(random() % 480);
    c.colour = static_cast<int>(random() % 16);
  }
  return result;
}

constexpr std::size_t kShapes = 100000;

void DrawShapes(benchmark::State& state, pxm::LineShape shape) {
  pxm::SetScreenMode(12);
  const std::vector<Corners> corners = RandomCorners(kShapes);
  for (auto _ : state) {
    for (const Corners& c : corners) pxm::DrawLine(c.x1, c.y1, c.x2, c.y2, c.colour, shape);
    benchmark::DoNotOptimize(pxm::ScreenPixels().data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kShapes));
}

void BM_Lines(benchmark::State& state) { DrawShapes(state, pxm::LineShape::Line); }
void BM_BoxOutlines(benchmark::State& state) { DrawShapes(state, pxm::LineShape::Box); }
void BM_FilledBoxes(benchmark::State& state) { DrawShapes(state, pxm::LineShape::FilledBox); }

// The same filled boxes written as bare memsets, without any drawing code.
void BM_FilledBoxesMemsetReference(benchmark::State& state) {
  pxm::SetScreenMode(12);
  const std::vector<Corners> corners = RandomCorners(kShapes);
  std::uint8_t* pixels = pxm::ScreenPixels().data();
  for (auto _ : state) {
    for (const Corners& c : corners) {
      int left = static_cast<int>(std::min(c.x1, c.x2)), right = static_cast<int>(std::max(c.x1, c.x2));
      int top = static_cast<int>(std::min(c.y1, c.y2)), bottom = static_cast<int>(std::max(c.y1, c.y2));
      for (int y = top; y <= bottom; ++y)
        std::memset(pixels + y * 640 + left, c.colour, static_cast<std::size_t>(right - left + 1));
    }
    benchmark::DoNotOptimize(pixels);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kShapes));
}

void BM_Circles(benchmark::State& state) {
  pxm::SetScreenMode(static_cast<int>(state.range(0)));
  const pxm::ModeGeometry& geometry = pxm::CurrentGeometry();
  std::mt19937 random(4242);
  struct Circle {
    float x, y, radius;
    int colour;
  };
  std::vector<Circle> circles(10000);
  for (Circle& c : circles) {
    c.x = static_cast<float>(random() % static_cast<unsigned>(geometry.width));
    c.y = static_cast<float>(random() % static_cast<unsigned>(geometry.height));
    c.radius = static_cast<float>(1 + random() % 200);
    c.colour = static_cast<int>(random() % 16);
  }
  for (auto _ : state) {
    for (const Circle& c : circles) pxm::DrawCircle(c.x, c.y, c.radius, c.colour);
    benchmark::DoNotOptimize(pxm::ScreenPixels().data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * circles.size()));
}

// Twenty fills in turn over a screen cut up by 200 lines and boxes: each fill
// spreads over nearly all of it, since only its own colour stops it.
void BM_FloodFills(benchmark::State& state) {
  pxm::SetScreenMode(12);
  const std::vector<Corners> corners = RandomCorners(200);
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Corners& c = corners[i];
    pxm::DrawLine(c.x1, c.y1, c.x2, c.y2, 1 + static_cast<int>(i % 3),
                  i % 2 ? pxm::LineShape::Line : pxm::LineShape::Box);
  }
  const std::vector<std::uint8_t> picture(pxm::ScreenPixels().begin(), pxm::ScreenPixels().end());
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(picture.begin(), picture.end(), pxm::ScreenPixels().begin());
    state.ResumeTiming();
    for (int fill = 0; fill < 20; ++fill)
      pxm::FloodFill(static_cast<float>(17 + fill * 29), static_cast<float>(23 + fill * 21), 4 + fill % 10);
    benchmark::DoNotOptimize(pxm::ScreenPixels().data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 20));
}

// One fill of the empty screen: the cost of 307,200 pixels by spans.
void BM_FloodFillWholeScreen(benchmark::State& state) {
  pxm::SetScreenMode(12);
  int colour = 1;
  for (auto _ : state) {
    pxm::FloodFill(320, 240, colour);
    colour = colour % 15 + 1;
    benchmark::DoNotOptimize(pxm::ScreenPixels().data());
  }
}

}  // namespace

BENCHMARK(BM_Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxOutlines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilledBoxes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilledBoxesMemsetReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Circles)->Arg(12)->Arg(13)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFills)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFillWholeScreen)->Unit(benchmark::kMicrosecond);
