// The web page's display, made behind this one function, so that the display
// choice needs no Emscripten header.
#pragma once

#include <memory>
#include <string_view>

#include "services/display_backend.h"

namespace pxm {

// Shows the screen in the page's canvas (the element with id "screen") and takes
// its keys; the title goes to the page's title.
std::unique_ptr<DisplayBackend> MakeWebDisplay(std::string_view title);

}  // namespace pxm
