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
// A circle inside the screen is walked whole and drawn without tests; one that
// reaches past it is walked only over the steps that can show (see below), each
// pixel tested before it is written.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "services/draw_target.h"
#include "services/drawing.h"
#include "services/errors.h"
#include "services/rounding.h"
#include "services/screen.h"

namespace pxm {
namespace {

template <bool kClip>
struct Plotter {
  const DrawTarget& target;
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
  static bool Inside(int value, int limit) {
    return static_cast<unsigned>(value) < static_cast<unsigned>(limit);
  }
};

// The steps of the circle's octant from x onwards (y and the decision being
// those of the walk at that step), up to lastX or the end of the octant.
template <bool kClip>
void CircleSteps(Plotter<kClip>& plot, std::int64_t x, std::int64_t y, std::int64_t decision,
                 std::int64_t lastX) {
  while (x <= y && x <= lastX) {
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
}

// The flat part of the ellipse's quadrant from x onwards, along x.
template <bool kClip>
void FlatSteps(Plotter<kClip>& plot, std::int64_t rx2, std::int64_t ry2, std::int64_t x, std::int64_t y,
               std::int64_t decision, std::int64_t lastX) {
  while (ry2 * x <= rx2 * y && x <= lastX) {
    plot.PutFour(static_cast<int>(x), static_cast<int>(y));
    if (decision > 0) {
      decision -= 8 * rx2 * (y - 1);
      --y;
    }
    decision += 4 * ry2 * (2 * x + 3);
    ++x;
  }
}

// The steep part from y onwards, along y.
template <bool kClip>
void SteepSteps(Plotter<kClip>& plot, std::int64_t rx2, std::int64_t ry2, std::int64_t x, std::int64_t y,
                std::int64_t decision, std::int64_t lastY) {
  while (ry2 * x >= rx2 * y && y <= lastY) {
    plot.PutFour(static_cast<int>(x), static_cast<int>(y));
    if (decision > 0) {
      decision -= 8 * ry2 * (x - 1);
      --x;
    }
    decision += 4 * rx2 * (2 * y + 3);
    ++y;
  }
}

constexpr std::int64_t kToTheEnd = INT64_MAX;

template <bool kClip>
bool WalkCircle(const DrawTarget& target, int centreX, int centreY, int radius) {
  Plotter<kClip> plot{target, centreX, centreY};
  // The midpoint test F(x+1, y-1/2) = (x+1)^2 + (y-1/2)^2 - r^2, less its
  // constant quarter, which never changes the sign for integer values.
  CircleSteps(plot, 0, radius, 1 - radius, kToTheEnd);
  return kClip ? plot.drawn : true;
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
    if (v(mid) <= values.last) hi = mid; else lo = mid + 1;
  }
  const std::int64_t first = lo;
  lo = -1;
  hi = lastU;
  while (lo < hi) {
    std::int64_t mid = hi - (hi - lo) / 2;
    if (v(mid) >= values.first) lo = mid; else hi = mid - 1;
  }
  return {first, lo};
}

// The visible steps of one part, sorted and merged. uAlongX tells whether the
// walked coordinate is the horizontal offset of the part's (u, v) images; the
// circle plots both (u, v) and (v, u).
template <typename V>
std::vector<StepRange> VisibleSteps(const DrawTarget& target, int centreX, int centreY, const V& v,
                                    std::int64_t lastU, std::initializer_list<bool> uAlongX) {
  const auto across = VisibleOffsets(centreX, target.width);
  const auto down = VisibleOffsets(centreY, target.height);
  std::vector<StepRange> ranges;
  for (bool alongX : uAlongX) {
    const std::vector<StepRange>& direct = alongX ? across : down;
    for (const StepRange& values : alongX ? down : across) {
      const StepRange byValue = StepsWithValueIn(v, lastU, values);
      if (byValue.first > byValue.last) continue;
      for (const StepRange& steps : direct) {
        StepRange both{std::max(steps.first, byValue.first), std::min({steps.last, byValue.last, lastU})};
        if (both.first <= both.last) ranges.push_back(both);
      }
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

bool WalkVisibleCircle(const DrawTarget& target, int centreX, int centreY, int radius) {
  Plotter<true> plot{target, centreX, centreY};
  const std::int64_t r2 = static_cast<std::int64_t>(radius) * radius;
  // v(x): the largest y with x^2 + (y - 1/2)^2 < r^2, that is (2y-1)^2 <= 4(r^2 - x^2 - 1) + 1.
  auto v = [r2](std::int64_t x) { return LargestOddHalf(4 * (r2 - x * x - 1) + 1); };
  for (const StepRange& range : VisibleSteps(target, centreX, centreY, v, radius, {true, false})) {
    const std::int64_t x = range.first;
    const std::int64_t y = v(x);
    if (y < 0) continue;
    CircleSteps(plot, x, y, (x + 1) * (x + 1) + y * y - y - r2, range.last);
  }
  return plot.drawn;
}

bool WalkVisibleEllipse(const DrawTarget& target, int centreX, int centreY, int radiusX, int radiusY) {
  Plotter<true> plot{target, centreX, centreY};
  const std::int64_t rx2 = static_cast<std::int64_t>(radiusX) * radiusX;
  const std::int64_t ry2 = static_cast<std::int64_t>(radiusY) * radiusY;
  // Flat part: v(x) is the largest y with F(x, y - 1/2) <= 0, that is
  // rx^2 (2y-1)^2 <= 4 ry^2 (rx^2 - x^2); the quotient keeps the square root whole.
  auto flatY = [rx2, ry2](std::int64_t x) { return LargestOddHalf(4 * ry2 * (rx2 - x * x) / rx2); };
  for (const StepRange& range : VisibleSteps(target, centreX, centreY, flatY, radiusX, {true})) {
    const std::int64_t x = range.first;
    const std::int64_t y = flatY(x);
    if (y < 0) continue;
    const std::int64_t decision = 4 * ry2 * (x + 1) * (x + 1) + rx2 * (2 * y - 1) * (2 * y - 1) - 4 * rx2 * ry2;
    FlatSteps(plot, rx2, ry2, x, y, decision, range.last);
  }
  // Steep part: v(y) is the largest x with ry^2 (2x-1)^2 <= 4 rx^2 (ry^2 - y^2).
  auto steepX = [rx2, ry2](std::int64_t y) { return LargestOddHalf(4 * rx2 * (ry2 - y * y) / ry2); };
  for (const StepRange& range : VisibleSteps(target, centreX, centreY, steepX, radiusY, {false})) {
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
    return whole ? WalkCircle<true>(target, cx, cy, radiusX) : WalkVisibleCircle(target, cx, cy, radiusX);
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
  if (cx + radiusX < 0 || cx - radiusX >= target.width || cy + radiusY < 0 ||
      cy - radiusY >= target.height) {
    return;
  }
  bool inside = cx - radiusX >= 0 && cx + radiusX < target.width && cy - radiusY >= 0 &&
                cy + radiusY < target.height;
  bool drawn;
  if (!inside) {
    drawn = DrawClippedCircle(target, cx, cy, radiusX, radiusY, CircleWalk::VisibleArcs);
  } else if (radiusX == radiusY) {
    drawn = WalkCircle<false>(target, cx, cy, radiusX);
  } else {
    drawn = WalkEllipse<false>(target, cx, cy, radiusX, radiusY);
  }
  if (drawn) MarkScreenChanged();
}

}  // namespace pxm
