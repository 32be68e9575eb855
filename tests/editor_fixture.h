// One in-process fixture for the editor: a fresh folder as the current one, and
// screen, keyboard, traps, channels and the editor state reset, so the editor's
// steps can be driven key by key without starting a process. Load() makes the
// picture file and the work file as the start-up does; Keys() runs the key loop
// on a key script until the script is used up.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "editor/editor_state.h"
#include "editor/key_loop.h"
#include "editor/work_file.h"
#include "picture/channels.h"
#include "picture/renderer.h"
#include "services/rounding.h"
#include "services/screen.h"
#include "tests/editor_session.h"
#include "tests/picture_test_support.h"
#include "tests/program_test_support.h"
#include "tests/test_display.h"

namespace pxm::test {

// What a stand-in for a function-key command notes when it runs: its key, and
// whether the work file was open on channel 1 at that moment.
inline std::string HandlerNote(int key) { return "F" + std::to_string(key) + (ChannelOpen(1) ? " open" : " closed"); }

class EditorFixture : public pxm::testing::PictureFolder {
 protected:
  void SetUp() override {
    PictureFolder::SetUp();
    ResetEverything();
  }
  void TearDown() override {
    ResetEverything();
    PictureFolder::TearDown();
  }

  // The picture file BILD.PXM of the given bytes, loaded as the start-up loads
  // it, then the work file made and opened for appending. Everything is reset
  // first, so a table of cases can load once a row.
  void Load(const std::string& pictureBytes) {
    ResetEverything();
    pxm::testing::WriteBytes("BILD.PXM", pictureBytes);
    LoadForEditing("BILD.PXM");
  }
  void LoadEmpty(const std::string& modeLine = "12") { Load(PictureHeaderBytes("Bild", modeLine)); }

  // Runs the key loop over the script's keys; it stops once they are used up
  // (after the refresh that follows the last key).
  ScriptedDisplay& Keys(std::string_view script) {
    auto display = std::make_unique<ScriptedDisplay>(script);
    ScriptedDisplay& typed = *display;
    UseDisplay(std::move(display));
    try {
      RunKeyLoop();
    } catch (const KeysRanOut&) {
    }
    return typed;
  }

  // Runs one step of the editor (not the key loop) while the script's keys are
  // typed; a wait after the last key ends it. onFetch runs each time the editor
  // asks for keys, to look at the editor in the middle of a step.
  ScriptedDisplay& During(std::string_view script, const std::function<void()>& step,
                          std::function<void()> onFetch = {}) {
    auto display = std::make_unique<ScriptedDisplay>(script);
    ScriptedDisplay& typed = *display;
    typed.onFetch = std::move(onFetch);
    UseDisplay(std::move(display));
    try {
      step();
    } catch (const KeysRanOut&) {
    }
    return typed;
  }
  // Keys with a look at each request for keys.
  ScriptedDisplay& KeysWatched(std::string_view script, std::function<void()> onFetch) {
    return During(script, [] { RunKeyLoop(); }, std::move(onFetch));
  }

  // Line n (from 1) of a file, without its line end; "" past its end.
  static std::string FileLine(const std::string& name, int n) {
    std::string bytes = pxm::testing::ReadBytes(name);
    std::size_t at = 0;
    for (int line = 1; line < n && at != std::string::npos; ++line) {
      at = bytes.find("\r\n", at);
      if (at != std::string::npos) at += 2;
    }
    if (at == std::string::npos || at >= bytes.size()) return {};
    return bytes.substr(at, bytes.find("\r\n", at) - at);
  }

  // The work file's bytes after its header, as recorded so far.
  std::string WorkFileRecords() const {
    std::string bytes = pxm::testing::ReadBytes("NEWLINE.DAT");
    std::size_t at = 0;
    for (int line = 0; line < 8 && at != std::string::npos; ++line) {
      at = bytes.find("\r\n", at);
      if (at != std::string::npos) at += 2;
    }
    return at == std::string::npos ? std::string() : bytes.substr(at);
  }

  std::uint8_t Pixel(int x, int y) const {
    return ScreenPixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(CurrentGeometry().width) +
                          static_cast<std::size_t>(x)];
  }
  // Text row 23, trailing blanks dropped.
  static std::string StatusRow() { return TextRow(23); }
  static std::string TextRow(int row) {
    std::string text;
    for (int column = 1; column <= CurrentGeometry().textColumns; ++column) {
      text.push_back(static_cast<char>(TextCellCharacter(row, column)));
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

 private:
  static void ResetEverything() { ResetEditorSession(); }
};

}  // namespace pxm::test
