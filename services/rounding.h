// Wherever an integer is needed (pixel, colour, text row and column, screen mode,
// channel number) a single-precision value is rounded to the nearest integer, a
// half going to the even neighbour.
#pragma once

namespace pxm {

// Rounds half to even; a value outside -32768...32767 (or not a number) is error 6.
int RoundToInteger(float value);

}  // namespace pxm
