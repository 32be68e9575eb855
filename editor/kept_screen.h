// The screen as the last replay of the work file left it, kept so that a redraw
// replays only the records added since.
#pragma once

#include <cstddef>

#include "picture/channels.h"

namespace pxm {

// Replays the picture or work file on channel 1, open for input and standing
// after its header, onto the screen already switched to the picture's mode, into
// the record variables. When a screen is kept for this mode and soft-key line
// and the file is still the one it was kept for, with nothing added to it but
// the editor's own records, that screen is put back and only the records after
// it are replayed; otherwise every record is. Either way the screen it leaves is
// kept for the next replay.
void ReplayFromKeptScreen();

// A file copied line by line into a new one: the picture into the work file, or
// the work file through the header rewrite.
struct RecordsCopy {
  FileIdentity from;
  // Where the records began in from, or -1 when the header went across with
  // them unchanged, so that they begin where the kept replay found them.
  long long recordsStart = -1;
  // The copy took every byte of from: no byte 0x1A cut it short. A replay that
  // read all of from shows that as well.
  bool wholeFileCopied = false;
  FileIdentity to;
};
// The kept screens follow the records into the new file when they are the old
// records; any doubt drops them.
void KeepScreensAcrossCopy(const RecordsCopy& copy);

// The work file cut back to at (a take-back), with the offset of its first
// record: the kept screens whose replay stopped before the cut stay.
struct RecordsCut {
  FileIdentity before;
  long long recordsStart = 0;
  long long at = 0;
  FileIdentity after;
};
void KeepScreensAcrossCut(const RecordsCut& cut);

// The last offset before offset where a kept screen's replay stopped, in the
// work file open for input on channel, with its first record at recordsStart:
// a record begins there. recordsStart when no kept screen fits.
long long KeptRecordStartBefore(int channel, long long recordsStart, long long offset);

// From now on long replays keep the screens of more checkpoints, for the
// redraws after take-backs.
void KeepCheckpointsForTakeBacks();

// Drops every kept screen: the next redraw replays the whole work file.
void ForgetKeptScreens();

// The bytes the pixels of the kept screens take, packed ones as packed.
std::size_t KeptScreenBytes();

}  // namespace pxm
