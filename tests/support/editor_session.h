// The two steps every in-process run of the editor begins with, shared by the
// test fixture and the key fuzz target: everything reset as at program start,
// and a picture loaded as the start-up loads it, with the work file made and
// open for appending on channel 1. Inline, because the fuzz targets, built
// without the tests, share them.
#pragma once

#include <string>

#include "editor/editor_state.h"
#include "editor/kept_screen.h"
#include "editor/work_file.h"
#include "picture/channels.h"
#include "picture/renderer.h"
#include "services/rounding.h"
#include "services/screen.h"
#include "tests/support/machine.h"

namespace pxm::test {

inline void ResetEditorSession() {
  AbandonAllChannels();
  ResetMachine();
  editor = EditorState{};
}

// The picture file of that name, in the current folder, must exist.
inline void LoadForEditing(const std::string& fileName) {
  editor.fileName = fileName;
  OpenChannel(1, editor.fileName, ChannelMode::Input);
  TakeHeader(ReadPictureHeader(1));
  SetScreenMode(RoundToInteger(editor.screenMode));
  ReplayFromKeptScreen();
  PrepareEditing();
}

}  // namespace pxm::test
