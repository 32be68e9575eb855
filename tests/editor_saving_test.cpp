// Saving and leaving the editor: the exit dialogue end to end with each answer,
// F1 inside it, the commands held off through the saves that end the program,
// the names save-as takes, saves that fail on a full disk and leave the picture
// file and the work file byte for byte as they were, saves in a folder that
// takes no new files, and a whole session from pxnew to pxrender.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/editor_state.h"
#include "editor/function_keys.h"
#include "picture/channels.h"
#include "program/program_end.h"
#include "services/codepage.h"
#include "services/errors.h"
#include "services/traps.h"
#include "tests/support/editor.h"
#include "tests/support/faults.h"
#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "tests/support/images.h"
#include "tests/support/pictures.h"
#include "tests/support/programs.h"

namespace pxm::test {
namespace {

namespace fs = std::filesystem;
using pxm::test::ErrorOf;
using pxm::test::ReadFileBytes;

// The banner, the name and the three waits of the start-up.
const std::string kLoadBild = "xbild{Enter}xxx";
const std::string kQuestion = "Speichern? (j/n/u)  u = Speichern unter...";
const std::string kPointRecord = CrLfLines({"set", " 0 ", " 0 ", " 1 "});

struct ExitRow {
  const char* label;
  std::string keys;  // after loading; {snap end} before the last key
  std::vector<std::string> screen;
  bool pictureSaved;        // BILD.PXM holds the work file afterwards
  std::string newFileName;  // a file written by save-as, holding the work file
};

TEST(EditorExitTest, EachAnswerEndsAsItSays) {
  const std::string picture = PictureHeaderBytes("Bild");
  const ExitRow rows[] = {
      {"nothing unsaved", "{Esc}{snap end}x", {"Thanks for using Pixmora."}, false, ""},
      {"n", " {Esc}n{snap end}x", {kQuestion, "Nicht gespeichert."}, false, ""},
      {"j", " {Esc}j{snap end}x", {kQuestion, "Gespeichert als BILD.PXM."}, true, ""},
      {"u",
       " {Esc}uneu{Enter}{snap end}x",
       {kQuestion, "Aktuelle Datei: BILD.PXM", "Neue Datei: (ohne Endung!)", "> neu", "Gespeichert als NEU.PXM."},
       false,
       "NEU.PXM"},
      {"u with the picture's own name",
       " {Esc}ubild{Enter}{snap end}x",
       {kQuestion, "Aktuelle Datei: BILD.PXM", "Neue Datei: (ohne Endung!)", "> bild", "Gespeichert als BILD.PXM."},
       true,
       ""},
      // Upper case, extended keys, a disarmed function key and other characters
      // only ask again.
      {"other answers first",
       " {Esc}JNU{Up}{F2}{F9}x{Space}{Enter}n{snap end}x",
       {kQuestion, "Nicht gespeichert."},
       false,
       ""},
      {"saved with F5 before", " {F5}{Esc}{snap end}x", {"Thanks for using Pixmora."}, true, ""},
      {"saved as from the menu before",
       " {F3}4neu{Enter}x{Esc}{Esc}{snap end}x",
       {"Thanks for using Pixmora."},
       false,
       "NEU.PXM"},
  };
  for (const ExitRow& row : rows) {
    SCOPED_TRACE(row.label);
    ScratchDir dir("pxedit-exit");
    WriteFileBytes(dir / "BILD.PXM", picture);
    ProgramResult result =
        RunProgram(PXEDIT_PATH, kLoadBild + row.keys, dir.path(), {}, {{"PXM_SNAPSHOT", (dir / "final").string()}});
    EXPECT_EQ(result.exitStatus, 0) << result.stderrText;
    EXPECT_EQ(SnapshotRows(dir / "end.txt"), row.screen);
    EXPECT_EQ(SnapshotRows(dir / "final.txt"), std::vector<std::string>{}) << "the screen is cleared at the end";
    const std::string work = ReadFileBytes(dir / "NEWLINE.DAT");
    EXPECT_EQ(work, picture + (row.keys.starts_with(" ") ? kPointRecord : ""));
    EXPECT_EQ(ReadFileBytes(dir / "BILD.PXM"), row.pictureSaved ? work : picture);
    if (!row.newFileName.empty()) {
      EXPECT_EQ(ReadFileBytes(dir / row.newFileName), work);
    }
  }
}

TEST(EditorExitTest, HelpDuringTheQuestionComesAfterTheAnswer) {
  ScratchDir dir("pxedit-exit-help");
  WriteFileBytes(dir / "BILD.PXM", PictureHeaderBytes("Bild") + CrLfLines({"set", " 5 ", " 5 ", " 4 "}));
  ProgramResult result = RunProgram(PXEDIT_PATH, kLoadBild + " {Esc}{F1}n{snap help}h{snap after}x", dir.path());
  EXPECT_EQ(result.exitStatus, 0) << result.stderrText;
  EXPECT_EQ(SnapshotRows(dir / "help.txt").front(), "Kurzanleitung:");
  // The answer read before the help is acted on, on the picture's screen, with
  // the soft keys back.
  std::vector<std::string> after = SnapshotRows(dir / "after.txt");
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.front(), "Nicht gespeichert.");
  EXPECT_EQ(after.back().substr(0, 6), "1 HELP");
  std::optional<RgbImage> image = ReadPng(dir / "after.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 640);
  EXPECT_NE(image->At(5, 5), 0u) << "the picture is redrawn";
  EXPECT_EQ(ReadFileBytes(dir / "BILD.PXM"), PictureHeaderBytes("Bild") + CrLfLines({"set", " 5 ", " 5 ", " 4 "}));
}

using EditorSavingTest = EditorFixture;
using EditorSavingDeathTest = EditorFixture;

// The saves that end the program hold F1, F2, F3 and F5 off to the end, also
// through the name entry and the wait after the message; F7 still runs there.
// F1 is served at the question (its stand-in arms the other keys, as the help
// does).
void BindExitProbes() {
  static std::string log = "probes:";
  for (int key : {1, 2, 3, 5, 7}) {
    OnFunctionKey(key, [key] {
      log += std::string(log.size() > 7 ? ", " : " ") + HandlerNote(key);
      if (key == 1) ArmCommandKeys();
    });
  }
  AddEndHook([](int) { std::fprintf(stderr, "%s.\n", log.c_str()); });
}

TEST_F(EditorSavingDeathTest, SavesThatEndTheProgramHoldTheWorkFileCommands) {
  struct Row {
    const char* answer;
    std::string keys;
    const char* probes;
  };
  const Row rows[] = {
      {"j", "{Esc}{F1}j{F2}{F3}{F5}{F7}x", "probes: F1 open, F7 closed\\."},
      {"u", "{Esc}{F1}une{F2}{F3}{F5}{F7}u{Enter}{F1}{F7}x", "probes: F1 open, F7 closed, F7 closed\\."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answer);
    EXPECT_EXIT(
        {
          LoadEmpty();
          Keys(" ");
          BindExitProbes();
          Keys(row.keys);
        },
        ::testing::ExitedWithCode(0), row.probes);
  }
}

TEST_F(EditorSavingTest, SaveAsTakesTheNameAsTyped) {
  struct Row {
    std::string entry;
    std::string fileName;  // code page 437
  };
  const Row rows[] = {
      {"neu", "NEU.PXM"},
      {"", ".PXM"},
      {"bild.x", "BILD.X.PXM"},
      {"  Neu  ", "NEU.PXM"},
      {"ein langer name", "EIN LANGER NAME.PXM"},
      {"\"a,b\"", "A,B.PXM"},
      {"a,b{Enter}neu", "NEU.PXM"},  // two fields are refused and asked again
      {"häus9", "H\x84US9.PXM"},
      {"bild", "BILD.PXM"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.entry);
    LoadEmpty();
    Keys(" ");
    Keys("{F3}4" + row.entry + "{Enter}x{Esc}");
    EXPECT_EQ(editor.fileName, row.fileName);
    EXPECT_EQ(ReadFileBytes(Utf8FromCp437(row.fileName)), ReadFileBytes("NEWLINE.DAT"));
    EXPECT_EQ(editor.isSaved, 1);
    EXPECT_TRUE(ChannelOpen(1));
    if (row.fileName != "BILD.PXM") {
      EXPECT_EQ(ReadFileBytes("BILD.PXM"), PictureHeaderBytes("Bild"));
    }
  }
}

TEST_F(EditorSavingTest, NamesTheSystemRefusesEndInTheErrorReport) {
  struct Row {
    std::string entry;
    int code;
  };
  const Row rows[] = {
      {"a/b", kBadFileName}, {std::string(300, 'n'), kBadFileName},  // the entry stops at 255 characters
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.entry);
    LoadEmpty();
    Keys(" ");
    const std::string work = ReadFileBytes("NEWLINE.DAT");
    EXPECT_EQ(ErrorOf([&] { Keys("{F3}4" + row.entry + "{Enter}"); }), row.code);
    EXPECT_EQ(ReadFileBytes("NEWLINE.DAT"), work);
    EXPECT_EQ(ReadFileBytes("BILD.PXM"), PictureHeaderBytes("Bild"));
  }
  // End to end the failure reaches the report.
  ScratchDir dir("pxedit-bad-name");
  WriteFileBytes(dir / "BILD.PXM", PictureHeaderBytes("Bild"));
  ProgramResult result = RunProgram(PXEDIT_PATH, kLoadBild + " {Esc}ua/b{Enter}x", dir.path());
  EXPECT_EQ(result.exitStatus, 1) << result.stderrText;
  EXPECT_EQ(ReadFileBytes(dir / "error.dat"), CrLfLines({" 64 ", " 0 ", "Pixmora", "1.0"}));
  EXPECT_EQ(ReadFileBytes(dir / "BILD.PXM"), PictureHeaderBytes("Bild"));
}

// Names in the current folder other than the ones given.
std::vector<std::string> OtherNames(const std::vector<std::string>& known) {
  std::vector<std::string> others;
  for (const auto& entry : fs::directory_iterator(".")) {
    std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
  }
  return others;
}

// On a disk that fills up half-way through, every save and the header rewrite
// fail with 61, and the picture file and the work file stay byte for byte as they
// were, with no half-written file left beside them.
TEST_F(EditorSavingTest, FullDiskLeavesPictureAndWorkFileAsTheyWere) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small disk";
  constexpr std::size_t kPage = 4096;
  struct Row {
    const char* label;
    std::string keys;
    std::size_t room;
    std::string testFileTitle;  // line 6 of TEST.DAT afterwards, "" for none
  };
  const Row rows[] = {
      {"F5", "{F5}", kPage, ""},
      {"exit, j", "{Esc}j", kPage, ""},
      {"exit, u with the same name", "{Esc}ubild{Enter}", kPage, ""},
      {"menu, save-as to a new name", "{F3}4neu{Enter}", kPage, ""},
      {"header rewrite, TEST.DAT does not fit", "{F3}1Neu{Enter}{Esc}", kPage, ""},
      // Room for "TEST.DAT" but not for the new work file beside the old one.
      {"header rewrite, the work file does not fit", "{F3}1Neu{Enter}{Esc}", 5 * kPage, "Neu"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    int result = pxm::test::InChild([&] {
      if (!pxm::test::MountSmallDisk(Folder())) return 255;
      Load(LargePicture());
      Keys(" ");
      const std::string work = ReadFileBytes("NEWLINE.DAT");
      pxm::test::FillDiskLeaving(row.room);
      int code = ErrorOf([&] { Keys(row.keys); });
      if (ReadFileBytes("BILD.PXM") != LargePicture()) return 240;
      if (ReadFileBytes("NEWLINE.DAT") != work) return 241;
      std::vector<std::string> known{"BILD.PXM", "NEWLINE.DAT", "FILL"};
      if (!row.testFileTitle.empty()) {
        if (FileLine("TEST.DAT", 6) != row.testFileTitle) return 242;
        known.push_back("TEST.DAT");
      }
      for (const std::string& name : OtherNames(known)) std::fprintf(stderr, "left behind: %s\n", name.c_str());
      if (!OtherNames(known).empty()) return 243;
      return code;
    });
    if (result == 255) GTEST_SKIP() << "no private mount here";
    EXPECT_EQ(result, kDiskFull) << "240: picture file changed, 241: work file changed, 242: TEST.DAT, 243: files left";
  }
}

// A folder its user may not add files to, holding a picture and a work file the
// user may write: the saves write them in place.
TEST(EditorSavingInPlaceTest, FolderThatTakesNoNewFilesStillSaves) {
  if (!CanRunAsNobody()) GTEST_SKIP() << "needs root to run pxedit as nobody";
  struct Row {
    const char* label;
    std::string keys;
  };
  const Row rows[] = {{"F5", " {F5}{Esc}x"}, {"exit, j", " {Esc}jx"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ScratchDir dir("pxedit-in-place");
    for (const char* name : {"BILD.PXM", "NEWLINE.DAT"}) {
      WriteFileBytes(dir / name, PictureHeaderBytes("Bild") + CrLfLines({"set", " 9 ", " 9 ", " 9 "}));
      chmod((dir / name).c_str(), 0666);
    }
    // The work file is the user's own: another's under that name would be
    // replaced, which this folder refuses.
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(::chown((dir / "NEWLINE.DAT").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    chmod(dir.path().c_str(), 0755);
    ProgramResult result = RunProgram("setpriv", kLoadBild + row.keys, dir.path(),
                                      {"--reuid=nobody", "--regid=nogroup", "--clear-groups", PXEDIT_PATH});
    EXPECT_EQ(result.exitStatus, 0) << result.stderrText;
    const std::string expected = PictureHeaderBytes("Bild") + CrLfLines({"set", " 9 ", " 9 ", " 9 "}) + kPointRecord;
    EXPECT_EQ(ReadFileBytes(dir / "NEWLINE.DAT"), expected);
    EXPECT_EQ(ReadFileBytes(dir / "BILD.PXM"), expected);
    EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"BILD.PXM", "NEWLINE.DAT"}));
  }
}

// Create, draw every figure, retitle in the menu, save, quit, open again: the
// picture after a full redraw is what pxrender makes of the saved file.
TEST(EditorSessionTest, SavedPictureRendersAsTheEditorShowsIt) {
  ScratchDir dir("pxedit-session");
  ASSERT_EQ(RunProgram(PXNEW_PATH, "xhaus{Enter}Haus{Enter}Ein Test{Enter}", dir.path()).exitStatus, 0);
  const std::string load = "xhaus{Enter}xxx";
  const std::string drawing =
      "{F3}650{Enter}1Mein Bild{Enter}{Esc}{F7}"   // QuickMove step 50, new title
      "{Right}{Right}{Down}{Down} "                // a point at (100, 100)
      "c4{Enter}l{Right}{Right}ll"                 // a line to (200, 100)
      "b{Down}l{Right}{Down}ll"                    // a box (200, 150) to (250, 200)
      "f{Right}{Right}l{Right}{Down}ll"            // a filled box (350, 200) to (400, 250)
      "bc2{Enter}{Left}{Left}{Left}{Left}e{Up}ee"  // a circle round (200, 250)
      "p"                                          // filled
      "{Tab}{Right}{Right}{Tab}"                   // a trail of points
      "{F5}{Esc}x";
  ProgramResult session = RunProgram(PXEDIT_PATH, load + drawing, dir.path());
  ASSERT_EQ(session.exitStatus, 0) << session.stderrText;
  const std::string saved = ReadFileBytes(dir / "HAUS.PXM");
  EXPECT_EQ(saved, ReadFileBytes(dir / "NEWLINE.DAT"));
  ASSERT_EQ(RunProgram(PXEDIT_PATH, load + "{F2}{snap edited}x{Esc}x", dir.path()).exitStatus, 0);
  ASSERT_EQ(RunProgram(PXRENDER_PATH, "", dir.path(), {"HAUS.PXM", "render.png"}).exitStatus, 0);
  EXPECT_EQ(ReadFileBytes(dir / "HAUS.PXM"), saved) << "opening again changes nothing";

  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = saved.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(saved.substr(at, end - at));
  }
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[5], "Mein Bild");
  EXPECT_EQ(lines[7], " 12 ");
  std::string keywords;
  for (const std::string& line : lines) {
    if (line == "set" || line == "L" || line == "E" || line == "P") keywords += line + " ";
  }
  EXPECT_EQ(keywords, "set L L L E P set set ");

  std::optional<RgbImage> edited = ReadPng(dir / "edited.png");
  std::optional<RgbImage> rendered = ReadPng(dir / "render.png");
  ASSERT_TRUE(edited && rendered);
  ASSERT_EQ(edited->width, rendered->width);
  ASSERT_EQ(edited->height, rendered->height);
  // The status line (text row 23), the soft-key line (row 30) and the cursor
  // marker at (0, 0) are the editor's own; every other pixel must agree.
  int differing = 0, drawn = 0;
  for (int y = 0; y < rendered->height; ++y) {
    if ((y >= 22 * 16 && y < 23 * 16) || y >= 29 * 16) continue;
    for (int x = 0; x < rendered->width; ++x) {
      if (x == 0 && y == 0) continue;
      if (edited->At(x, y) != rendered->At(x, y)) ++differing;
      if (rendered->At(x, y) != 0) ++drawn;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(drawn, 1000) << "the figures are there";
}

}  // namespace
}  // namespace pxm::test
