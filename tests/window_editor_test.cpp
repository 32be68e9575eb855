// The editor in the real window, where the window itself takes part: closing it
// asks first while the editor waits for a drawing key, its title names the
// picture and shows unsaved changes, a click places the cursor exactly as the
// arrow keys would (the same work file as the headless session of those
// keys), and a start that fails says why in the window and ends by itself.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program/program_end.h"
#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "tests/support/pictures.h"
#include "tests/support/programs.h"
#include "tests/support/window.h"

namespace pxm::test {
namespace {

const std::string kPicture = PictureHeaderBytes("Haus");

class WindowEditorTest : public WindowTest {
 protected:
  // The editor on BILD.PXM, named as a file manager names it: the picture is
  // drawn at once and the key loop waits. The window's id, or "" when it failed.
  std::string StartEditor(std::unique_ptr<Child>& program, const std::string& log = "pxedit") {
    program = StartCreator({}, PXEDIT_PATH, log, {"BILD.PXM"});
    if (!WaitForFirstFrame(*program, log)) return "";
    return FocusCreatorWindow("pxedit");
  }

  void Close(const std::string& window) {
    Tool({"python3", (fs::path(PIXMORA_SOURCE_DIR) / "tests/window_smoke_close.py").string(), window});
  }

  // Waits until the work file holds the bytes, for up to 20 seconds.
  bool WorkFileBecomes(const std::string& bytes) {
    const auto deadline = Clock::now() + 20s;
    while (ReadFileBytes(dir_ / "NEWLINE.DAT") != bytes && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
    return ReadFileBytes(dir_ / "NEWLINE.DAT") == bytes;
  }
};

TEST_F(WindowEditorTest, ClosingWhileDrawingRunsTheExitDialogue) {
  if (!OnPath("openbox") || !OnPath("python3")) GTEST_SKIP() << "openbox and python3 are needed to close the window";
  std::unique_ptr<Child> windowManager = StartWindowManager();
  const std::string drawn = kPicture + CrLfLines({"set", " 0 ", " 0 ", " 1 "});
  struct Row {
    const char* label;
    bool altF4;                       // else the close button's message
    std::vector<std::string> before;  // keys before the close
    int closes;                       // a second one comes while the first's question waits
    std::vector<std::string> answer;  // keys after the closes
    int status;
    std::string picture;  // BILD.PXM at the end
  };
  const Row rows[] = {
      {"Alt+F4 after a point, not saved", true, {"space"}, 1, {"n", "x"}, 0, kPicture},
      {"close button after a point, saved", false, {"space"}, 1, {"j", "x"}, 0, drawn},
      {"close button with nothing to save", false, {}, 1, {"x"}, 0, kPicture},
      {"a second close at the question", false, {"space"}, 2, {}, kSwitchedOffStatus, kPicture},
      {"a close during the help", false, {"F1"}, 1, {}, kSwitchedOffStatus, kPicture},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    WriteFileBytes(dir_ / "BILD.PXM", kPicture);
    fs::remove(dir_ / "NEWLINE.DAT");
    std::unique_ptr<Child> program;
    const std::string window = StartEditor(program);
    ASSERT_FALSE(window.empty()) << ReadFileBytes(dir_ / "pxedit.err");
    if (!row.before.empty()) {
      ASSERT_TRUE(Keys(row.before));
    }
    // The keys are taken before the close comes.
    if (row.before == std::vector<std::string>{"space"}) {
      ASSERT_TRUE(WorkFileBecomes(drawn));
    }
    std::this_thread::sleep_for(300ms);
    for (int close = 0; close < row.closes; ++close) {
      if (close > 0) {
        EXPECT_FALSE(program->Wait(1s).has_value()) << "the question waits for its answer";
      }
      if (row.altF4) {
        ASSERT_TRUE(Keys({"alt+F4"}));
      } else {
        Close(window);
      }
    }
    if (!row.answer.empty()) {
      std::this_thread::sleep_for(300ms);
      ASSERT_TRUE(Keys(row.answer));
    }
    EXPECT_EQ(program->Wait(10s), row.status) << ReadFileBytes(dir_ / "pxedit.err");
    EXPECT_EQ(ReadFileBytes(dir_ / "BILD.PXM"), row.picture);
  }
}

TEST_F(WindowEditorTest, TitleNamesThePictureAndMarksUnsavedChanges) {
  if (!OnPath("xprop")) GTEST_SKIP() << "xprop is needed to read the title";
  WriteFileBytes(dir_ / "BILD.PXM", kPicture);
  std::unique_ptr<Child> program;
  const std::string window = StartEditor(program);
  ASSERT_FALSE(window.empty()) << ReadFileBytes(dir_ / "pxedit.err");
  const struct {
    const char* label;
    std::vector<std::string> keys;
    std::string title;
    std::string namePattern;  // what `xdotool search --name` finds it by
  } rows[] = {
      {"as loaded", {}, "Pixmora-Editor – BILD.PXM", "Editor.*BILD\\.PXM$"},
      {"after a point", {"space"}, "Pixmora-Editor – *BILD.PXM", "Editor.*\\*BILD\\.PXM$"},
      {"after F5", {"F5"}, "Pixmora-Editor – BILD.PXM", "Editor.* BILD\\.PXM$"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    if (!row.keys.empty()) {
      ASSERT_TRUE(Keys(row.keys));
    }
    std::string names;
    const std::string expected =
        "WM_NAME(COMPOUND_TEXT) = \"" + row.title + "\"\n_NET_WM_NAME(UTF8_STRING) = \"" + row.title + "\"\n";
    for (int attempt = 0; attempt < 50 && names != expected; ++attempt) {
      std::this_thread::sleep_for(100ms);
      names = Tool({"xprop", "-id", window, "WM_NAME", "_NET_WM_NAME"}).value_or("");
    }
    EXPECT_EQ(names, expected);
    const std::optional<std::string> found = Tool({"xdotool", "search", "--name", row.namePattern});
    EXPECT_EQ(found.value_or(""), window + "\n");
  }
}

TEST_F(WindowEditorTest, AClickPlacesTheCursorAsTheArrowKeysWould) {
  // In draw mode every step sets a point, so the work file tells the path.
  // The window opens at scale 1 on the 1024x768 desktop: its pixel x, y is the
  // picture's.
  const std::vector<std::pair<std::string, std::string>> clicks = {{"120", "45"}, {"30", "10"}};
  const std::string arrows = "{Tab}{Right 120}{Down 45}{Left 90}{Up 35}";
  ScratchDir headless("window-click-headless");
  WriteFileBytes(headless / "BILD.PXM", kPicture);
  ASSERT_EQ(RunProgram(PXEDIT_PATH, arrows, headless.path(), {"BILD.PXM"}).exitStatus, kSwitchedOffStatus);
  const std::string expected = ReadFileBytes(headless / "NEWLINE.DAT");
  ASSERT_GT(expected.size(), kPicture.size());

  WriteFileBytes(dir_ / "BILD.PXM", kPicture);
  std::unique_ptr<Child> program;
  const std::string window = StartEditor(program);
  ASSERT_FALSE(window.empty()) << ReadFileBytes(dir_ / "pxedit.err");
  ASSERT_TRUE(Keys({"Tab"}));
  for (const auto& [x, y] : clicks) {
    ASSERT_TRUE(Tool({"xdotool", "mousemove", "--window", window, x, y, "click", "1"}));
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_TRUE(WorkFileBecomes(expected)) << ReadFileBytes(dir_ / "NEWLINE.DAT").size() << " bytes, not "
                                         << expected.size();
}

// A second editor in the folder cannot take the work file: its window says so
// and it ends by itself after a few seconds, with no key pressed.
TEST_F(WindowEditorTest, AStartThatFailsSaysWhyInTheWindowAndEndsByItself) {
  WriteFileBytes(dir_ / "BILD.PXM", kPicture);
  std::unique_ptr<Child> first;
  ASSERT_FALSE(StartEditor(first).empty()) << ReadFileBytes(dir_ / "pxedit.err");
  const auto started = Clock::now();
  std::unique_ptr<Child> second = StartCreator({}, PXEDIT_PATH, "second", {"BILD.PXM"});
  EXPECT_EQ(second->Wait(20s), 1) << ReadFileBytes(dir_ / "second.err");
  const auto took = Clock::now() - started;
  EXPECT_GE(took, 4s);
  EXPECT_LT(took, 15s);
  const std::string errors = ReadFileBytes(dir_ / "second.err");
  EXPECT_NE(errors.find("pixmora: first frame presented"), std::string::npos) << errors;
  EXPECT_NE(errors.find("pxedit: Fehler 55: Datei bereits geöffnet"), std::string::npos) << errors;
}

}  // namespace
}  // namespace pxm::test
