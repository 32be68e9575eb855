// Each save holds F1, F2, F3 and F5 off from closing channel 1 until it is open
// for appending again (or the program ends), also through the name entry and the
// wait after the message: those commands would reopen or copy the work file
// under the save's hands. Their presses run once the hold is gone. Every step
// begins with a check point, so F4, F6 and F7 are served throughout.
#include "editor/save_picture.h"

#include "editor/editor_state.h"
#include "editor/work_file.h"
#include "picture/channels.h"
#include "picture/picture_name.h"
#include "program/program_end.h"
#include "services/keyboard.h"
#include "services/screen.h"
#include "services/traps.h"

namespace pxm {
namespace {

void ReportSaved() {
  CheckPoint();
  PrintText("Gespeichert als " + editor.fileName + ".");
  WaitForKey();
}

}  // namespace

void CopyWorkFileTo(std::string_view target) {
  CheckPoint();
  CopyFileLines({editor.workFileName, NameFrom::kProgram}, {target, NameFrom::kUser});
  HoldPictureOpen();
}

void SavePicture() {
  WorkFileBusy busy;
  CloseChannel(1);
  CopyWorkFileTo(editor.fileName);
  ReportSaved();
  ClearScreen();
  EndProgram(0);
}

void SavePictureAs() {
  WorkFileBusy busy;
  CloseChannel(1);
  CheckPoint();
  PrintText("Aktuelle Datei: " + editor.fileName);
  PrintText("Neue Datei: (ohne Endung!)");
  // Unlike the name entry at start-up, the entry is not checked: an empty one
  // gives ".PXM", "bild.x" gives "BILD.X.PXM".
  editor.fileName = ReadField("> ", QuestionMark::Without, FieldKind::Text).text;
  editor.fileName = PictureFileName(editor.fileName);
  CopyWorkFileTo(editor.fileName);
  ReportSaved();
  if (editor.exitAfterSave == 1) {
    ClearScreen();
    EndProgram(0);
  }
  editor.isSaved = 1;
  OpenChannel(1, editor.workFileName, ChannelMode::Append, NameFrom::kProgram);
}

}  // namespace pxm
