// The first stage of the editor: banner, name entry, header check, and the
// loading of the picture, which ends with the picture drawn in its screen mode
// and channel 1 still open on the picture file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pxm {

// A picture named on the command line opens at once: no key is waited for
// before it is drawn, unless its header test fails and says so.
enum class StartPace { kAsking, kAtOnce };

// For a picture named on the command line: makes the picture's folder the
// current one, so the work file, the error report and the saves go where the
// picture is, and returns its file name in code page 437 as the editor keeps
// it. A path that names no file, a folder that cannot be entered or a name
// without a code page 437 form is said on standard error; then nullopt, and
// failure holds the message (UTF-8, without the program's name) for the window.
std::optional<std::string> EnterPictureFolder(std::string_view path, std::string& failure);

void ShowBanner();
// Reads the name into editor.fileName; a refused entry sounds the bell and ends
// the program.
void AskPictureName();
// Reads the first field of the file; anything but "PXM10" ends the editor
// through the exit dialogue.
void CheckPictureHeader(StartPace pace = StartPace::kAsking);
void LoadPicture(StartPace pace = StartPace::kAsking);

}  // namespace pxm
