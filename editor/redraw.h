// The full redraw: the only way back to the recorded picture once the marker,
// a preview or a dialogue screen has painted over it.
#pragma once

namespace pxm {

// Clears the screen, reads the work file's header back into the editor state,
// switches to its screen mode, replays the records (only those added since the
// last redraw, where it can) and opens the work file for appending again; the refresh it requests brings back the
// status line and the marker or preview. The F2 command.
void RedrawPicture();

}  // namespace pxm
