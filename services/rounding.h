// Wherever an integer is needed (pixel, colour, text row and column, screen mode,
// channel number) a single-precision value is rounded to the nearest integer, a
// half going to the even neighbour.
#pragma once

namespace pxm {

// Error 6, raised out of line so the rounding itself stays small.
[[noreturn]] void RaiseRoundingOverflow();

// Rounds half to even; a value outside -32768...32767 (or not a number) is error 6.
//
// Adding and taking away 1.5 * 2^52 leaves a double with no fraction bits, so the
// addition itself rounds, half to even, as the default rounding mode does; every
// float in range converts to double exactly. The range test runs on the rounded
// value, so -32768.5 (even: -32768) is still accepted while 32767.5 (even: 32768)
// is not; NaN fails both comparisons and infinities stay infinite.
inline int RoundToInteger(float value) {
  constexpr double kShift = 6755399441055744.0;
  double rounded = (static_cast<double>(value) + kShift) - kShift;
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) RaiseRoundingOverflow();
  return static_cast<int>(rounded);
}

}  // namespace pxm
