// The header goes out to "TEST.DAT" with the new lines and the records behind
// them, and "TEST.DAT" is then copied back over the work file. Both copies go
// beside their targets and replace them only when complete, so a failure at any
// point leaves the work file whole, with every record in it. Only the work file
// is synced: "TEST.DAT" is scratch, read back at once, and a power cut that
// takes it takes nothing the work file does not hold. F1, F2, F3 and F5
// are held off throughout; every step begins with a check point, at which F4,
// F6 and F7 may run.
#include "editor/rewrite_header.h"

#include <string>

#include "editor/editor_state.h"
#include "editor/kept_screen.h"
#include "editor/own_files.h"
#include "editor/work_file.h"
#include "picture/channels.h"
#include "picture/fields.h"
#include "services/traps.h"

namespace pxm {
namespace {

constexpr std::string_view kTemporaryFile = kHeaderScratchName;

// One header line: read whole into the first variable, then the second written
// in its place (the same variable for a line that passes through).
void ReplaceLine(std::string& readInto, const std::string& written) {
  readInto = ReadWholeLine(1);
  WriteTextLine(2, written);
}

// Lines 1 to 3 pass through unread, lines 4 and 5 into the state, the old lines
// 6 to 8 are dropped for the values in memory; line 8 becomes a number field.
void WriteNewHeader() {
  for (int line = 1; line <= 3; ++line) ReplaceLine(editor.lineBuffer, editor.lineBuffer);
  ReplaceLine(editor.creationDate, editor.creationDate);
  ReplaceLine(editor.creationTime, editor.creationTime);
  ReplaceLine(editor.menuScratch, editor.title);
  ReplaceLine(editor.oldDescription, editor.description);
  editor.oldScreenMode = ReadNumberField(1);
  WriteNumberLine(2, editor.screenMode);
}

}  // namespace

void RewriteHeader() {
  WorkFileBusy busy;
  CloseChannel(1);
  CheckPoint();
  OpenChannel(1, editor.workFileName, ChannelMode::Input, NameFrom::kProgram);
  OpenChannel(2, kTemporaryFile, ChannelMode::Output, NameFrom::kProgram, FileRole::kScratch);
  RecordsCopy rewrite;
  rewrite.from = ChannelFileIdentity(1);
  WriteNewHeader();
  rewrite.recordsStart = ChannelOffset(1);
  CheckPoint();
  // The records of the editor's own work file go across in the kernel.
  const bool own = IsOwnWorkFile(1);
  if (own) {
    CopyChannelBytes(1, 2);
  } else {
    CopyLines();
  }
  rewrite.wholeFileCopied = ChannelOffset(1) == rewrite.from.size;
  CloseChannel(1);
  CloseChannel(2);
  CheckPoint();
  CopyOverWorkFile({kTemporaryFile, NameFrom::kProgram}, OldWorkFile::kDrop, SourceLines::kWrittenWhole);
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
