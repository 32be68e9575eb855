// The first stage of the editor: banner, name entry, header check, and the
// loading of the picture, which ends with the picture drawn in its screen mode
// and channel 1 still open on the picture file.
#pragma once

namespace pxm {

void ShowBanner();
// Reads the name into editor.fileName; a refused entry sounds the bell and ends
// the program.
void AskPictureName();
// Reads the first field of the file; anything but "PXM10" ends the editor
// through the exit dialogue.
void CheckPictureHeader();
void LoadPicture();

}  // namespace pxm
