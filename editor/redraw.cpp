#include "editor/redraw.h"

#include "editor/editor_state.h"
#include "editor/kept_screen.h"
#include "editor/work_file.h"
#include "picture/channels.h"
#include "services/rounding.h"
#include "services/screen.h"

namespace pxm {

void RedrawPicture() {
  ClearScreen();
  {
    WorkFileBusy busy;
    CloseChannel(1);
    OpenChannel(1, editor.workFileName, ChannelMode::Input, NameFrom::kProgram);
    ReadHeaderIntoState(1);
    SetScreenMode(RoundToInteger(editor.screenMode));
    ReplayFromKeptScreen();
    CloseChannel(1);
    OpenChannel(1, editor.workFileName, ChannelMode::Append, NameFrom::kProgram);
  }
  editor.statusDirty = 1;
}

}  // namespace pxm
