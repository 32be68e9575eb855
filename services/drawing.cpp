// The parts of drawing every operation shares, and the single pixel. Lines and
// boxes live in draw_line.cpp, circles in draw_circle.cpp, the fill in flood_fill.cpp.
//
// Every operation first turns its coordinates (and radius) into integers and only
// then looks at the mode, the way arguments are evaluated before a call: a value
// out of range is error 6 even in text mode, and a radius of -40000 is error 6,
// not the negative-radius error 5.
#include "services/drawing.h"

#include <cstddef>

#include "services/draw_target.h"
#include "services/errors.h"
#include "services/rounding.h"
#include "services/screen.h"

namespace pxm {

std::uint8_t DrawnColour(int colour, int mode) {
  unsigned lowBits = static_cast<unsigned>(colour) & 0xFFu;
  if (mode == 12 && lowBits > 15) lowBits = 15;
  return static_cast<std::uint8_t>(lowBits);
}

DrawTarget GraphicsTarget(int colour) {
  int mode = CurrentScreenMode();
  if (mode == 0) RaiseError(kIllegalFunctionCall);
  const ModeGeometry& geometry = CurrentGeometry();
  return DrawTarget{ScreenPixels().data(), geometry.width, geometry.height, DrawnColour(colour, mode)};
}

void PlotPoint(float x, float y, int colour) {
  int px = RoundToInteger(x);
  int py = RoundToInteger(y);
  DrawTarget target = GraphicsTarget(colour);
  if (!target.Contains(px, py)) return;
  *target.At(px, py) = target.colour;
  MarkScreenChanged();
}

}  // namespace pxm
