// Snapshots of the screen: NAME.png, the frame exactly as the window shows it
// before scaling, and NAME.txt, the text cells in UTF-8, one line per text row,
// trailing blanks removed.
#pragma once

#include <string>

namespace pxm {

void WriteSnapshot(const std::string& name);
std::string TextDump();

}  // namespace pxm
