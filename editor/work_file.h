// The work file "NEWLINE.DAT": a copy of the picture file to which every drawing
// action is appended. Channel 1 holds it open for appending whenever the user
// can draw; the steps that read, copy or rewrite it close it first and open it
// for appending again when they are done. A running editor holds a lock on it,
// so a second editor in the same folder ends with error 55 before it changes
// anything; the work file an earlier run left is kept as "NEWLINE.BAK".
#pragma once

#include <string_view>

#include "picture/channels.h"
#include "services/traps.h"

namespace pxm {

// Labels and arms the function keys, gives the editor state its starting values,
// makes the work file and enters the key loop; never returns.
[[noreturn]] void StartEditing();
// StartEditing up to the key loop: afterwards channel 1 holds the work file for
// appending.
void PrepareEditing();

// Copies channel 1 to channel 2 line by line until the end of channel 1; each
// line goes across unchanged and ends with CR LF.
void CopyLines();
// A file named for a channel, and who chose its name.
struct ChannelFile {
  std::string_view name;
  NameFrom nameFrom;
};
// Opens from on channel 1 and to on channel 2, copies all lines and closes both.
void CopyFileLines(const ChannelFile& from, const ChannelFile& to);

// Whether the work file that a copy replaces is first kept as "NEWLINE.BAK".
enum class OldWorkFile { kKeep, kDrop };
// How a copy over the work file takes its source: line by line (a picture as
// anyone may have written it), or byte for byte in the kernel (TEST.DAT, just
// written by the header rewrite in whole lines, is its own line copy).
enum class SourceLines { kAsRead, kWrittenWhole };
// Copies from over the work file (editor.workFileName) as CopyFileLines does,
// under the work file's lock: error 55 when another editor holds it.
void CopyOverWorkFile(const ChannelFile& from, OldWorkFile old, SourceLines lines = SourceLines::kAsRead);
// The two halves of such a copy, for a copy that writes the new work file itself
// (the header rewrite, beside TEST.DAT). Opens the new work file on channel
// under the work file's lock; false, with nothing begun, where it would be the
// old work file written in place, which a copy that reads the old one cannot
// write.
bool OpenNewWorkFile(int channel);
// Puts the new work file on channel in the old one's place and closes it.
void PutNewWorkFileInPlace(int channel, OldWorkFile old);
// The work file as the editor made it: its lines are what a line copy of it
// writes, so a copy of it byte for byte, in the kernel, writes the same. Noted
// once the editor has made it (channel 1 holds it for appending); it stays
// the editor's own while only the editor appends to it or cuts it at a line
// start, and is forgotten when a header line it wrote holds bytes a line read
// would end at or stop at.
void NoteOwnWorkFile();
void ForgetOwnWorkFile();
void KeepOwnWorkFileAcrossCut(const FileIdentity& before, const FileIdentity& after);
// True when the file open on channel is the work file as the editor made it.
bool IsOwnWorkFile(int channel);
// Whether a line written into the work file keeps it the editor's own: no CR,
// LF or byte 0x1A in it.
bool KeepsLinesWhole(std::string_view line);

// Gives the locks up, as the end of the program does (for the benchmarks, which
// start the editor again and again in one process).
void ReleaseWorkFileLock();
// Beside the work file's lock the editor holds a shared one on its picture, so
// that pxnew does not replace a picture being edited (error 55). A save, which
// may give the name a new file, or a new name, takes it again.
void HoldPictureOpen();

// The commands that close, reopen or read the work file (help, redraw, menu,
// quick save: F1, F2, F3, F5) wait while one of these lives, that is while the
// work file is closed, being read, copied or rewritten. Their presses stay
// pending and run as soon as the work file is open for appending again.
class WorkFileBusy {
 public:
  WorkFileBusy() : hold_{1, 2, 3, 5} {}

 private:
  TrapHold hold_;
};

}  // namespace pxm
