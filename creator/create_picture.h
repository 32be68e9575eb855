// pxnew: asks for a name, a title and a description and writes a new picture
// file of the eight header lines, in screen mode 12, with no records.
#pragma once

#include "picture/picture_name.h"

namespace pxm {

// Exit statuses: a refused name, and a file that could not be written.
constexpr int kCreatorRefusedStatus = kRefusedNameStatus;
constexpr int kCreatorFileErrorStatus = 1;

// Runs the whole dialogue and ends the program.
[[noreturn]] void RunCreator();

}  // namespace pxm
