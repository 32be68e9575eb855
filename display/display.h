// The programs' choice of display: PXM_DISPLAY names one of the backends in the
// table of display.cpp ("window", the default, or "headless").
#pragma once

#include <string_view>

namespace pxm {

// Starts the backend PXM_DISPLAY names, titled with the program's name, and
// makes it the one in use. An unknown name, or a backend that cannot start, ends
// the program with status 2 and a message.
void StartDisplay(std::string_view programName);

}  // namespace pxm
