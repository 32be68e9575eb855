// The SDL2 window is made behind this one function, so that the display choice
// needs no SDL header and only the files of display/window/ talk to SDL. The
// function is the window module's one entry (display/window_module.h loads it).
#pragma once

#include "services/display_backend.h"

// Opens the window titled with the program's name (UTF-8); null, with the reason
// on standard error, when no window can be opened. The caller owns the window.
extern "C" pxm::DisplayBackend* PixmoraOpenWindow(const char* title);
