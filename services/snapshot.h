// Snapshots of the screen: NAME.png, the frame exactly as the window shows it
// before scaling, and NAME.txt, the text cells in UTF-8, one line per text row,
// trailing blanks removed.
#pragma once

#include <string>

namespace pxm {

// False when either file cannot be written completely.
bool WriteSnapshot(const std::string& name);
std::string TextDump();

}  // namespace pxm
