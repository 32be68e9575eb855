// The code page 437 glyphs, one byte per pixel row with the leftmost pixel in
// the high bit, generated at build time from the VGA console fonts.
#pragma once

#include <cstdint>

namespace pxm {

extern const std::uint8_t kFont8x16[256][16];
extern const std::uint8_t kFont8x8[256][8];

}  // namespace pxm
