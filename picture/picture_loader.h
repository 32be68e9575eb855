// Loading a picture: its first field checked, its header read, the screen put
// in its mode and its records replayed. The editor's start, its redraw and
// pxrender all load a picture through these steps; the editor takes them one at
// a time, since it shows screens of its own between them.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "files/file_replacement.h"
#include "picture/header.h"
#include "picture/renderer.h"

namespace pxm {

// A picture file as the operating system names it (UTF-8, any folder), and who
// chose the name.
struct PictureFile {
  std::string path;
  NameFrom nameFrom = NameFrom::kUser;
};

// The file of a name the programs take in the current folder: code page 437,
// without a folder part (error 64 otherwise).
PictureFile PictureInCurrentFolder(std::string_view name, NameFrom from = NameFrom::kUser);

// Opens the file, reads the first field of line 1 into firstField, closes the
// channel again and says what kind of file it is.
PictureKind CheckPictureFile(int channel, const PictureFile& file, std::string& firstField);
PictureKind CheckPictureFile(int channel, const PictureFile& file);

// Opens the file for reading and reads its header; the channel then stands at
// the first record.
PictureHeader OpenPicture(int channel, const PictureFile& file);

// Switches the screen to a header's mode, which clears it.
void EnterPictureMode(float screenMode);

// All the steps: opens the file, reads its header, switches the screen to its
// mode and replays every record. The channel stays open so that its line count
// tells where an error struck; the caller closes it.
PictureHeader ReplayPictureFile(int channel, const PictureFile& file, RecordVariables& record);
// ReplayPictureFile that stops once the replay has taken budget, leaving on the
// screen what it drew so far. True when it replayed to the end.
bool ReplayPictureFileWithin(int channel, const PictureFile& file, RecordVariables& record,
                             std::chrono::steady_clock::duration budget);

}  // namespace pxm
