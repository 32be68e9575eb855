// The whole run of the editor, with the error report armed around it.
#pragma once

namespace pxm {

// Never returns: every way through the editor ends the program.
[[noreturn]] void RunEditor();

}  // namespace pxm
