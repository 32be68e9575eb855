// The window lives in a module of its own (display/window/), loaded only when a
// program opens it, so a run on the headless display loads no SDL, X or sound
// library at all.
#pragma once

#include <memory>
#include <string_view>

#include "services/display_backend.h"

namespace pxm {

// Loads the window module and opens the window; null, with the reason on
// standard error, when the module cannot be loaded or no window can be opened.
std::unique_ptr<DisplayBackend> OpenWindow(std::string_view title);

}  // namespace pxm
