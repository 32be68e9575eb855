// The program's one window, made hidden, titled, then shown at its first size:
// the largest whole multiple of 640x480 that fits the usable desktop with the
// window manager's borders, centred in it.
#pragma once

#include <SDL.h>

#include <string_view>

namespace pxm {

// The window, drawn into through its own surface; null, with the reason on
// standard error, when it cannot be made or drawn. SDL's video has started.
SDL_Window* MakeFirstWindow(std::string_view title);
// Titles the window (UTF-8), both as the desktop's UTF-8 name and as the
// standard window name that every X tool reads.
void NameWindow(SDL_Window* window, std::string_view title);

}  // namespace pxm
