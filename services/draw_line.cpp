// Straight lines, outlined boxes and filled boxes.
//
// A line walks its major axis (the one with the larger extent; x when both are
// equal) from the end with the smaller major coordinate, so both endpoint orders
// give the same pixels. At major step t of a steps, with b the minor extent, the
// minor offset is the nearest integer to t*b/a; an exact half goes back towards the
// starting end: offset(t) = floor((2*t*b + a - 1) / (2*a)). This is Bresenham's
// walk with the decision "step only when strictly past the half".
//
// Clipping uses the closed form: the offset never decreases, so the steps whose
// pixel lies on the screen form one interval, found in O(1) by solving the formula
// for the first and last visible step. The walk then starts there with the error
// term the unclipped walk would have had, so a clipped line is exactly the visible
// part of the whole line, and it costs only its visible pixels.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "services/draw_target.h"
#include "services/drawing.h"
#include "services/rounding.h"
#include "services/screen.h"

namespace pxm {
namespace {

std::int64_t FloorDiv(std::int64_t numerator, std::int64_t denominator) {
  std::int64_t quotient = numerator / denominator;
  if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) --quotient;
  return quotient;
}

std::int64_t CeilDiv(std::int64_t numerator, std::int64_t denominator) { return -FloorDiv(-numerator, denominator); }

// One line in axis-neutral terms: major coordinate from majorStart for majorSteps
// steps, minor coordinate from minorStart moving by minorSign, minorSteps in all.
struct Walk {
  int majorStart;
  int minorStart;
  int majorSteps;  // a >= 1
  int minorSteps;  // b, 0 <= b <= a
  int minorSign;   // +1 or -1
  int majorLimit;  // screen size along each axis
  int minorLimit;
  std::ptrdiff_t majorStride;  // bytes between neighbours along each axis
  std::ptrdiff_t minorStride;
};

// The first step whose offset is at least k (for 0 < k <= b).
std::int64_t FirstStepWithOffset(std::int64_t k, std::int64_t a, std::int64_t b) {
  return CeilDiv(2 * a * k - a + 1, 2 * b);
}

// Draws the visible steps of a walk; returns whether any pixel was visible.
bool DrawWalk(const DrawTarget& target, const Walk& w) {
  const std::int64_t a = w.majorSteps;
  const std::int64_t b = w.minorSteps;

  // Steps whose major coordinate is on the screen.
  std::int64_t first = std::max<std::int64_t>(0, -static_cast<std::int64_t>(w.majorStart));
  std::int64_t last = std::min<std::int64_t>(a, static_cast<std::int64_t>(w.majorLimit) - 1 - w.majorStart);

  // Offsets whose minor coordinate is on the screen: minorStart + sign*offset in 0..limit-1.
  std::int64_t lowOffset, highOffset;
  if (w.minorSign > 0) {
    lowOffset = -static_cast<std::int64_t>(w.minorStart);
    highOffset = static_cast<std::int64_t>(w.minorLimit) - 1 - w.minorStart;
  } else {
    lowOffset = static_cast<std::int64_t>(w.minorStart) - (w.minorLimit - 1);
    highOffset = w.minorStart;
  }
  lowOffset = std::max<std::int64_t>(lowOffset, 0);
  highOffset = std::min<std::int64_t>(highOffset, b);
  if (lowOffset > highOffset) return false;
  if (b > 0) {
    if (lowOffset > 0) first = std::max(first, FirstStepWithOffset(lowOffset, a, b));
    if (highOffset < b) last = std::min(last, FirstStepWithOffset(highOffset + 1, a, b) - 1);
  }
  if (first > last) return false;

  // The unclipped walk's state at step 'first'. The remainder stays below 2a, so
  // the loop itself runs on plain ints.
  const std::int64_t numerator = 2 * first * b + a - 1;
  const std::int64_t offset = numerator / (2 * a);
  const int denominator = static_cast<int>(2 * a);
  const int increment = static_cast<int>(2 * b);
  int remainder = static_cast<int>(numerator % (2 * a));

  std::uint8_t* pixel =
      target.pixels + (w.majorStart + first) * w.majorStride + (w.minorStart + w.minorSign * offset) * w.minorStride;
  const std::ptrdiff_t majorMove = w.majorStride;
  const std::ptrdiff_t minorMove = w.minorSign * w.minorStride;
  const std::uint8_t colour = target.colour;
  for (std::int64_t count = last - first + 1; count > 0; --count) {
    *pixel = colour;
    pixel += majorMove;
    remainder += increment;
    if (remainder >= denominator) {
      remainder -= denominator;
      pixel += minorMove;
    }
  }
  return true;
}

bool DrawStraightLine(const DrawTarget& target, int x1, int y1, int x2, int y2) {
  int dx = x2 - x1;
  int dy = y2 - y1;
  if (dx == 0 && dy == 0) {
    if (!target.Contains(x1, y1)) return false;
    *target.At(x1, y1) = target.colour;
    return true;
  }
  Walk walk;
  if (std::abs(dx) >= std::abs(dy)) {
    if (dx < 0) {
      std::swap(x1, x2);
      std::swap(y1, y2);
      dx = -dx;
      dy = -dy;
    }
    walk = Walk{x1, y1, dx, std::abs(dy), dy < 0 ? -1 : 1, target.width, target.height, 1, target.width};
  } else {
    if (dy < 0) {
      std::swap(x1, x2);
      std::swap(y1, y2);
      dx = -dx;
      dy = -dy;
    }
    walk = Walk{y1, x1, dy, std::abs(dx), dx < 0 ? -1 : 1, target.height, target.width, target.width, 1};
  }
  return DrawWalk(target, walk);
}

// Fills rows top..bottom between left and right (all inclusive), clipped.
bool FillRectangle(const DrawTarget& target, int left, int top, int right, int bottom) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, target.width - 1);
  bottom = std::min(bottom, target.height - 1);
  if (left > right || top > bottom) return false;
  const std::size_t length = static_cast<std::size_t>(right - left + 1);
  for (int y = top; y <= bottom; ++y) std::memset(target.At(left, y), target.colour, length);
  return true;
}

// Draws column x from top to bottom (inclusive), clipped.
bool DrawColumn(const DrawTarget& target, int x, int top, int bottom) {
  if (x < 0 || x >= target.width) return false;
  top = std::max(top, 0);
  bottom = std::min(bottom, target.height - 1);
  if (top > bottom) return false;
  std::uint8_t* pixel = target.At(x, top);
  const std::ptrdiff_t stride = target.width;
  const std::uint8_t colour = target.colour;
  for (int count = bottom - top + 1; count > 0; --count, pixel += stride) *pixel = colour;
  return true;
}

bool DrawBoxOutline(const DrawTarget& target, int left, int top, int right, int bottom) {
  // The two rows take the corners; the columns only the pixels between them, so
  // a box one pixel high or wide is drawn without covering any pixel twice.
  bool drawn = FillRectangle(target, left, top, right, top);
  if (bottom != top) drawn |= FillRectangle(target, left, bottom, right, bottom);
  drawn |= DrawColumn(target, left, top + 1, bottom - 1);
  if (right != left) drawn |= DrawColumn(target, right, top + 1, bottom - 1);
  return drawn;
}

}  // namespace

void DrawLine(float x1, float y1, float x2, float y2, int colour, LineShape shape) {
  int px1 = RoundToInteger(x1);
  int py1 = RoundToInteger(y1);
  int px2 = RoundToInteger(x2);
  int py2 = RoundToInteger(y2);
  DrawTarget target = GraphicsTarget(colour);

  bool drawn = false;
  if (shape == LineShape::Line) {
    drawn = DrawStraightLine(target, px1, py1, px2, py2);
  } else {
    int left = std::min(px1, px2), right = std::max(px1, px2);
    int top = std::min(py1, py2), bottom = std::max(py1, py2);
    drawn = shape == LineShape::FilledBox ? FillRectangle(target, left, top, right, bottom)
                                          : DrawBoxOutline(target, left, top, right, bottom);
  }
  if (drawn) MarkScreenChanged();
}

}  // namespace pxm
