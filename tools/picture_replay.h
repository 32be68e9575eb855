// Opening a picture file given by a path, checking its first field the way the
// editor does, and replaying it in its own screen mode. Used by pxrender and by
// the fuzz target, so both exercise exactly the editor's reading and drawing.
#pragma once

#include <string>
#include <string_view>

#include "picture/header.h"
#include "picture/renderer.h"

namespace pxm {

// Paths are the operating system's own (UTF-8) and may name any folder.

// Opens the file, reads the first field of line 1 and closes the channel again.
PictureKind CheckPictureFile(int channel, const std::string& path);

// Opens the file, reads its header, switches the screen to its mode and replays
// every record. The channel stays open so that its line count tells where an
// error struck; the caller closes it.
PictureHeader ReplayPictureFile(int channel, const std::string& path, RecordVariables& record);

}  // namespace pxm
