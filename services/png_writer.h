// Writes a frame as an 8-bit RGB PNG, checking every write and the close.
#pragma once

#include <string>

#include "services/display_backend.h"

namespace pxm {

// scale 1 writes the native size; a larger scale enlarges each pixel, and modes 0
// and 13 are stretched to 4:3 as a VGA monitor shows them. Returns false (and
// removes the file) when the file cannot be written completely.
bool WritePng(const std::string& path, const Frame& frame, int scale = 1);

}  // namespace pxm
