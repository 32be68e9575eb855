// Ctrl+Z and Ctrl+Y in the key loop. Each row types a session's keys, then one
// last key, and checks the work file's bytes and the bell; where the key changed
// the picture, the screen must be, pixel for pixel, that of a session whose work
// file never held the records taken back: the same editor state, that file
// loaded and F2 pressed with nothing kept from earlier replays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor_state.h"
#include "editor/kept_screen.h"
#include "editor/kept_screen_testing.h"
#include "tests/support/editor.h"
#include "tests/support/files.h"
#include "tests/support/pictures.h"

namespace pxm::test {
namespace {

// Three records of different kinds as loaded: a box, a circle, a text.
const std::string kLoadedBox = CrLfLines({"L", " 10 ", " 10 ", " 200 ", " 120 ", " 4 ", "j", "n"});
const std::string kLoadedCircle = CrLfLines({"E", " 300 ", " 200 ", " 40 ", " 2 "});
const std::string kLoadedText = CrLfLines({"t", " 2 ", " 3 ", " 11 ", "Hallo"});
const std::string kLoaded = kLoadedBox + kLoadedCircle + kLoadedText;
const std::string kLoadedButLast = kLoadedBox + kLoadedCircle;
std::string PointAt(int x, int y, int colour = 1) {
  return CrLfLines(
      {"set", " " + std::to_string(x) + " ", " " + std::to_string(y) + " ", " " + std::to_string(colour) + " "});
}
// Points at (30, 30) and (35, 30).
const std::string kTwoPoints = "{Right 30}{Down 30} {Right 5} ";

class EditorUndoTest : public EditorFixture {
 protected:
  // The screen of a session that holds exactly the work file's records: its
  // bytes loaded as a picture, the given state put in and F2 pressed.
  ShownScreen ScreenOfUnchangedSession(const EditorState& state) {
    const std::string work = ReadFileBytes("NEWLINE.DAT");
    Load(work);
    ForgetKeptScreens();
    const std::string fileName = editor.fileName;
    editor = state;
    editor.fileName = fileName;
    Keys("{F2}");
    return Shown();
  }
};

struct UndoCase {
  const char* name;
  std::string modeLine;
  std::string keys;  // typed before the last key
  std::string last;
  std::string records;  // the work file's records afterwards
  int beeps;
  // The header afterwards, when the menu rewrote it.
  std::string header = "";
  // The records loaded, when not kLoaded.
  std::string loaded = "";
};

// Two points of which the second begins inside the line the first ends on.
const std::string kSharedLine = CrLfLines({"set", " 1 ", " 2 ", " 3 ,set", " 4 ", " 5 ", " 6 "});

TEST_F(EditorUndoTest, TakesBackAndBringsBackWholeRecords) {
  const std::vector<UndoCase> cases = {
      {"draw, undo", "12", kTwoPoints, "{Ctrl+Z}", kLoaded + PointAt(30, 30), 0},
      {"undo twice, redo", "12", kTwoPoints + "{Ctrl+Z}{Ctrl+Z}", "{Ctrl+Y}", kLoaded + PointAt(30, 30), 0},
      {"redo both", "12", kTwoPoints + "{Ctrl+Z}{Ctrl+Z}{Ctrl+Y}", "{Ctrl+Y}",
       kLoaded + PointAt(30, 30) + PointAt(35, 30), 0},
      {"nothing to bring back", "12", kTwoPoints, "{Ctrl+Y}", kLoaded + PointAt(30, 30) + PointAt(35, 30), 1},
      {"into the loaded records", "12", kTwoPoints + "{Ctrl+Z}{Ctrl+Z}", "{Ctrl+Z}", kLoadedButLast, 0},
      {"down to the header", "12", "{Ctrl+Z}{Ctrl+Z}", "{Ctrl+Z}", "", 0},
      {"past the header", "12", "{Ctrl+Z}{Ctrl+Z}{Ctrl+Z}", "{Ctrl+Z}", "", 1},
      {"undo, draw, redo", "12", kTwoPoints + "{Ctrl+Z}{Left 10} ", "{Ctrl+Y}",
       kLoaded + PointAt(30, 30) + PointAt(25, 30), 1},
      {"a line under way", "12", kTwoPoints + "l{Right 20}{Down 9}", "{Ctrl+Z}",
       kLoaded + PointAt(30, 30) + PointAt(35, 30), 0},
      {"a moved line under way", "12", "l{Right 20}l{Down 9}", "{Ctrl+Z}", kLoaded, 0},
      {"a line cancelled, then a record", "12", kTwoPoints + "l{Right 20}{Ctrl+Z}", "{Ctrl+Z}",
       kLoaded + PointAt(30, 30), 0},
      {"a circle under way", "12", "{Right 100}{Down 100}e{Up 9}e{Left 5}", "{Ctrl+Z}", kLoaded, 0},
      {"a recorded circle", "12", "{Right 100}{Down 100}e{Up 9}ee", "{Ctrl+Z}", kLoaded, 0},
      {"after a quick save", "12", kTwoPoints + "{F5}", "{Ctrl+Z}", kLoaded + PointAt(30, 30), 0},
      {"redo after a quick save", "12", kTwoPoints + "{Ctrl+Z}{F5}", "{Ctrl+Y}",
       kLoaded + PointAt(30, 30) + PointAt(35, 30), 0},
      {"after a title change", "12", kTwoPoints + "{F3}1Neu{Enter}{Esc}", "{Ctrl+Z}", kLoaded + PointAt(30, 30), 0,
       PictureHeaderBytes("Neu", " 12 ")},
      {"redo after a title change", "12", kTwoPoints + "{Ctrl+Z}{F3}1Neu{Enter}{Esc}", "{Ctrl+Y}",
       kLoaded + PointAt(30, 30) + PointAt(35, 30), 0, PictureHeaderBytes("Neu", " 12 ")},
      {"a fill", "12", "{Right 50}{Down 50}p", "{Ctrl+Z}", kLoaded, 0},
      {"mode 13", "13", kTwoPoints, "{Ctrl+Z}", kLoaded + PointAt(30, 30), 0},
      {"records behind an end record", "12", kTwoPoints, "{Ctrl+Z}", kLoaded + "end\r\n" + PointAt(30, 30), 0, "",
       kLoaded + "end\r\n"},
      // Lines the replay would refuse, where it never reads them: from the record
      // they begin on they go back as one.
      {"a cut record behind an end record", "12", "", "{Ctrl+Z}", kLoaded + "end\r\n", 0, "",
       kLoaded + "end\r\n" + CrLfLines({"set", " 1 "})},
      {"a number too large behind an end record", "12", "", "{Ctrl+Z}", kLoaded + "end\r\n", 0, "",
       kLoaded + "end\r\n" + CrLfLines({"set", " 1E+39 ", " 1 ", " 1 "})},
      {"a record inside a line goes with the one before", "12", "", "{Ctrl+Z}", kLoaded, 0, "", kLoaded + kSharedLine},
      {"mode 13, redo", "13", "+++" + kTwoPoints + "{Ctrl+Z}{Ctrl+Z}", "{Ctrl+Y}", kLoaded + PointAt(30, 30, 4), 0},
  };
  for (const UndoCase& row : cases) {
    SCOPED_TRACE(row.name);
    Load(PictureHeaderBytes("Bild", row.modeLine) + (row.loaded.empty() ? kLoaded : row.loaded));
    Keys(row.keys);
    const std::string before = ReadFileBytes("NEWLINE.DAT");
    const EditorState state = editor;
    const ScriptedDisplay& typed = Keys(row.last);
    EXPECT_EQ(typed.beeps, row.beeps);
    const std::string header = row.header.empty() ? PictureHeaderBytes("Bild", row.modeLine) : row.header;
    EXPECT_EQ(ReadFileBytes("NEWLINE.DAT"), header + row.records);
    if (row.beeps != 0) {
      EXPECT_EQ(ReadFileBytes("NEWLINE.DAT"), before) << "the bell changes nothing";
      continue;
    }
    EXPECT_EQ(editor.toolMode, 0);
    EXPECT_EQ(editor.isSaved, 0);
    if (row.modeLine == "12") {
      EXPECT_NE(StatusRow().find(" SAV"), std::string::npos) << StatusRow();
    }
    // The state the key leaves, before the refresh after it.
    EditorState after = state;
    after.isSaved = editor.isSaved;
    after.toolMode = editor.toolMode;
    after.lineStage = editor.lineStage;
    after.circleStage = editor.circleStage;
    const ShownScreen shown = Shown();
    const ShownScreen expected = ScreenOfUnchangedSession(after);
    EXPECT_TRUE(shown == expected) << Difference(expected, shown);
  }
}

// Thousands of records, so that the redraws after the take-backs start from the
// screens kept part way through earlier replays, and past the first of them;
// with checkpoints close together also past all the whole ones near the end,
// from the packed ones further back.
// The records of a seeded picture's bytes, counted by their keyword lines.
int SeededRecords(const std::string& bytes) {
  int records = 0;
  int line = 0;
  for (std::size_t at = 0; at < bytes.size(); ++line) {
    const std::size_t end = bytes.find("\r\n", at);
    const std::string text = bytes.substr(at, end - at);
    if (line >= 8 && (text == "L" || text == "E" || text == "P" || text == "set" || text == "t")) ++records;
    at = end == std::string::npos ? bytes.size() : end + 2;
  }
  return records;
}

TEST_F(EditorUndoTest, LongTakeBacksShowTheRecordsLeft) {
  struct Step {
    std::string keys;
    int records;
    std::string work = {};
    EditorState state = {};
    ShownScreen shown = {};
  };
  struct Spacing {
    const char* name;
    CheckpointSpacing spacing;
  };
  const Spacing spacings[] = {{"as the editor keeps them", {1024, 32768}}, {"close together", {16, 64}}};
  for (const auto& [spacingName, spacing] : spacings) {
    for (int mode : {12, 13}) {
      SCOPED_TRACE(std::string(spacingName) + ", mode " + std::to_string(mode));
      UseCheckpointSpacing(spacing);
      Load(SeededPicture(41, mode, 2500));
      const std::string loaded = ReadFileBytes("NEWLINE.DAT");
      std::vector<Step> steps = {{"{Ctrl+Z}", 2499},
                                 {"{Ctrl+Z 40}", 2459},
                                 {"{Ctrl+Z 500}", 1959},
                                 {"{Ctrl+Y 300}", 2259},
                                 {"{Right 9} {Ctrl+Z 1300}", 960},
                                 {"{Ctrl+Z 50}", 910}};
      for (Step& step : steps) {
        Keys(step.keys);
        step.work = ReadFileBytes("NEWLINE.DAT");
        step.state = editor;
        step.shown = Shown();
      }
      for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        EXPECT_EQ(SeededRecords(step.work), step.records);
        EXPECT_EQ(loaded.compare(0, step.work.size(), step.work), 0) << "not a prefix of the loaded records";
        WriteFileBytes("NEWLINE.DAT", step.work);
        const ShownScreen expected = ScreenOfUnchangedSession(step.state);
        EXPECT_TRUE(step.shown == expected) << Difference(expected, step.shown);
      }
    }
  }
  UseCheckpointSpacing(spacings[0].spacing);
}

}  // namespace
}  // namespace pxm::test
