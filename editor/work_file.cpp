#include "editor/work_file.h"

#include "editor/editor_state.h"
#include "editor/function_keys.h"
#include "editor/key_loop.h"
#include "editor/kept_screen.h"
#include "picture/channels.h"
#include "picture/fields.h"

namespace pxm {
namespace {

void AssignStartingValues() {
  editor.toolMode = 0;
  editor.statusDirty = 1;
  editor.isSaved = 1;
  editor.quickMoveLength = 5;
  editor.quickMoveOn = 0;
  editor.cursorX = 0;
  editor.cursorY = 0;
  editor.colour = 1;
  editor.boxFlag = "n";
  editor.fillFlag = "n";
  editor.statusLineOn = 1;
  editor.autoRedraw = 1;
  editor.drawModeOn = 0;
  editor.cursorMarkState = 0;
}

}  // namespace

void PrepareEditing() {
  CloseChannel(1);
  editor.workFileName = "NEWLINE.DAT";
  editor.extendedKeyPrefix = std::string(1, '\0');
  // The keys are armed before the work file exists; until it is open for
  // appending their commands wait.
  WorkFileBusy busy;
  BindFunctionKeys();
  AssignStartingValues();
  RecordsCopy copy;
  OpenChannel(1, editor.fileName, ChannelMode::Input);
  copy.from = ChannelFileIdentity(1);
  CloseChannel(1);
  // The copy goes to a new file beside the old work file and replaces it only
  // once complete, so a run cut off here leaves the earlier work file whole.
  CopyFileLines({editor.fileName, NameFrom::kUser}, {editor.workFileName, NameFrom::kProgram});
  OpenChannel(1, editor.workFileName, ChannelMode::Append, NameFrom::kProgram);
  // The screen the load replayed stands for the work file's records too.
  copy.to = ChannelFileIdentity(1);
  KeepScreensAcrossCopy(copy);
}

void StartEditing() {
  PrepareEditing();
  RunKeyLoop();
}

void CopyLines() {
  while (!AtEndOfFile(1)) {
    editor.lineBuffer = ReadWholeLine(1);
    WriteTextLine(2, editor.lineBuffer);
  }
}

void CopyFileLines(const ChannelFile& from, const ChannelFile& to) {
  OpenChannel(1, from.name, ChannelMode::Input, from.nameFrom);
  OpenChannel(2, to.name, ChannelMode::Output, to.nameFrom);
  CopyLines();
  CloseChannel(1);
  CloseChannel(2);
}

}  // namespace pxm
