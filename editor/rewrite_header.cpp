// The header goes out to "TEST.DAT" with the new lines and the records behind
// them, and the work file gets the same bytes. Both go beside their targets and
// replace them only when complete, TEST.DAT first, so a failure at any point
// leaves the work file whole, with every record in it. The editor's own work
// file is copied into both at once, in the kernel, TEST.DAT on a second thread
// while the disk writes the new work file. Any other work file is copied line
// by line into TEST.DAT, which is then copied over it. Only the work file is
// synced: "TEST.DAT" is scratch, and a power cut that takes it takes nothing
// the work file does not hold. F1, F2, F3 and F5 are held off throughout; every
// step begins with a check point, at which F4, F6 and F7 may run.
#include "editor/rewrite_header.h"

#include <string>

#include "editor/editor_state.h"
#include "editor/kept_screen.h"
#include "editor/own_files.h"
#include "editor/work_file.h"
#include "picture/channels.h"
#include "picture/fields.h"
#include "services/errors.h"
#include "services/traps.h"

namespace pxm {
namespace {

constexpr std::string_view kTemporaryFile = kHeaderScratchName;

// One header line: read whole into the first variable, then the second written
// in its place (the same variable for a line that passes through), to TEST.DAT
// and to the new work file when one is open.
void ReplaceLine(std::string& readInto, const std::string& written, int alsoTo) {
  readInto = ReadWholeLine(1);
  WriteTextLine(2, written);
  if (alsoTo != 0) WriteTextLine(alsoTo, written);
}

// Lines 1 to 3 pass through unread, lines 4 and 5 into the state, the old lines
// 6 to 8 are dropped for the values in memory; line 8 becomes a number field.
void WriteNewHeader(int alsoTo) {
  for (int line = 1; line <= 3; ++line) ReplaceLine(editor.lineBuffer, editor.lineBuffer, alsoTo);
  ReplaceLine(editor.creationDate, editor.creationDate, alsoTo);
  ReplaceLine(editor.creationTime, editor.creationTime, alsoTo);
  ReplaceLine(editor.menuScratch, editor.title, alsoTo);
  ReplaceLine(editor.oldDescription, editor.description, alsoTo);
  editor.oldScreenMode = ReadNumberField(1);
  WriteNumberLine(2, editor.screenMode);
  if (alsoTo != 0) WriteNumberLine(alsoTo, editor.screenMode);
}

void OpenWorkFileAndTestFile(RecordsCopy& rewrite) {
  OpenChannel(1, editor.workFileName, ChannelMode::Input, NameFrom::kProgram);
  OpenChannel(2, kTemporaryFile, ChannelMode::Output, NameFrom::kProgram, FileRole::kScratch);
  rewrite.from = ChannelFileIdentity(1);
}

void CloseRecordsCopy(RecordsCopy& rewrite) {
  rewrite.wholeFileCopied = ChannelOffset(1) == rewrite.from.size;
  CloseChannel(1);
  CloseChannel(2);
  CheckPoint();
}

// The editor's own work file: the new work file and TEST.DAT are written side
// by side, TEST.DAT takes its name, then the work file takes the new one's.
// False, with nothing written, where the new work file would be the old one
// written in place.
bool RewriteInOnePass(RecordsCopy& rewrite) {
  const int newWorkFile = LowestFreeChannel();
  if (!OpenNewWorkFile(newWorkFile)) return false;
  try {
    WriteNewHeader(newWorkFile);
    rewrite.recordsStart = ChannelOffset(1);
    CheckPoint();
    CopyChannelBytes(1, newWorkFile, 2);
    CloseRecordsCopy(rewrite);
  } catch (const RuntimeError& error) {
    // A disk without room for both at once may still take TEST.DAT alone: the
    // copy through it below makes it whole first, as the work file's own copy
    // then fails by itself.
    if (error.code() != kDiskFull) throw;
    AbandonChannel(newWorkFile);
    AbandonChannel(2);
    CloseChannel(1);
    OpenWorkFileAndTestFile(rewrite);
    return false;
  }
  PutNewWorkFileInPlace(newWorkFile, OldWorkFile::kDrop);
  return true;
}

// Any work file: its records go into TEST.DAT, line by line unless it is the
// editor's own, and TEST.DAT is then copied over it.
void RewriteThroughTestFile(RecordsCopy& rewrite, bool own) {
  WriteNewHeader(0);
  rewrite.recordsStart = ChannelOffset(1);
  CheckPoint();
  if (own) {
    CopyChannelBytes(1, 2);
  } else {
    CopyLines();
  }
  CloseRecordsCopy(rewrite);
  CopyOverWorkFile({kTemporaryFile, NameFrom::kProgram}, OldWorkFile::kDrop, SourceLines::kWrittenWhole);
}

}  // namespace

void RewriteHeader() {
  WorkFileBusy busy;
  CloseChannel(1);
  CheckPoint();
  RecordsCopy rewrite;
  OpenWorkFileAndTestFile(rewrite);
  // The records of the editor's own work file go across in the kernel.
  const bool own = IsOwnWorkFile(1);
  if (!own || !RewriteInOnePass(rewrite)) RewriteThroughTestFile(rewrite, own);
  CheckPoint();
  OpenChannel(1, editor.workFileName, ChannelMode::Append, NameFrom::kProgram);
  rewrite.to = ChannelFileIdentity(1);
  if (own && KeepsLinesWhole(editor.title) && KeepsLinesWhole(editor.description)) {
    NoteOwnWorkFile();
  } else {
    ForgetOwnWorkFile();
  }
  // The records pass through unchanged, so the screens kept for them still hold.
  KeepScreensAcrossCopy(rewrite);
  editor.isSaved = 0;
}

}  // namespace pxm
