// Saving: the work file copied line for line over a picture file, under the
// current name or a new one. The copy goes beside its target and replaces it only
// when complete (the channels see to that), so a save that fails leaves the
// picture file as it was.
#pragma once

#include <string_view>

namespace pxm {

// Copies the work file over the named picture file. Channel 1 must be closed;
// it is closed again afterwards.
void CopyWorkFileTo(std::string_view target);

// "j" in the exit dialogue: saves under the current name, says so, waits for a
// key and ends the program.
[[noreturn]] void SavePicture();
// "u" in the exit dialogue and menu item 4: asks for a new name (taken as typed,
// upper-cased, with ".PXM" appended) and saves under it. From the exit dialogue
// it ends the program; from the menu it marks the picture saved, opens the work
// file for appending again and returns.
void SavePictureAs();

}  // namespace pxm
