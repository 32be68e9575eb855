// The SDL2 window is made behind this one function, so that the display choice
// needs no SDL header and only the window's own file talks to SDL.
#pragma once

#include <memory>
#include <string_view>

#include "services/display_backend.h"

namespace pxm {

// Opens the window titled with the program's name; a window that cannot be
// opened ends the program with a message.
std::unique_ptr<DisplayBackend> MakeSdlWindow(std::string_view title);

}  // namespace pxm
