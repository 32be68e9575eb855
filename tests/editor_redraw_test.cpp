// A redraw starts from the screen kept after the last replay and replays only
// the records added since; it must show exactly what a replay of the whole work
// file shows. Seeded sessions of drawing keys, redraws (F2, "p", F1, F3 with and
// without header and mode changes) and saves run on pictures holding texts,
// fills and "end" records. After every burst of keys the test replays the whole
// work file itself and compares the editor's redraw with it, with the soft keys
// shown (as F2 and "p" redraw) and hidden (as F1 and F3 do). Each session runs a
// second time with the kept screens forgotten before every key, so that every
// redraw there replays the whole file, and the screens of the two runs must agree
// at every key. Work files changed from outside must be replayed whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor_state.h"
#include "editor/kept_screen.h"
#include "editor/redraw.h"
#include "picture/channels.h"
#include "picture/header.h"
#include "picture/renderer.h"
#include "services/errors.h"
#include "services/rounding.h"
#include "services/screen.h"
#include "tests/support/editor.h"
#include "tests/support/errors.h"
#include "tests/support/files.h"
#include "tests/support/pictures.h"

namespace pxm::test {
namespace {

namespace fs = std::filesystem;

// One number for the screen shown, for comparing two runs key by key.
std::size_t ScreenHash() {
  const auto pixels = ScreenPixels();
  std::string_view bytes(reinterpret_cast<const char*>(pixels.data()), pixels.size());
  std::size_t hash = std::hash<std::string_view>{}(bytes);
  const ModeGeometry& g = CurrentGeometry();
  std::string rest;
  for (int row = 1; row <= g.textRows; ++row) {
    for (int column = 1; column <= g.textColumns; ++column)
      rest.push_back(static_cast<char>(TextCellCharacter(row, column)));
  }
  rest += std::to_string(TextCursorRow()) + "," + std::to_string(TextCursorColumn()) + "," +
          std::to_string(ForegroundColour()) + "," + std::to_string(g.mode);
  return hash ^ (std::hash<std::string>{}(rest)*31);
}

bool SameRecord(const RecordVariables& a, const RecordVariables& b) {
  return a.recordKeyword == b.recordKeyword && a.recordX == b.recordX && a.recordY == b.recordY &&
         a.recordX2 == b.recordX2 && a.recordY2 == b.recordY2 && a.recordColour == b.recordColour &&
         a.recordBox == b.recordBox && a.recordFill == b.recordFill && a.recordRadius == b.recordRadius &&
         a.recordText == b.recordText && a.recordLine == b.recordLine;
}

// Texts stay within row 24 and column 40, where both modes can place them; the
// one at row 24 ends on the last row above the soft keys in mode 13, and the
// one at column 35 wraps there.
const std::string kRecords = CrLfLines({
    "L",   " 10 ",  " 10 ",  " 200 ", " 120 ",
    " 4 ", "j",     "n",                        // an outlined box
    "P",   " 50 ",  " 50 ",  " 4 ",             // filled inside it
    "E",   " 300 ", " 200 ", " 40 ",  " 2 ",    // a circle
    "P",   " 300 ", " 200 ", " 2 ",             // filled
    "t",   " 2 ",   " 3 ",   " 11 ",  "Hallo",  // texts in colours
    "t",   " 24 ",  " 35 ",  " 14 ",  "Am Rand entlang",
    "set", " 5 ",   " 5 ",   " 15 ",  "L",
    " 0 ", " 470 ", " 639 ", " 479 ", " 7 ",
    "j",   "j",  // over the soft-key row
});
const std::string kMoreRecords = CrLfLines({
    "L",
    " 400 ",
    " 20 ",
    " 600 ",
    " 150 ",
    " 9 ",
    "j",
    "n",
    "t",
    " 10 ",
    " 5 ",
    " 3 ",
    "Nach dem Ende",
    "P",
    " 500 ",
    " 100 ",
    " 9 ",
});
const std::string kEnd = CrLfLines({"end"});

struct Session {
  std::string name;
  std::string picture;
  std::uint32_t seed;
};

const std::vector<Session> kSessions = {
    {"mode 12", PictureHeaderBytes("Bild") + kRecords + kMoreRecords, 1},
    {"mode 13", PictureHeaderBytes("Bild", "13") + kRecords, 2},
    {"end record in the middle", PictureHeaderBytes("Bild") + kRecords + kEnd + kMoreRecords, 3},
    {"end record last", PictureHeaderBytes("Bild") + kRecords + kMoreRecords + kEnd, 4},
    {"mode 12, other keys", PictureHeaderBytes("Bild") + kRecords, 5},
    // The work file's copy of these differs from the picture the load replayed.
    {"lone CRs, no line end at the end",
     PictureHeaderBytes("Bild") + "set\r 20 \r 20 \r\n 4 \r\n" + kRecords + "set\r\n 1 \r\n 1 \r\n 3 ", 6},
    {"a byte 0x1A inside", PictureHeaderBytes("Bild") + kRecords + "\x1A" + kMoreRecords, 7},
};

// Bursts of keys from a seed: drawing keys of every kind, the redraws, the menu
// with and without header changes, and the saves.
std::vector<std::string> SessionBursts(std::uint32_t seed) {
  std::mt19937 engine(seed);
  auto below = [&engine](int count) { return static_cast<int>(engine() % static_cast<std::uint32_t>(count)); };
  static const std::vector<std::string> kKeys = {"{Left}",
                                                 "{Right}",
                                                 "{Up}",
                                                 "{Down}",
                                                 "{Left}",
                                                 "{Right}",
                                                 "{Up}",
                                                 "{Down}",
                                                 "{Right}",
                                                 "{Down}",
                                                 " ",
                                                 "{Tab}",
                                                 "l",
                                                 "e",
                                                 "b",
                                                 "f",
                                                 "+",
                                                 "-",
                                                 "p",
                                                 "p",
                                                 "{F2}",
                                                 "{F2}",
                                                 "{F1}x",
                                                 "{F3}{Esc}",
                                                 "{F3}1Neu{Enter}{Esc}",
                                                 "{F3}2Anders{Enter}{Esc}",
                                                 "{F3}31{Esc}",
                                                 "{F3}32{Esc}",
                                                 "{F3}3x{Esc}",
                                                 "{F5}",
                                                 "{F4}",
                                                 "{F7}",
                                                 "c9{Enter}"};
  std::vector<std::string> bursts;
  // QuickMove first, so the cursor gets around the screen.
  std::string burst = "{F7}";
  for (int key = 0; key < 360; ++key) {
    burst += kKeys[static_cast<std::size_t>(below(static_cast<int>(kKeys.size())))];
    if (below(12) == 0) {
      bursts.push_back(burst);
      burst.clear();
    }
  }
  bursts.push_back(burst);
  return bursts;
}

class EditorRedrawTest : public EditorFixture {
 protected:
  // The whole work file replayed on channel 2 as a redraw replays it, from the
  // record variables given.
  static ShownScreen FullReplay(RecordVariables& record) {
    ClearScreen();
    OpenChannel(2, "NEWLINE.DAT", ChannelMode::Input);
    const PictureHeader header = ReadPictureHeader(2);
    SetScreenMode(RoundToInteger(header.screenMode));
    RenderRecords(2, record);
    CloseChannel(2);
    return Shown();
  }

  // The editor's redraw against the test's own full replay, with the soft keys
  // shown and hidden; they are shown again afterwards.
  static void ExpectRedrawsLikeFullReplay(const std::string& where) {
    for (bool softKeys : {true, false}) {
      SCOPED_TRACE(where + (softKeys ? ", soft keys shown" : ", soft keys hidden"));
      ShowSoftKeys(softKeys);
      RecordVariables expectedRecord = editor.record;
      const ShownScreen expected = FullReplay(expectedRecord);
      RedrawPicture();
      const ShownScreen actual = Shown();
      EXPECT_TRUE(actual == expected) << Difference(expected, actual);
      EXPECT_TRUE(SameRecord(editor.record, expectedRecord));
    }
    ShowSoftKeys(true);
  }

  // The screen before every key, over the whole session.
  std::vector<std::size_t> RunSession(const Session& session, bool forgetEveryKey) {
    Load(session.picture);
    std::vector<std::size_t> screens;
    for (const std::string& burst : SessionBursts(session.seed)) {
      KeysWatched(burst, [&] {
        // Each time the display is about to type the next key; the polls
        // after the last one find nothing.
        if (!KeyBufferEmpty() || !dynamic_cast<ScriptedDisplay&>(Display()).KeysLeft()) return;
        screens.push_back(ScreenHash());
        if (forgetEveryKey) ForgetKeptScreens();
      });
    }
    return screens;
  }

  // Changes the work file's bytes from outside at the given offset.
  static void OverwriteWorkFile(std::size_t offset, std::string_view bytes) {
    std::FILE* file = std::fopen("NEWLINE.DAT", "r+b");
    ASSERT_NE(file, nullptr);
    std::fseek(file, static_cast<long>(offset), SEEK_SET);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  // The work file's time set one second later, as a later writer would leave it.
  static void TouchLater() {
    struct stat status {};
    ASSERT_EQ(::stat("NEWLINE.DAT", &status), 0);
    struct timespec times[2] = {status.st_atim, status.st_mtim};
    times[1].tv_sec += 1;
    ASSERT_EQ(::utimensat(AT_FDCWD, "NEWLINE.DAT", times, 0), 0);
  }
};

TEST_F(EditorRedrawTest, SeededSessionsRedrawWhatTheWholeFileReplays) {
  for (const Session& session : kSessions) {
    SCOPED_TRACE(session.name);
    Load(session.picture);
    int burstNumber = 0;
    for (const std::string& burst : SessionBursts(session.seed)) {
      Keys(burst);
      ExpectRedrawsLikeFullReplay("after burst " + std::to_string(++burstNumber) + ": " + burst);
      if (HasFailure()) return;
    }
  }
}

TEST_F(EditorRedrawTest, SessionsShowTheSameAtEveryKeyAsWithWholeReplays) {
  for (const Session& session : kSessions) {
    SCOPED_TRACE(session.name);
    const std::vector<std::size_t> kept = RunSession(session, false);
    const std::vector<std::size_t> whole = RunSession(session, true);
    ASSERT_EQ(kept.size(), whole.size());
    for (std::size_t key = 0; key < kept.size(); ++key) {
      ASSERT_EQ(kept[key], whole[key]) << "before key " << key;
    }
  }
}

// The start replays the work file ahead for F2, with the soft-key line shown,
// which refuses a text on its own row: the start goes on, the help's redraw
// (the line hidden) shows the picture, and F2 itself meets the refusal.
TEST_F(EditorRedrawTest, TextOnTheSoftKeyRowIsRefusedOnlyByTheRedrawThatShowsTheLine) {
  struct LastRow {
    const char* mode;
    const char* row;
  };
  for (const LastRow& last : {LastRow{"12", " 30 "}, LastRow{"13", " 25 "}}) {
    SCOPED_TRACE(std::string("mode ") + last.mode);
    const std::string picture =
        PictureHeaderBytes("Bild", last.mode) + kRecords + CrLfLines({"t", last.row, " 1 ", " 14 ", "Unten"});
    EXPECT_EQ(ErrorOf([&] { Load(picture); }), 0);
    EXPECT_EQ(ErrorOf([&] { Keys("{F1}x"); }), 0);
    EXPECT_EQ(ErrorOf([&] { Keys("{F2}"); }), kIllegalFunctionCall);
  }
}

// Every change alters the box of the first record (colour 4 to 9), before the
// kept stop, so a redraw that went on from the kept screen would still show the
// old picture.
TEST_F(EditorRedrawTest, WorkFileChangedFromOutsideIsReplayedWhole) {
  const std::string picture = PictureHeaderBytes("Bild") + kRecords;
  const std::size_t boxColour =
      PictureHeaderBytes("Bild").size() + std::string("L\r\n 10 \r\n 10 \r\n 200 \r\n 120 \r\n").size();
  struct Change {
    std::string name;
    std::function<void()> apply;
  };
  const std::vector<Change> changes = {
      {"rewritten in place, same length, written later",
       [&] {
         OverwriteWorkFile(boxColour, " 9 ");
         TouchLater();
       }},
      {"replaced by another file of the same length and time",
       [&] {
         std::string bytes = ReadFileBytes("NEWLINE.DAT");
         bytes.replace(boxColour, 3, " 9 ");
         struct stat status {};
         ASSERT_EQ(::stat("NEWLINE.DAT", &status), 0);
         WriteFileBytes("NEU.DAT", bytes);
         struct timespec times[2] = {status.st_atim, status.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, "NEU.DAT", times, 0), 0);
         fs::rename("NEU.DAT", "NEWLINE.DAT");
       }},
      {"cut back to the picture's records",
       [&] {
         OverwriteWorkFile(boxColour, " 9 ");
         fs::resize_file("NEWLINE.DAT", picture.size());
       }},
      {"grown by records from outside",
       [&] {
         OverwriteWorkFile(boxColour, " 9 ");
         std::string bytes = ReadFileBytes("NEWLINE.DAT") + CrLfLines({"set", " 7 ", " 7 ", " 3 "});
         OverwriteWorkFile(0, bytes);
       }},
      {"rewritten in place, then the title changed",
       [&] {
         OverwriteWorkFile(boxColour, " 9 ");
         TouchLater();
         Keys("{F3}1Neu{Enter}{Esc}");
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    Load(picture);
    // A screen kept for both soft-key lines, and records appended after it.
    Keys("{F7}{Right}{Right}{Down} {F2}{Right} {F1}x{Down} ");
    RedrawPicture();
    const ShownScreen before = Shown();
    change.apply();
    ExpectRedrawsLikeFullReplay("after the change");
    RedrawPicture();
    EXPECT_FALSE(Shown() == before) << "the change does not show";
  }
}

}  // namespace
}  // namespace pxm::test
