#include "editor/redraw.h"

#include "editor/editor_state.h"
#include "editor/kept_screen.h"
#include "editor/work_file.h"
#include "picture/channels.h"
#include "picture/picture_loader.h"
#include "services/errors.h"
#include "services/screen.h"

namespace pxm {

void RedrawPicture() {
  ClearScreen();
  {
    WorkFileBusy busy;
    CloseChannel(1);
    // The header must come first: it supplies the mode set next.
    TakeHeader(OpenPicture(1, PictureInCurrentFolder(editor.workFileName, NameFrom::kProgram)));
    EnterPictureMode(editor.screenMode);
    ReplayFromKeptScreen();
    CloseChannel(1);
    OpenChannel(1, editor.workFileName, ChannelMode::Append, NameFrom::kProgram);
  }
  editor.statusDirty = 1;
}

void ReplayAheadForFirstRedraw() {
  ScreenCopy shown;
  shown.Take();
  const EditorState before = editor;
  try {
    RedrawPicture();
  } catch (const RuntimeError& error) {
    // The soft-key line refuses a text on its row; a file that fails is
    // reported as in any other step.
    if (error.code() != kIllegalFunctionCall) throw;
    CloseChannel(1);
    OpenChannel(1, editor.workFileName, ChannelMode::Append, NameFrom::kProgram);
  }
  editor = before;
  shown.PutBack();
}

}  // namespace pxm
