// The exit dialogue: Esc in the key loop, or a failed header check at start-up.
#pragma once

namespace pxm {

// Ends the program. With unsaved changes it asks "Speichern? (j/n/u)" until one
// of the three is typed and saves under the current name, under a new one, or
// not at all; with nothing unsaved it says goodbye. Each end waits for a key and
// clears the screen.
[[noreturn]] void ExitEditor();

}  // namespace pxm
