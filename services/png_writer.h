// Writes a frame as an 8-bit RGB PNG, checking every write and the close.
#pragma once

#include <string>

#include "services/display_backend.h"

namespace pxm {

// scale 1 writes the native size; a larger scale enlarges each pixel, and modes 0
// and 13 are stretched to 4:3 as a VGA monitor shows them. Returns false (and
// removes the file) when the file cannot be written completely.
bool WritePng(const std::string& path, const Frame& frame, int scale = 1);
// The same, telling why it failed: 0 when written, else the error table's code (a
// target that is not a plain file, such as a folder or a device, is 75).
int WritePngFile(const std::string& path, const Frame& frame, int scale = 1);

}  // namespace pxm
