// The picture names users type at start-up and in save-as: the file name is the
// entry with the letters a to z upper-cased and ".PXM" appended. The start-ups
// of both programs take only short names without a point, as DOS file names are.
#pragma once

#include <string>
#include <string_view>

namespace pxm {

constexpr std::size_t kMaxPictureNameLength = 8;
// Exit status after a refused name: nothing was opened or written, so whoever
// started the program must not take the run for a success.
constexpr int kRefusedNameStatus = 1;

// False for an empty entry, one longer than eight characters, or one with ".".
bool IsAcceptablePictureName(std::string_view entry);
// "haus" gives "HAUS.PXM"; other characters than a to z stay as they are.
std::string PictureFileName(std::string_view entry);

// The name entry of both start-ups: asks for the name (the entry line starts with
// "? ") and returns the file name. A refused entry sounds the bell and ends the
// program, leaving what was typed on the screen.
std::string AskPictureFileName();

}  // namespace pxm
