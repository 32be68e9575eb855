// Snapshots of the screen: NAME.png, the frame exactly as the window shows it
// before scaling, and NAME.txt, the text cells in UTF-8, one line per text row,
// trailing blanks removed.
#pragma once

#include <string>

#include "services/frame.h"

namespace pxm {

// False when either file cannot be written completely. The first form takes the
// current screen, the second the frame a display was handed.
bool WriteSnapshot(const std::string& name);
bool WriteSnapshot(const std::string& name, const Frame& frame);
std::string TextDump();

}  // namespace pxm
