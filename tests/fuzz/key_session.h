// One editing session driven by arbitrary bytes, for the key fuzz target and for
// the test that replays its finds. The first byte names the version of the key
// alphabet the input was written with, the second picks the picture the session
// starts from, the third the QuickMove step (as the settings menu would set it),
// and every further byte is one key press taken from that version's alphabet:
// the drawing keys, the keys of a typed colour entry, the function keys that stay
// inside the editor (F1, F2, F4, F6, F7) and keys the editor ignores. Esc, F3
// and F5 are left out, so that the session never leaves the key loop, opens the
// settings menu or saves; the session ends when the bytes are used up.
//
// The session runs in process, in a folder given by the caller, exactly as the
// editor after start-up: the picture file written and loaded, the work file made
// by PrepareEditing, then RunKeyLoop on a display that types the keys. After it
// the work file must still be a picture that replays without an error, begin
// with the bytes of the picture it was copied from and end on a whole line, and
// the cursor, the tool's end point and the radius must lie in the range the
// drawing operations take. A key that ends in the error report is a fault too.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>

#include "editor/editor_state.h"
#include "editor/key_loop.h"
#include "picture/channels.h"
#include "picture/picture_loader.h"
#include "picture/record_writer.h"
#include "picture/renderer.h"
#include "services/display_backend.h"
#include "services/errors.h"
#include "services/keyboard.h"
#include "services/keys.h"
#include "tests/support/editor_session.h"
#include "tests/support/files.h"
#include "tests/support/pictures.h"
#include "tests/support/scripted_display.h"

namespace pxm::fuzz {

constexpr KeyPress Plain(char c) { return KeyPress{false, static_cast<std::uint8_t>(c)}; }
constexpr KeyPress Extended(std::uint8_t scanCode) { return KeyPress{true, scanCode}; }
constexpr KeyPress FunctionKey(int number) { return Extended(static_cast<std::uint8_t>(scan::kF1 + number - 1)); }

// The committed inputs keep their meaning only while each version's alphabet
// stays as it is: never reorder, change or remove a key of a version. More keys
// come as a new version whose alphabet begins with the last one's, listed in
// kKeyAlphabets and made kKeyInputVersion. Arrows come twice, since most of a
// drawing session is moving.
inline constexpr std::array kKeyAlphabetVersion1{
    Extended(scan::kLeft),
    Extended(scan::kRight),
    Extended(scan::kUp),
    Extended(scan::kDown),
    Extended(scan::kLeft),
    Extended(scan::kRight),
    Extended(scan::kUp),
    Extended(scan::kDown),
    Plain(' '),
    Plain('\t'),
    Plain('+'),
    Plain('-'),
    Plain('c'),
    Plain('l'),
    Plain('b'),
    Plain('f'),
    Plain('e'),
    Plain('p'),
    Plain('\r'),
    Plain('0'),
    Plain('1'),
    Plain('2'),
    Plain('5'),
    Plain('9'),
    Plain('.'),
    Plain(','),
    Plain('"'),
    Plain('E'),
    Plain('L'),
    Plain('x'),
    Plain('\b'),
    Plain(static_cast<char>(0x84)),  // "ä" in code page 437
    FunctionKey(1),
    FunctionKey(2),
    FunctionKey(4),
    FunctionKey(6),
    FunctionKey(7),
    FunctionKey(8),
    Extended(scan::kHome),
    Extended(scan::kDel),
};

// The alphabets by version (the first byte of an input); 0 is none.
inline constexpr std::span<const KeyPress> kKeyAlphabets[] = {{}, kKeyAlphabetVersion1};
// The version new inputs are written with.
inline constexpr std::uint8_t kKeyInputVersion = 1;

// The alphabet an input was written with; empty when its first byte names no
// version (the fuzzer rejects such an input, a committed one is a fault).
inline std::span<const KeyPress> AlphabetOf(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || data[0] >= std::size(kKeyAlphabets)) return {};
  return kKeyAlphabets[data[0]];
}

// QuickMove steps: the usual one, none, backwards, fractional, and steps that
// reach the ends of the coordinate range within a few keys.
inline constexpr std::array kQuickMoveSteps{5.0f, 1.0f, 0.0f, -1.0f, 0.5f, 1000.0f, 16383.5f, 1.0e6f};

// The session's keys, each byte through the alphabet. They are typed one per
// request for a key; when they are used up the session ends, as a headless run
// ends when its key script runs out, after a few empty polls that let pending
// handlers run first.
inline std::deque<KeyPress> SessionKeys(std::span<const KeyPress> alphabet, const std::uint8_t* keys,
                                        std::size_t count) {
  std::deque<KeyPress> typed;
  for (std::size_t i = 0; i < count; ++i) typed.push_back(alphabet[keys[i] % alphabet.size()]);
  return typed;
}
inline constexpr int kSessionEmptyPolls = 8;

// The pictures a session starts from: empty in both modes, and one with a
// record of every kind.
inline std::string StartPicture(std::uint8_t choice) {
  std::string bytes = test::PictureHeaderBytes("Tasten", choice % 3 == 1 ? "13" : "12");
  if (choice % 3 == 2) {
    AppendRecord(bytes, LineRecord{10, 10, 200, 120, 4, keyword::kYes, keyword::kNo});
    AppendRecord(bytes, LineRecord{30, 30, 90, 90, 2, keyword::kYes, keyword::kYes});
    AppendRecord(bytes, LineRecord{0, 479, 639, 0, 14});
    AppendRecord(bytes, CircleRecord{320, 240, 50, 12});
    AppendRecord(bytes, FillRecord{320, 240, 12});
    AppendRecord(bytes, PointRecord{1, 1, 15});
    AppendRecord(bytes, TextRecord{2, 5, 14, "Hallo"});
  }
  return bytes;
}

// The range the screen's drawing operations take for a coordinate.
inline bool DrawableCoordinate(float value) { return value >= -32768.0f && value <= 32767.0f; }

inline std::string CheckAfterSession(const std::string& picture) {
  if (!DrawableCoordinate(editor.cursorX) || !DrawableCoordinate(editor.cursorY) || !DrawableCoordinate(editor.endX) ||
      !DrawableCoordinate(editor.endY)) {
    return "a point left the drawable range: cursor (" + std::to_string(editor.cursorX) + ", " +
           std::to_string(editor.cursorY) + "), end (" + std::to_string(editor.endX) + ", " +
           std::to_string(editor.endY) + ")";
  }
  if (!(editor.radius >= 0.0f && editor.radius <= 32767.0f)) {
    return "the radius left 0 to 32767: " + std::to_string(editor.radius);
  }
  std::string work = test::ReadFileBytes("NEWLINE.DAT");
  if (work.compare(0, picture.size(), picture) != 0) return "the work file no longer begins with the picture";
  if (!work.ends_with("\r\n")) return "the work file ends inside a line";
  try {
    RecordVariables record;
    if (CheckPictureFile(1, {"NEWLINE.DAT"}) != PictureKind::Pixmora10) return "the work file is no picture";
    ReplayPictureFile(1, {"NEWLINE.DAT"}, record);
    CloseAllChannels();
  } catch (const RuntimeError& error) {
    AbandonAllChannels();
    return std::string("the work file fails to replay: ") + error.what();
  }
  return "";
}

// Runs one session in `folder` and returns what went wrong, or "" when nothing
// did. The current folder is the caller's again afterwards.
inline std::string RunKeySession(const std::uint8_t* data, std::size_t size, const std::string& folder) {
  const std::span<const KeyPress> alphabet = AlphabetOf(data, size);
  if (alphabet.empty()) return "no key alphabet has the version " + std::to_string(size > 0 ? data[0] : 0);
  int callerFolder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (callerFolder < 0 || chdir(folder.c_str()) != 0) return "cannot enter " + folder;
  std::uint8_t pictureChoice = size > 1 ? data[1] : 0;
  std::uint8_t stepChoice = size > 2 ? data[2] : 0;
  std::size_t skipped = size < 3 ? size : 3;

  std::string fault;
  test::ResetEditorSession();
  const std::string picture = StartPicture(pictureChoice);
  test::WriteFileBytes("BILD.PXM", picture);
  try {
    test::LoadForEditing("BILD.PXM");
    editor.quickMoveLength = kQuickMoveSteps[stepChoice % kQuickMoveSteps.size()];
    UseDisplay(std::make_unique<test::ScriptedDisplay>(SessionKeys(alphabet, data + skipped, size - skipped),
                                                       kSessionEmptyPolls));
    RunKeyLoop();
  } catch (const test::KeysRanOut&) {
  } catch (const RuntimeError& error) {
    fault = std::string("a key ended in the error report: ") + error.what();
  } catch (const std::bad_alloc&) {
    fault = "a key ran out of memory";
  } catch (const std::length_error&) {
    fault = "a key ran out of string space";
  }
  // The work file is closed as a cut-off program leaves it, then checked.
  AbandonAllChannels();
  UseDisplay(nullptr);
  if (fault.empty()) fault = CheckAfterSession(picture);
  test::ResetEditorSession();
  if (fchdir(callerFolder) != 0) fault = "cannot return to the caller's folder";
  close(callerFolder);
  return fault;
}

}  // namespace pxm::fuzz
