// What the drawing operations share: the framebuffer of the current graphics mode
// and a colour already reduced to what that mode draws. Only the drawing files use
// it; callers go through services/drawing.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pxm {

struct DrawTarget {
  std::uint8_t* pixels;  // row by row, width bytes per row
  int width;
  int height;
  std::uint8_t colour;  // as drawn: low 8 bits, and at most 15 in mode 12

  bool Contains(int x, int y) const {
    return static_cast<unsigned>(x) < static_cast<unsigned>(width) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(height);
  }
  std::uint8_t* At(int x, int y) const { return pixels + static_cast<std::ptrdiff_t>(y) * width + x; }
};

// The colour a mode draws for a colour number: its low 8 bits (negative numbers
// included, so -1 is 255), and colours above 15 as 15 in the 16-colour mode 12.
std::uint8_t DrawnColour(int colour, int mode);

// The framebuffer of the current mode with the colour as drawn; error 5 in the
// text mode 0, which has no pixels to draw on.
DrawTarget GraphicsTarget(int colour);

}  // namespace pxm
