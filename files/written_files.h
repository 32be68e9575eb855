// A note that files reached the disk: set where the programs sync a file or
// append to one, taken by a display whose storage must be written back by hand
// (the web page's, whose folder lives in the browser's own storage).
#pragma once

namespace pxm {

void NoteFilesWritten();
// True once after files were written since the last call.
bool TakeFilesWritten();

}  // namespace pxm
