// A pointer places the cursor, and a close of the display asks first: both
// through the headless display's {click X Y} and {close}, end to end. A click
// must leave exactly what the arrow keys that take the cursor there leave: the
// same screen (status line, marker trail, previews) and the same work file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor_state.h"
#include "editor/window_title.h"
#include "program/program_end.h"
#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "tests/support/images.h"
#include "tests/support/pictures.h"
#include "tests/support/programs.h"

namespace pxm::test {
namespace {

namespace fs = std::filesystem;

// A filled box in colour 4 over the top left, so the marker's erasing shows.
std::string BoxPicture(const std::string& mode) {
  return PictureHeaderBytes("Zeiger", mode) + CrLfLines({"L", " 0 ", " 0 ", " 200 ", " 150 ", " 4 ", "j", "j"});
}

struct Session {
  int status = -1;
  std::string workFile;
  std::string screenText;
  std::optional<RgbImage> screen;
};

// pxedit on BILD.PXM, named so it opens at once; the screen as the script ends.
Session RunSession(const std::string& picture, const std::string& script) {
  ScratchDir dir("pxedit-pointer");
  ScratchDir snaps("pxedit-pointer-snap");
  WriteFileBytes(dir / "BILD.PXM", picture);
  ProgramResult result =
      RunProgram(PXEDIT_PATH, script + "{snap " + (snaps / "end").string() + "}", dir.path(), {"BILD.PXM"});
  return {result.exitStatus, ReadFileBytes(dir / "NEWLINE.DAT"), ReadFileBytes(snaps / "end.txt"),
          ReadPng(snaps / "end.png")};
}

TEST(EditorPointerTest, AClickLeavesWhatTheArrowKeysTakingTheCursorThereLeave) {
  struct Row {
    const char* label;
    std::string mode;
    std::string before;  // keys before the click, in both sessions
    int x, y;            // the click
    std::string arrows;  // the arrow keys it stands for
    std::string after;   // keys after, in both sessions
  };
  const Row rows[] = {
      {"right and down", "12", "", 37, 21, "{Right 37}{Down 21}", ""},
      {"left and up", "12", "{Right 50}{Down 40}", 12, 3, "{Left 38}{Up 37}", ""},
      {"draw mode sets every point on the way", "12", "{Tab}", 25, 14, "{Right 25}{Down 14}", ""},
      {"the line's free end", "12", "{Right 10}{Down 10}l", 60, 30, "{Right 50}{Down 20}", "l"},
      {"the whole line while it is moved", "12", "{Right 10}{Down 10}l{Right 20}l", 5, 50, "{Left 25}{Down 40}", "l"},
      {"the circle's centre while it is moved", "12", "{Right 100}{Down 80}ee", 120, 60, "{Right 20}{Up 20}", "e"},
      // From radius 1 to the 50 that reaches 130,120 from 100,80.
      {"the radius while a circle is sized", "12", "{Right 100}{Down 80}e", 130, 120, "{Up 49}", "ee"},
      {"a smaller radius", "12", "{Right 100}{Down 80}e{Up 20}", 103, 84, "{Down 16}", "ee"},
      // Mode 13 draws five sixths of the radius along y: 50 rows down is 60.
      {"the radius in mode 13", "13", "{Right 100}{Down 80}e", 100, 130, "{Up 59}", "ee"},
      // Single steps with QuickMove on, as with it off; the switch stays on.
      {"QuickMove", "12", "{F7}", 13, 7, "{F7}{Right 13}{Down 7}{F7}", ""},
      {"the pixel the cursor is on", "12", "{Right 5}", 5, 0, "", ""},
      {"a click in a dialogue does nothing", "12", "{F1}", 50, 50, "", "x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string picture = BoxPicture(row.mode);
    const Session clicked = RunSession(
        picture, row.before + "{click " + std::to_string(row.x) + " " + std::to_string(row.y) + "}" + row.after);
    const Session arrowed = RunSession(picture, row.before + row.arrows + row.after);
    ASSERT_EQ(clicked.status, kSwitchedOffStatus);
    ASSERT_EQ(arrowed.status, kSwitchedOffStatus);
    EXPECT_EQ(clicked.screenText, arrowed.screenText);
    EXPECT_EQ(clicked.workFile, arrowed.workFile);
    ASSERT_TRUE(clicked.screen && arrowed.screen);
    EXPECT_EQ(FirstDifference(*clicked.screen, *arrowed.screen), "") << "screens differ";
  }
}

TEST(EditorPointerTest, CloseAsksOnlyWhileTheEditorWaitsForADrawingKey) {
  const std::string picture = PictureHeaderBytes("Zu");
  const std::string drawn = picture + CrLfLines({"set", " 0 ", " 0 ", " 1 "});
  struct Row {
    const char* label;
    std::string script;  // {snap shown} marks the screen looked at
    int status;
    std::string shown;  // its first row
    std::string saved;  // BILD.PXM at the end
  };
  const Row rows[] = {
      {"a change, then no", " {close}{snap shown}nx", 0, "Speichern? (j/n/u)  u = Speichern unter...", picture},
      {"a change, then yes", " {close}{snap shown}jx", 0, "Speichern? (j/n/u)  u = Speichern unter...", drawn},
      {"a line under way", " l{Right}{close}{snap shown}nx", 0, "Speichern? (j/n/u)  u = Speichern unter...", picture},
      {"nothing to save", "{close}{snap shown}x", 0, "Thanks for using Pixmora.", picture},
      {"a second close at the question", " {close}{snap shown}{close}", kSwitchedOffStatus,
       "Speichern? (j/n/u)  u = Speichern unter...", picture},
      {"a close in the help", " {F1}{snap shown}{close}", kSwitchedOffStatus, "", picture},
      {"a close in the menu", " {F3}{snap shown}{close}", kSwitchedOffStatus, "", picture},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ScratchDir dir("pxedit-close");
    ScratchDir snaps("pxedit-close-snap");
    WriteFileBytes(dir / "BILD.PXM", picture);
    std::string script = row.script;
    script.replace(script.find("{snap shown}"), 12, "{snap " + (snaps / "shown").string() + "}");
    ProgramResult result = RunProgram(PXEDIT_PATH, script, dir.path(), {"BILD.PXM"});
    EXPECT_EQ(result.exitStatus, row.status) << result.stderrText;
    if (!row.shown.empty()) {
      const std::vector<std::string> shown = SnapshotRows(snaps / "shown.txt");
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown[0], row.shown);
    }
    EXPECT_EQ(ReadFileBytes(dir / "BILD.PXM"), row.saved);
  }
  // The creator never asks.
  ScratchDir dir("pxnew-close");
  EXPECT_EQ(RunProgram(PXNEW_PATH, " neu{close}", dir.path()).exitStatus, kSwitchedOffStatus);
  EXPECT_FALSE(fs::exists(dir / "NEU.PXM"));
}

TEST(EditorTitleTest, NamesThePictureWithAMarkWhileUnsaved) {
  struct Row {
    std::string fileName;  // code page 437
    float isSaved;
    std::string title;
  };
  const Row rows[] = {
      {"", 1, "Pixmora-Editor"},
      {"HAUS.PXM", 1, "Pixmora-Editor – HAUS.PXM"},
      {"HAUS.PXM", 0, "Pixmora-Editor – *HAUS.PXM"},
      {"H\x84US.PXM", 1, "Pixmora-Editor – HäUS.PXM"},
  };
  const EditorState saved = editor;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    editor.fileName = row.fileName;
    editor.isSaved = row.isSaved;
    EXPECT_EQ(EditorTitle(), row.title);
  }
  editor = saved;
}

}  // namespace
}  // namespace pxm::test
