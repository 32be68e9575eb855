// Circle outlines by the integer midpoint method.
//
// Mode 12 has square pixels and draws a true circle: one octant is walked along x,
// keeping y while the midpoint between the two candidate pixels lies inside the
// circle, and mirrored eight ways. For integer radii the midpoint never lies on the
// circle, so each pixel is the one nearest to the circle along the walked axis.
//
// Mode 13's pixels are taller than wide, so its circle is an ellipse whose vertical
// radius is 5/6 of the horizontal one, rounded half to even (radius 3 gives 2,
// radius 9 gives 8). The midpoint ellipse walks a quadrant in two parts, each
// choosing the pixel nearest to the curve along its walking axis: the flat part
// along x from the top, the steep part along y from the right end, each up to
// where the slope at its own pixel passes 1; the two meet there and the quadrant
// is mirrored four ways. (Deciding the switch at the pixel rather than at the
// midpoint keeps the steep part from starting while the curve is still flat; for
// this mild 5:6 ratio the parts always meet without a gap.) A midpoint exactly on
// the ellipse counts as inside, so such a tie takes the outer pixel. The decision
// values are kept four times too large so that the half steps stay integers, in
// 64 bits because radii run up to 32767.
//
// A circle inside the screen is walked whole and drawn without tests. One that
// reaches past it is walked only over the steps that can show (see below); a
// circle's steps are drawn in runs that share the mirror images on the screen,
// an ellipse's with each pixel tested before it is written.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "services/draw_circle_testing.h"
#include "services/draw_target.h"
#include "services/drawing.h"
#include "services/errors.h"
#include "services/rounding.h"
#include "services/screen.h"

namespace pxm {
namespace {

// A walk keeps its own copy of the plotter: the pixels are bytes, which may
// alias anything, so a plotter reached through a reference would be read back
// from memory after every pixel written.
template <bool kClip>
struct Plotter {
  DrawTarget target;
  int centreX;
  int centreY;
  bool drawn = false;

  [[gnu::always_inline]] void Put(int x, int y) { *target.At(x, y) = target.colour; }
  // The four mirror images of (dx, dy) around the centre. When clipping, the two
  // rows and two columns are tested once for all four pixels.
  [[gnu::always_inline]] void PutFour(int dx, int dy) {
    if constexpr (kClip) {
      const bool leftIn = Inside(centreX - dx, target.width);
      const bool rightIn = Inside(centreX + dx, target.width);
      if (!leftIn && !rightIn) return;
      for (int y : {centreY - dy, centreY + dy}) {
        if (!Inside(y, target.height)) continue;
        std::uint8_t* row = target.At(0, y);
        if (leftIn) row[centreX - dx] = target.colour;
        if (rightIn) row[centreX + dx] = target.colour;
        drawn = true;
      }
    } else {
      Put(centreX + dx, centreY + dy);
      Put(centreX - dx, centreY + dy);
      Put(centreX + dx, centreY - dy);
      Put(centreX - dx, centreY - dy);
    }
  }
  static bool Inside(int value, int limit) { return static_cast<unsigned>(value) < static_cast<unsigned>(limit); }
};

// The circle's whole octant from the top, each step mirrored eight ways. The
// decision starts as the midpoint test F(1, r - 1/2) = 1 + (r - 1/2)^2 - r^2,
// less its constant quarter, which never changes the sign for integer values.
template <bool kClip>
void CircleSteps(Plotter<kClip>& plotter, int radius) {
  Plotter<kClip> plot = plotter;
  std::int64_t x = 0;
  std::int64_t y = radius;
  std::int64_t decision = 1 - radius;
  while (x <= y) {
    plot.PutFour(static_cast<int>(x), static_cast<int>(y));
    plot.PutFour(static_cast<int>(y), static_cast<int>(x));
    if (decision < 0) {
      decision += 2 * x + 3;
    } else {
      decision += 2 * (x - y) + 5;
      --y;
    }
    ++x;
  }
  plotter.drawn = plot.drawn;
}

// The circle's walk in runs, each with the same mirror images on the screen.
//
// Each of the eight mirror images of a step, (±x, ±y) and (±y, ±x) from the
// centre, is on the screen over one interval of steps: its column and its row
// are each monotone along the walk, so each is on the screen over an interval.
// Between the ends of those intervals the images drawn stay the same, and such a
// run is drawn by the loop made for just those images, without a test per
// pixel. The rows are kept as offsets into the framebuffer and moved by a row
// width as the walk moves, so a step costs a few additions and its writes.
struct CircleWalkState {
  std::int64_t x;
  std::int64_t y;
  std::int64_t decision;
};

constexpr unsigned kAllImages = 0xFF;

// The steps of the octant from state.x up to lastX (and the octant's end), each
// drawing the images in kImages. There is one such loop for every set of images,
// so none of them tests a pixel.
template <unsigned kImages>
void CircleRun(const DrawTarget& target, int centreX, int centreY, CircleWalkState& state, std::int64_t lastX) {
  std::uint8_t* const pixels = target.pixels;
  const std::uint8_t colour = target.colour;
  const std::ptrdiff_t width = target.width;
  std::int64_t x = state.x;
  std::int64_t y = state.y;
  std::int64_t decision = state.decision;
  // The rows centreY + y, centreY - y, centreY + x and centreY - x, at the centre's column.
  const std::ptrdiff_t centre = static_cast<std::ptrdiff_t>(centreY) * width + centreX;
  std::ptrdiff_t below = centre + static_cast<std::ptrdiff_t>(y) * width;
  std::ptrdiff_t above = centre - static_cast<std::ptrdiff_t>(y) * width;
  std::ptrdiff_t lower = centre + static_cast<std::ptrdiff_t>(x) * width;
  std::ptrdiff_t upper = centre - static_cast<std::ptrdiff_t>(x) * width;
  while (x <= y && x <= lastX) {
    if constexpr ((kImages & 0x01) != 0) pixels[below + x] = colour;
    if constexpr ((kImages & 0x02) != 0) pixels[below - x] = colour;
    if constexpr ((kImages & 0x04) != 0) pixels[above + x] = colour;
    if constexpr ((kImages & 0x08) != 0) pixels[above - x] = colour;
    if constexpr ((kImages & 0x10) != 0) pixels[lower + y] = colour;
    if constexpr ((kImages & 0x20) != 0) pixels[lower - y] = colour;
    if constexpr ((kImages & 0x40) != 0) pixels[upper + y] = colour;
    if constexpr ((kImages & 0x80) != 0) pixels[upper - y] = colour;
    if (decision < 0) {
      decision += 2 * x + 3;
    } else {
      decision += 2 * (x - y) + 5;
      --y;
      below -= width;
      above += width;
    }
    ++x;
    lower += width;
    upper -= width;
  }
  state = {x, y, decision};
}

using CircleRunFunction = void (*)(const DrawTarget&, int, int, CircleWalkState&, std::int64_t);

template <unsigned... kSets>
constexpr std::array<CircleRunFunction, sizeof...(kSets)> CircleRunTable(std::integer_sequence<unsigned, kSets...>) {
  return {&CircleRun<kSets>...};
}

// The run for each set of images, by its bits.
constexpr auto kCircleRuns = CircleRunTable(std::make_integer_sequence<unsigned, kAllImages + 1>{});

// The flat part of the ellipse's quadrant from x onwards, along x.
template <bool kClip>
void FlatSteps(Plotter<kClip>& plotter, std::int64_t rx2, std::int64_t ry2, std::int64_t x, std::int64_t y,
               std::int64_t decision, std::int64_t lastX) {
  Plotter<kClip> plot = plotter;
  while (ry2 * x <= rx2 * y && x <= lastX) {
    plot.PutFour(static_cast<int>(x), static_cast<int>(y));
    if (decision > 0) {
      decision -= 8 * rx2 * (y - 1);
      --y;
    }
    decision += 4 * ry2 * (2 * x + 3);
    ++x;
  }
  plotter.drawn = plot.drawn;
}

// The steep part from y onwards, along y.
template <bool kClip>
void SteepSteps(Plotter<kClip>& plotter, std::int64_t rx2, std::int64_t ry2, std::int64_t x, std::int64_t y,
                std::int64_t decision, std::int64_t lastY) {
  Plotter<kClip> plot = plotter;
  while (ry2 * x >= rx2 * y && y <= lastY) {
    plot.PutFour(static_cast<int>(x), static_cast<int>(y));
    if (decision > 0) {
      decision -= 8 * ry2 * (x - 1);
      --x;
    }
    decision += 4 * rx2 * (2 * y + 3);
    ++y;
  }
  plotter.drawn = plot.drawn;
}

constexpr std::int64_t kToTheEnd = INT64_MAX;

// The whole walk with every pixel tested: small clipped circles, and the walk
// the runs must match.
bool WalkClippedCircle(const DrawTarget& target, int centreX, int centreY, int radius) {
  Plotter<true> plot{target, centreX, centreY};
  CircleSteps(plot, radius);
  return plot.drawn;
}

// A circle wholly on the screen.
void WalkInsideCircle(const DrawTarget& target, int centreX, int centreY, int radius) {
  CircleWalkState state{0, radius, 1 - radius};
  CircleRun<kAllImages>(target, centreX, centreY, state, kToTheEnd);
}

template <bool kClip>
bool WalkEllipse(const DrawTarget& target, int centreX, int centreY, int radiusX, int radiusY) {
  Plotter<kClip> plot{target, centreX, centreY};
  const std::int64_t rx2 = static_cast<std::int64_t>(radiusX) * radiusX;
  const std::int64_t ry2 = static_cast<std::int64_t>(radiusY) * radiusY;
  // The flat part, from the top along x while the slope at the pixel is at most 1;
  // the decision is 4*F(x+1, y-1/2) with F(x,y) = ry^2 x^2 + rx^2 y^2 - rx^2 ry^2.
  FlatSteps(plot, rx2, ry2, 0, radiusY, 4 * ry2 + rx2 * (1 - 4 * std::int64_t{radiusY}), kToTheEnd);
  // The steep part the same way from the right end along y, with 4*F(x-1/2, y+1).
  SteepSteps(plot, rx2, ry2, radiusX, 0, 4 * rx2 + ry2 * (1 - 4 * std::int64_t{radiusX}), kToTheEnd);
  return kClip ? plot.drawn : true;
}

// Walking only what can show.
//
// Each part of the walk steps one coordinate u up from 0 (x, or y in the steep
// part) while the other, v, never grows, and v at any step has a closed form:
// the walk keeps v while the midpoint half a pixel below it is inside the curve,
// so v(u) is the largest v whose midpoint (u, v - 1/2) is inside. A step plots
// its mirror images at offsets (u, v) or (v, u) from the centre, and an offset
// can only show where the centre plus or minus it lies on the screen. Those
// offsets form at most two intervals along each axis, and because v is monotone
// the steps whose v lies in an interval form one interval of u as well. So the
// visible steps are a few intervals of u, and each is walked from its first
// step, with v and the decision computed there, exactly as the whole walk would
// have reached it. A circle of radius 32767 around the screen costs only the
// steps near its arcs on the screen.
struct StepRange {
  std::int64_t first;
  std::int64_t last;
};

// The largest q with q*q <= n (n >= 0).
std::int64_t SquareRootDown(std::int64_t n) {
  auto q = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
  while (q > 0 && q * q > n) --q;
  while ((q + 1) * (q + 1) <= n) ++q;
  return q;
}

// The largest v >= 1 with (2v - 1)^2 <= bound, or -1 when there is none.
std::int64_t LargestOddHalf(std::int64_t bound) {
  if (bound < 1) return -1;
  return (SquareRootDown(bound) + 1) / 2;
}

// The offsets d >= 0 at which centre + d or centre - d is inside 0..size-1: one
// interval when they meet (a centre on the screen), else up to two.
std::vector<StepRange> VisibleOffsets(int centre, int size) {
  StepRange right{std::max<std::int64_t>(0, -centre), std::int64_t{size} - 1 - centre};
  StepRange left{std::max<std::int64_t>(0, std::int64_t{centre} - size + 1), centre};
  if (left.first > right.first) std::swap(left, right);
  std::vector<StepRange> offsets;
  for (const StepRange& range : {left, right}) {
    if (range.first > range.last) continue;
    if (!offsets.empty() && range.first <= offsets.back().last + 1) {
      offsets.back().last = std::max(offsets.back().last, range.last);
    } else {
      offsets.push_back(range);
    }
  }
  return offsets;
}

// The steps u in 0..lastU whose v(u) lies in [low, high], v never growing.
template <typename V>
StepRange StepsWithValueIn(const V& v, std::int64_t lastU, StepRange values) {
  if (values.first > values.last) return {1, 0};
  // The first step with v <= high and the last with v >= low, by halving.
  std::int64_t lo = 0, hi = lastU + 1;
  while (lo < hi) {
    std::int64_t mid = lo + (hi - lo) / 2;
    if (v(mid) <= values.last)
      hi = mid;
    else
      lo = mid + 1;
  }
  const std::int64_t first = lo;
  lo = -1;
  hi = lastU;
  while (lo < hi) {
    std::int64_t mid = hi - (hi - lo) / 2;
    if (v(mid) >= values.first)
      lo = mid;
    else
      hi = mid - 1;
  }
  return {first, lo};
}

// The visible steps of one part of the ellipse, sorted and merged. uAlongX tells
// whether the walked coordinate is the horizontal offset of the part's images.
template <typename V>
std::vector<StepRange> VisibleSteps(const DrawTarget& target, int centreX, int centreY, const V& v, std::int64_t lastU,
                                    bool uAlongX) {
  const auto across = VisibleOffsets(centreX, target.width);
  const auto down = VisibleOffsets(centreY, target.height);
  const std::vector<StepRange>& direct = uAlongX ? across : down;
  std::vector<StepRange> ranges;
  for (const StepRange& values : uAlongX ? down : across) {
    const StepRange byValue = StepsWithValueIn(v, lastU, values);
    if (byValue.first > byValue.last) continue;
    for (const StepRange& steps : direct) {
      StepRange both{std::max(steps.first, byValue.first), std::min({steps.last, byValue.last, lastU})};
      if (both.first <= both.last) ranges.push_back(both);
    }
  }
  std::sort(ranges.begin(), ranges.end(), [](const StepRange& a, const StepRange& b) { return a.first < b.first; });
  std::vector<StepRange> merged;
  for (const StepRange& range : ranges) {
    if (!merged.empty() && range.first <= merged.back().last + 1) {
      merged.back().last = std::max(merged.back().last, range.last);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

// The circle's steps x in 0..lastU whose y = v(x) lies in values. v is -1 or at
// least 1, and v(x) >= y exactly while (2y-1)^2 <= 4(r^2 - x^2) - 3, so both
// ends of the interval are square roots.
StepRange CircleStepsWithYIn(std::int64_t r2, std::int64_t lastU, StepRange values) {
  const std::int64_t low = std::max<std::int64_t>(values.first, 1);
  const std::int64_t high = values.last;
  if (high < -1 || low > high) return {1, 0};
  StepRange steps{0, lastU};
  if (values.first > -1) {
    // The last step with v(x) >= low: 4x^2 <= 4r^2 - 3 - (2 low - 1)^2.
    const std::int64_t bound = 4 * r2 - 3 - (2 * low - 1) * (2 * low - 1);
    if (bound < 0) return {1, 0};
    steps.last = std::min(lastU, SquareRootDown(bound / 4));
  }
  if (high < lastU) {
    // The first step with v(x) <= high: 4x^2 > 4r^2 - 3 - (2 high + 1)^2, high
    // counting as 0 when it is -1 (v is never 0).
    const std::int64_t top = std::max<std::int64_t>(high, 0);
    const std::int64_t bound = 4 * r2 - 3 - (2 * top + 1) * (2 * top + 1);
    steps.first = bound < 0 ? 0 : SquareRootDown(bound / 4) + 1;
  }
  return steps;
}

// The steps at which an image's offset on one axis, sign * value (value being x,
// the step itself, or its y), puts it inside 0..size-1 from the centre.
StepRange CircleStepsInside(int centre, int size, int sign, bool valueIsY, std::int64_t r2, std::int64_t lastU) {
  const StepRange values = sign > 0 ? StepRange{-std::int64_t{centre}, std::int64_t{size} - 1 - centre}
                                    : StepRange{std::int64_t{centre} - size + 1, centre};
  if (valueIsY) return CircleStepsWithYIn(r2, lastU, values);
  return {std::max<std::int64_t>(0, values.first), std::min(lastU, values.last)};
}

bool WalkVisibleCircle(const DrawTarget& target, int centreX, int centreY, int radius) {
  const std::int64_t r2 = static_cast<std::int64_t>(radius) * radius;
  // v(x): the largest y with x^2 + (y - 1/2)^2 < r^2, that is (2y-1)^2 <= 4(r^2 - x^2 - 1) + 1.
  auto v = [r2](std::int64_t x) { return LargestOddHalf(4 * (r2 - x * x - 1) + 1); };
  const std::int64_t lastU = radius;
  // Images in the order CircleRun draws them: the column's sign and whether the
  // column is x (else y), then the row's sign (the row being the other one).
  struct Image {
    int columnSign;
    bool columnIsX;
    int rowSign;
  };
  constexpr Image kMirrors[8] = {{1, true, 1},  {-1, true, 1},  {1, true, -1},  {-1, true, -1},
                                 {1, false, 1}, {-1, false, 1}, {1, false, -1}, {-1, false, -1}};
  StepRange shown[8];
  std::array<std::int64_t, 16> ends;
  std::size_t endCount = 0;
  for (int i = 0; i < 8; ++i) {
    const Image& image = kMirrors[i];
    const StepRange column = CircleStepsInside(centreX, target.width, image.columnSign, !image.columnIsX, r2, lastU);
    const StepRange row = CircleStepsInside(centreY, target.height, image.rowSign, image.columnIsX, r2, lastU);
    shown[i] = {std::max(column.first, row.first), std::min(column.last, row.last)};
    if (shown[i].first > shown[i].last) continue;
    ends[endCount++] = shown[i].first;
    ends[endCount++] = shown[i].last + 1;
  }
  std::sort(ends.begin(), ends.begin() + endCount);
  endCount = static_cast<std::size_t>(std::unique(ends.begin(), ends.begin() + endCount) - ends.begin());
  bool drawn = false;
  CircleWalkState state{-1, 0, 0};
  for (std::size_t e = 0; e + 1 < endCount; ++e) {
    const std::int64_t first = ends[e];
    const std::int64_t last = ends[e + 1] - 1;
    unsigned images = 0;
    for (unsigned i = 0; i < 8; ++i) {
      if (shown[i].first <= first && first <= shown[i].last) images |= 1u << i;
    }
    if (images == 0) continue;
    if (state.x != first) {
      // Started where the whole walk would be at this step.
      const std::int64_t y = v(first);
      if (y < 0) continue;
      state = {first, y, (first + 1) * (first + 1) + y * y - y - r2};
    }
    if (state.x > state.y) break;  // past the octant's end
    drawn = true;
    kCircleRuns[images](target, centreX, centreY, state, last);
  }
  return drawn;
}

bool WalkVisibleEllipse(const DrawTarget& target, int centreX, int centreY, int radiusX, int radiusY) {
  Plotter<true> plot{target, centreX, centreY};
  const std::int64_t rx2 = static_cast<std::int64_t>(radiusX) * radiusX;
  const std::int64_t ry2 = static_cast<std::int64_t>(radiusY) * radiusY;
  // Flat part: v(x) is the largest y with F(x, y - 1/2) <= 0, that is
  // rx^2 (2y-1)^2 <= 4 ry^2 (rx^2 - x^2); the quotient keeps the square root whole.
  auto flatY = [rx2, ry2](std::int64_t x) { return LargestOddHalf(4 * ry2 * (rx2 - x * x) / rx2); };
  for (const StepRange& range : VisibleSteps(target, centreX, centreY, flatY, radiusX, true)) {
    const std::int64_t x = range.first;
    const std::int64_t y = flatY(x);
    if (y < 0) continue;
    const std::int64_t decision = 4 * ry2 * (x + 1) * (x + 1) + rx2 * (2 * y - 1) * (2 * y - 1) - 4 * rx2 * ry2;
    FlatSteps(plot, rx2, ry2, x, y, decision, range.last);
  }
  // Steep part: v(y) is the largest x with ry^2 (2x-1)^2 <= 4 rx^2 (ry^2 - y^2).
  auto steepX = [rx2, ry2](std::int64_t y) { return LargestOddHalf(4 * rx2 * (ry2 - y * y) / ry2); };
  for (const StepRange& range : VisibleSteps(target, centreX, centreY, steepX, radiusY, false)) {
    const std::int64_t y = range.first;
    const std::int64_t x = steepX(y);
    if (x < 0) continue;
    const std::int64_t decision = ry2 * (2 * x - 1) * (2 * x - 1) + 4 * rx2 * (y + 1) * (y + 1) - 4 * rx2 * ry2;
    SteepSteps(plot, rx2, ry2, x, y, decision, range.last);
  }
  return plot.drawn;
}

// Below this radius a clipped circle is walked whole: there is nothing to save,
// and the closed forms need a radius of at least one on both axes.
constexpr int kVisibleWalkRadius = 8;

}  // namespace

bool DrawClippedCircle(const DrawTarget& target, int cx, int cy, int radiusX, int radiusY, CircleWalk walk) {
  const bool whole = walk == CircleWalk::Whole || radiusY < kVisibleWalkRadius;
  if (radiusX == radiusY) {
    return whole ? WalkClippedCircle(target, cx, cy, radiusX) : WalkVisibleCircle(target, cx, cy, radiusX);
  }
  return whole ? WalkEllipse<true>(target, cx, cy, radiusX, radiusY)
               : WalkVisibleEllipse(target, cx, cy, radiusX, radiusY);
}

namespace {

// 5/6 of the radius, rounded half to even.
int VerticalRadiusOfMode13(int radius) {
  int quotient = radius * 5 / 6;
  int remainder = radius * 5 % 6;
  if (remainder > 3 || (remainder == 3 && quotient % 2 != 0)) ++quotient;
  return quotient;
}

}  // namespace

void DrawCircle(float centreX, float centreY, float radius, int colour) {
  int cx = RoundToInteger(centreX);
  int cy = RoundToInteger(centreY);
  int radiusX = RoundToInteger(radius);
  DrawTarget target = GraphicsTarget(colour);
  if (radiusX < 0) RaiseError(kIllegalFunctionCall);
  int radiusY = CurrentScreenMode() == 13 ? VerticalRadiusOfMode13(radiusX) : radiusX;

  // Nothing to walk when the circle's bounding box misses the screen.
  if (cx + radiusX < 0 || cx - radiusX >= target.width || cy + radiusY < 0 || cy - radiusY >= target.height) {
    return;
  }
  bool inside = cx - radiusX >= 0 && cx + radiusX < target.width && cy - radiusY >= 0 && cy + radiusY < target.height;
  bool drawn;
  if (!inside) {
    drawn = DrawClippedCircle(target, cx, cy, radiusX, radiusY, CircleWalk::VisibleArcs);
  } else if (radiusX == radiusY) {
    WalkInsideCircle(target, cx, cy, radiusX);
    drawn = true;
  } else {
    drawn = WalkEllipse<false>(target, cx, cy, radiusX, radiusY);
  }
  if (drawn) MarkScreenChanged();
}

}  // namespace pxm
