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
// Walking is proportional to the radius; circles that reach past the screen test
// every pixel before writing it, the others are drawn without tests.
#include <cstdint>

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

  void Put(int x, int y) { *target.At(x, y) = target.colour; }
  // The four mirror images of (dx, dy) around the centre. When clipping, the two
  // rows and two columns are tested once for all four pixels.
  void PutFour(int dx, int dy) {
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

template <bool kClip>
bool WalkCircle(const DrawTarget& target, int centreX, int centreY, int radius) {
  Plotter<kClip> plot{target, centreX, centreY};
  int x = 0;
  int y = radius;
  // The midpoint test F(x+1, y-1/2) = (x+1)^2 + (y-1/2)^2 - r^2, less its
  // constant quarter, which never changes the sign for integer values.
  std::int64_t decision = 1 - radius;
  while (x <= y) {
    plot.PutFour(x, y);
    plot.PutFour(y, x);
    if (decision < 0) {
      decision += 2 * x + 3;
    } else {
      decision += 2 * (x - y) + 5;
      --y;
    }
    ++x;
  }
  return kClip ? plot.drawn : true;
}

template <bool kClip>
bool WalkEllipse(const DrawTarget& target, int centreX, int centreY, int radiusX, int radiusY) {
  Plotter<kClip> plot{target, centreX, centreY};
  const std::int64_t rx2 = static_cast<std::int64_t>(radiusX) * radiusX;
  const std::int64_t ry2 = static_cast<std::int64_t>(radiusY) * radiusY;

  // The flat part, from the top along x while the slope at the pixel is at most 1;
  // the decision is 4*F(x+1, y-1/2) with F(x,y) = ry^2 x^2 + rx^2 y^2 - rx^2 ry^2.
  std::int64_t x = 0;
  std::int64_t y = radiusY;
  std::int64_t decision = 4 * ry2 + rx2 * (1 - 4 * y);
  while (ry2 * x <= rx2 * y) {
    plot.PutFour(static_cast<int>(x), static_cast<int>(y));
    if (decision > 0) {
      decision -= 8 * rx2 * (y - 1);
      --y;
    }
    decision += 4 * ry2 * (2 * x + 3);
    ++x;
  }

  // The steep part the same way from the right end along y, with 4*F(x-1/2, y+1).
  x = radiusX;
  y = 0;
  decision = 4 * rx2 + ry2 * (1 - 4 * x);
  while (ry2 * x >= rx2 * y) {
    plot.PutFour(static_cast<int>(x), static_cast<int>(y));
    if (decision > 0) {
      decision -= 8 * ry2 * (x - 1);
      --x;
    }
    decision += 4 * rx2 * (2 * y + 3);
    ++y;
  }
  return kClip ? plot.drawn : true;
}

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
  if (radiusX == radiusY) {
    drawn = inside ? WalkCircle<false>(target, cx, cy, radiusX)
                   : WalkCircle<true>(target, cx, cy, radiusX);
  } else {
    drawn = inside ? WalkEllipse<false>(target, cx, cy, radiusX, radiusY)
                   : WalkEllipse<true>(target, cx, cy, radiusX, radiusY);
  }
  if (drawn) MarkScreenChanged();
}

}  // namespace pxm
