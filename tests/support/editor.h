// One in-process fixture for the editor: a fresh folder as the current one, and
// screen, keyboard, traps, channels and the editor state reset, so the editor's
// steps can be driven key by key without starting a process. Load() makes the
// picture file and the work file as the start-up does; Keys() runs the key loop
// on a key script until the script is used up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "editor/editor_state.h"
#include "editor/key_loop.h"
#include "tests/support/display.h"
#include "tests/support/editor_session.h"
#include "tests/support/errors.h"
#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "tests/support/pictures.h"

namespace pxm::test {

// What a stand-in for a function-key command notes when it runs: its key, and
// whether the work file was open on channel 1 at that moment.
std::string HandlerNote(int key);

class EditorFixture : public PictureFolder {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The picture file BILD.PXM of the given bytes, loaded as the start-up loads
  // it, then the work file made and opened for appending. Everything is reset
  // first, so a table of cases can load once a row.
  void Load(const std::string& pictureBytes);
  void LoadEmpty(const std::string& modeLine = "12") { Load(PictureHeaderBytes("Bild", modeLine)); }

  // Runs the key loop over the script's keys; it stops once they are used up
  // (after the refresh that follows the last key).
  ScriptedDisplay& Keys(std::string_view script);

  // Runs one step of the editor (not the key loop) while the script's keys are
  // typed; a wait after the last key ends it. onFetch runs each time the editor
  // asks for keys, to look at the editor in the middle of a step.
  ScriptedDisplay& During(std::string_view script, const std::function<void()>& step,
                          std::function<void()> onFetch = {});
  // Keys with a look at each request for keys.
  ScriptedDisplay& KeysWatched(std::string_view script, std::function<void()> onFetch);

  // Line n (from 1) of a file, without its line end; "" past its end.
  static std::string FileLine(const std::string& name, int n);
  // The work file's bytes after its header, as recorded so far.
  static std::string WorkFileRecords();

  static std::uint8_t Pixel(int x, int y);
  // Text row 23, trailing blanks dropped.
  static std::string StatusRow() { return TextRow(23); }
  static std::string TextRow(int row);
};

}  // namespace pxm::test
