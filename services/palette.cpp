// The VGA's default 256-colour palette is built the way the BIOS loads it: the
// 16 standard colours, a grey ramp of 16 steps, then nine groups of 24 hues
// (three brightness levels, each at high, medium and low saturation), and eight
// black entries. Each hue group walks the colour wheel blue, magenta, red,
// yellow, green, cyan and back towards blue, raising or lowering one channel at
// a time through five values between the group's minimum and maximum.
// The DAC holds 6-bit values; they become 8-bit with rounding so that 63 is 255.
#include "services/palette.h"

#include <cstdint>

namespace pxm {
namespace {

std::uint8_t EightBitFromSix(int value) { return static_cast<std::uint8_t>((value * 255 + 31) / 63); }

Rgb FromSixBit(int r, int g, int b) { return {EightBitFromSix(r), EightBitFromSix(g), EightBitFromSix(b)}; }

constexpr int kSixteen[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                                 {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                 {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

std::array<Rgb, 256> MakeSixteen() {
  std::array<Rgb, 256> palette{};
  for (int i = 0; i < 16; ++i) palette[i] = FromSixBit(kSixteen[i][0], kSixteen[i][1], kSixteen[i][2]);
  return palette;
}

// One group of 24 hues over the five-value ramp v[0] (minimum) to v[4] (maximum).
void AppendHueGroup(std::array<Rgb, 256>& palette, int& next, const int (&v)[5]) {
  const int lo = v[0], hi = v[4];
  // Blue up front; red rises, then blue falls; green rises, then red falls; blue
  // rises, then green falls (the last step returns to the start).
  for (int i = 0; i < 4; ++i) palette[next++] = FromSixBit(v[i], lo, hi);  // blue -> magenta
  for (int i = 4; i > 0; --i) palette[next++] = FromSixBit(hi, lo, v[i]);  // magenta -> red
  for (int i = 0; i < 4; ++i) palette[next++] = FromSixBit(hi, v[i], lo);  // red -> yellow
  for (int i = 4; i > 0; --i) palette[next++] = FromSixBit(v[i], hi, lo);  // yellow -> green
  for (int i = 0; i < 4; ++i) palette[next++] = FromSixBit(lo, hi, v[i]);  // green -> cyan
  for (int i = 4; i > 0; --i) palette[next++] = FromSixBit(lo, v[i], hi);  // cyan -> blue
}

std::array<Rgb, 256> MakeVgaDefault() {
  std::array<Rgb, 256> palette = MakeSixteen();
  constexpr int kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) palette[16 + i] = FromSixBit(kGreys[i], kGreys[i], kGreys[i]);
  constexpr int kRamps[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  int next = 32;
  for (const auto& ramp : kRamps) AppendHueGroup(palette, next, ramp);
  // Entries 248-255 stay black.
  return palette;
}

}  // namespace

const std::array<Rgb, 256>& SixteenColourPalette() {
  static const std::array<Rgb, 256> palette = MakeSixteen();
  return palette;
}

const std::array<Rgb, 256>& VgaDefaultPalette() {
  static const std::array<Rgb, 256> palette = MakeVgaDefault();
  return palette;
}

}  // namespace pxm
