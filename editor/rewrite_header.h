// Leaving the settings menu after a header item: the work file's lines 6 to 8
// take the title, the description and the screen mode from memory.
#pragma once

namespace pxm {

// Rewrites the work file through "TEST.DAT", which stays on disk; the records
// follow unchanged. Expects channel 1 appending to the work file and leaves it
// so; marks the picture unsaved.
void RewriteHeader();

}  // namespace pxm
