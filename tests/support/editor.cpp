/*
 * Sets up editor tests: writes a picture into the test's folder, loads it, plays scripted keys
 * into the key loop or a single step, and reads files and screen back. A script usually just
 * stops, so running out of keys counts as a normal end of the run.
 */
#include "tests/support/editor.h"

#include "editor/key_loop.h"
#include "tests/support/editor_session.h"
#include "tests/support/files.h"

namespace pxm::test {

std::string HandlerNote(int key) { return "F" + std::to_string(key) + (ChannelOpen(1) ? " open" : " closed"); }

void EditorFixture::SetUp() {
  PictureFolder::SetUp();
  ResetEditorSession();
}

void EditorFixture::TearDown() {
  // The reverse of SetUp: the session is reset while its folder still exists.
  ResetEditorSession();
  PictureFolder::TearDown();
}

void EditorFixture::Load(const std::string& pictureBytes) {
  // Ends what an earlier Load began before its file is overwritten.
  ResetEditorSession();
  WriteFileBytes("BILD.PXM", pictureBytes);
  LoadForEditing("BILD.PXM");
}

ScriptedDisplay& EditorFixture::Keys(std::string_view script) {
  ScriptedDisplay& typed = UseScriptedDisplay(script);
  // KeysRanOut ends the loop when the script does not leave it by itself; other exceptions reach
  // the test.
  try {
    RunKeyLoop();
  } catch (const KeysRanOut&) {
  }
  return typed;
}

ScriptedDisplay& EditorFixture::During(std::string_view script, const std::function<void()>& step,
                                       std::function<void()> onFetch) {
  ScriptedDisplay& typed = UseScriptedDisplay(script);
  // Set before the step runs, so that the hook sees its first fetch too.
  typed.onFetch = std::move(onFetch);
  try {
    step();
  } catch (const KeysRanOut&) {
  }
  return typed;
}

ScriptedDisplay& EditorFixture::KeysWatched(std::string_view script, std::function<void()> onFetch) {
  return During(
      script, [] { RunKeyLoop(); }, std::move(onFetch));
}

namespace {

// Where line n (from 1) of the bytes begins; npos past their end.
std::size_t LineStart(const std::string& bytes, int n) {
  std::size_t at = 0;
  for (int line = 1; line < n && at != std::string::npos; ++line) {
    at = bytes.find("\r\n", at);
    if (at != std::string::npos) at += 2;
  }
  return at;
}

}  // namespace

std::string EditorFixture::FileLine(const std::string& name, int n) {
  std::string bytes = ReadFileBytes(name);
  std::size_t at = LineStart(bytes, n);
  if (at == std::string::npos || at >= bytes.size()) return {};
  // When the last line has no line end, find gives npos and the length is still large enough to
  // take the rest.
  return bytes.substr(at, bytes.find("\r\n", at) - at);
}

std::string EditorFixture::WorkFileRecords() {
  std::string bytes = ReadFileBytes("NEWLINE.DAT");
  std::size_t at = LineStart(bytes, 9);
  return at == std::string::npos ? std::string() : bytes.substr(at);
}

std::uint8_t EditorFixture::Pixel(int x, int y) {
  // There is no range check, so x and y must lie on the screen.
  return ScreenPixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(CurrentGeometry().width) +
                        static_cast<std::size_t>(x)];
}

std::string EditorFixture::TextRow(int row) {
  std::string text;
  for (int column = 1; column <= CurrentGeometry().textColumns; ++column) {
    text.push_back(static_cast<char>(TextCellCharacter(row, column)));
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace pxm::test
