// The opening screen both programs show before their first question: a title bar
// across the top row, one line on what the program does, and the request for a key.
#pragma once

#include <string_view>

namespace pxm {

// Prints the banner on the current text screen (code page 437 texts); the caller
// waits for the key.
void PrintBanner(std::string_view title, std::string_view purpose);

}  // namespace pxm
