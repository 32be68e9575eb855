// The full redraw: the only way back to the recorded picture once the marker,
// a preview or a dialogue screen has painted over it.
#pragma once

namespace pxm {

// Clears the screen, reads the work file's header back into the editor state,
// switches to its screen mode, replays the records (only those added since the
// last redraw, where it can) and opens the work file for appending again; the refresh it requests brings back the
// status line and the marker or preview. The F2 command.
void RedrawPicture();

// The load replayed the picture with the soft-key line hidden, as the help and
// the menu redraw it; F2, the fill and a take-back redraw with it shown. Replays
// the work file once as they would, only to keep that screen, and puts back
// the screen and the editor state as they were: the first of those keys then
// replays nothing. A replay the soft-key line refuses keeps nothing; the key
// itself then meets the refusal. A file that fails ends in the error report.
void ReplayAheadForFirstRedraw();

}  // namespace pxm
