// The screen as the last replay of the work file left it, kept so that a redraw
// replays only the records added since.
#pragma once

#include "picture/channels.h"

namespace pxm {

// Replays the work file on channel 1, open for input and standing after its
// header, onto the screen already switched to the picture's mode, into the
// record variables. When a screen is kept for this mode and soft-key line and
// the work file is still the one it was kept for, with nothing added to it but
// the editor's own records, that screen is put back and only the records after
// it are replayed; otherwise every record is. Either way the screen it leaves
// is kept for the next redraw.
void ReplayWorkFile();

// What the header rewrite tells about the work file it replaced: the old file,
// where its records began, whether the copy took every byte of it (no byte 0x1A
// cut it short), and the new file.
struct WorkFileRewrite {
  FileIdentity before;
  long long recordsStart = 0;
  bool wholeFileCopied = false;
  FileIdentity after;
};
// The kept screens follow the records into the new work file when its records
// are the old ones; any doubt drops them.
void KeepScreensAcrossRewrite(const WorkFileRewrite& rewrite);

// Drops every kept screen: the next redraw replays the whole work file.
void ForgetKeptScreens();

}  // namespace pxm
