// The colour tables of the screen modes.
#pragma once

#include <array>

#include "services/screen.h"

namespace pxm {

// The 16 VGA colours (entries above 15 are black).
const std::array<Rgb, 256>& SixteenColourPalette();
// The default 256-colour palette of the VGA in mode 13.
const std::array<Rgb, 256>& VgaDefaultPalette();

}  // namespace pxm
