// The SDL2 window is made behind this one function, so that the display choice
// needs no SDL header and only the files of display/window/ talk to SDL.
#pragma once

#include <memory>
#include <string_view>

#include "services/display_backend.h"

namespace pxm {

// Opens the window titled with the program's name; null, with the reason on
// standard error, when no window can be opened.
std::unique_ptr<DisplayBackend> MakeSdlWindow(std::string_view title);

}  // namespace pxm
