// Where the records of the work file begin is read as the replay reads them and
// then kept: the editor knows what it appends and what it cuts, so the next
// take-back reads only the records appended since, and only a work file changed
// some other way (the header rewrite's new file, a change from outside) is read
// again. Reading starts where a kept screen's replay stopped, a record start
// near the end, and goes further back, to the next such place or to the first
// record, only once the take-backs reach it. The file can be cut only at a line
// end; a record that begins inside a line goes back with the one before.
#include "editor/undo_redo.h"

#include <limits>
#include <string>
#include <vector>

#include "editor/editor_state.h"
#include "editor/kept_screen.h"
#include "editor/redraw.h"
#include "editor/work_file.h"
#include "picture/channels.h"
#include "picture/fields.h"
#include "picture/picture_loader.h"
#include "picture/renderer.h"
#include "services/errors.h"
#include "services/keyboard.h"

namespace pxm {
namespace {

struct RecordStarts {
  bool known = false;
  // The work file when last read or changed by the editor.
  FileIdentity file;
  long long appendedMark = 0;  // AppendedTo(file).bytes at that time
  long long recordsStart = 0;  // offset of the first record
  // The record starts from origin on, a record start itself.
  long long origin = 0;
  std::vector<long long> starts;
};

struct History {
  RecordStarts records;
  // The records taken back, the last one last: each as its bytes.
  std::vector<std::string> takenBack;
};

History& Kept() {
  static History history;
  return history;
}

// True when the work file is the one last read, with nothing added but the
// editor's own records.
bool OnlyOwnAdditions(const RecordStarts& records, const FileIdentity& now) {
  if (!records.known || !now.SameFile(records.file)) return false;
  const Appended appended = AppendedTo(now);
  const long long added = appended.bytes - records.appendedMark;
  const long long lastWritten = added == 0 ? records.file.modifiedNs : appended.modifiedNs;
  return now.size == records.file.size + added && now.modifiedNs == lastWritten;
}

void NoteFile(RecordStarts& records, const FileIdentity& file) {
  records.file = file;
  records.appendedMark = AppendedTo(file).bytes;
  records.known = true;
}

// The errors the replay raises on a line it refuses; any other is a file that
// cannot be read.
bool RefusedLine(int code) { return code == kInputPastEndOfFile || code == kOutOfStringSpace || code == kOverflow; }

void ReadStarts(int channel, std::vector<long long>& starts, long long until = std::numeric_limits<long long>::max()) {
  try {
    ReadRecordStarts(channel, starts, until);
  } catch (const RuntimeError& error) {
    // Lines the replay would refuse, behind an "end" record where it never
    // reads: from the record they begin on to the end they go back as one. A
    // failed read is no end of the records: the starts found before it would
    // send the cut back too far, so the error goes on before anything is cut.
    if (!RefusedLine(error.code())) throw;
  }
}

// Brings the record starts up to the work file as it is now, on channel, which
// is left open for input on the work file.
void ReadNewRecords(RecordStarts& records, int channel) {
  const FileIdentity now = ChannelFileIdentity(1);
  const PictureFile work = PictureInCurrentFolder(editor.workFileName, NameFrom::kProgram);
  long long from = records.file.size;
  if (OnlyOwnAdditions(records, now)) {
    OpenChannel(channel, editor.workFileName, ChannelMode::Input, NameFrom::kProgram);
  } else {
    records.starts.clear();
    OpenPicture(channel, work);
    records.recordsStart = ChannelOffset(channel);
    records.origin = KeptRecordStartBefore(channel, records.recordsStart, now.size);
    from = records.origin;
  }
  SeekChannel(channel, from, 1);
  ReadStarts(channel, records.starts);
  NoteFile(records, now);
}

// The starts before origin, back to the next place known to begin a record.
void ReadEarlierRecords(RecordStarts& records, int channel) {
  const long long from = KeptRecordStartBefore(channel, records.recordsStart, records.origin);
  std::vector<long long> earlier;
  SeekChannel(channel, from, 1);
  ReadStarts(channel, earlier, records.origin);
  records.starts.insert(records.starts.begin(), earlier.begin(), earlier.end());
  records.origin = from;
}

bool StartsLine(int channel, long long offset, long long recordsStart) {
  return offset == recordsStart || ChannelBytesBefore(channel, offset, 1) == "\n";
}

void CancelTool() {
  editor.toolMode = kNoTool;
  editor.lineStage = kStageNotBegun;
  editor.circleStage = kStageNotBegun;
  // The preview is no record: the redraw takes it off the screen.
  RedrawPicture();
}

}  // namespace

void TakeBackRecord() {
  if (editor.toolMode != kNoTool) {
    CancelTool();
    return;
  }
  History& history = Kept();
  RecordStarts& records = history.records;
  KeepCheckpointsForTakeBacks();
  {
    WorkFileBusy busy;
    const int channel = LowestFreeChannel();
    ReadNewRecords(records, channel);
    std::vector<long long>& starts = records.starts;
    for (;;) {
      while (!starts.empty() && !StartsLine(channel, starts.back(), records.recordsStart)) starts.pop_back();
      if (!starts.empty() || records.origin <= records.recordsStart) break;
      ReadEarlierRecords(records, channel);
    }
    if (starts.empty()) {
      CloseChannel(channel);
      Beep();
      return;
    }
    const RecordsCut cut{records.file, records.recordsStart, starts.back(), {}};
    history.takenBack.push_back(
        ChannelBytesBefore(channel, cut.before.size, static_cast<std::size_t>(cut.before.size - cut.at)));
    CloseChannel(channel);
    CutAppendedFile(1, cut.at);
    starts.pop_back();
    RecordsCut done = cut;
    done.after = ChannelFileIdentity(1);
    KeepOwnWorkFileAcrossCut(done.before, done.after);
    NoteFile(records, done.after);
    KeepScreensAcrossCut(done);
  }
  editor.isSaved = 0;
  RedrawPicture();
}

void BringBackRecord() {
  std::vector<std::string>& takenBack = Kept().takenBack;
  if (takenBack.empty()) {
    Beep();
    return;
  }
  // Appended in one write, as a drawing action writes its record.
  WriteLines(1, takenBack.back());
  takenBack.pop_back();
  editor.isSaved = 0;
  RedrawPicture();
}

void ForgetTakenBack() { Kept().takenBack.clear(); }

void ForgetHistory() { Kept() = History{}; }

}  // namespace pxm
