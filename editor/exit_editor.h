// The exit dialogue: restores the text screen and ends the editor.
#pragma once

namespace pxm {

// Ends the program. With nothing unsaved it says goodbye, waits for a key and
// clears the screen; the save question for unsaved changes is not built yet.
[[noreturn]] void ExitEditor();

}  // namespace pxm
