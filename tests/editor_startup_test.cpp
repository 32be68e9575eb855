// pxedit's start-up end to end through the headless display: the name entry and
// its bell, the three outcomes of the header check with their exact screen lines,
// the loading screens and their key waits, and the picture drawn in its mode.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "tests/support/images.h"
#include "tests/support/pictures.h"
#include "tests/support/programs.h"

namespace pxm::test {
namespace {

namespace fs = std::filesystem;

const std::string kNamePrompt = "Bitte geben Sie den Dateinamen (ohne Endung) ein:";
const std::string kFound = "Suche Datei...Datei gefunden. Pixmora 1.0 Datei.";

class EditorStartupTest : public ::testing::Test {
 protected:
  ProgramResult Run(const std::string& script, std::vector<std::pair<std::string, std::string>> env = {}) {
    return RunProgram(PXEDIT_PATH, script, dir.path(), {}, std::move(env));
  }
  // "{snap NAME}" for a snapshot kept outside the work folder.
  std::string Snap(const std::string& name) const { return "{snap " + (snaps / name).string() + "}"; }
  std::vector<std::string> Rows(const std::string& name) const { return SnapshotRows(snaps / (name + ".txt")); }
  // Each row of a table starts without the snapshots of the row before.
  void ClearSnaps() {
    for (const auto& entry : fs::directory_iterator(snaps.path())) fs::remove(entry.path());
  }

  ScratchDir dir{"pxedit"};
  ScratchDir snaps{"pxedit-snap"};
};

TEST_F(EditorStartupTest, HeaderCheckOutcomesAndTheirScreens) {
  struct Row {
    std::string firstLine;
    std::string result;  // what follows "Suche Datei..."
    bool loads;
  };
  const Row rows[] = {
      {"PXM10", "Datei gefunden. Pixmora 1.0 Datei.", true},
      // Only the first field counts: after a comma, in quotes, or with blanks around it.
      {"PXM10,und mehr", "Datei gefunden. Pixmora 1.0 Datei.", true},
      {"\"PXM10\"", "Datei gefunden. Pixmora 1.0 Datei.", true},
      {"  PXM10  ", "Datei gefunden. Pixmora 1.0 Datei.", true},
      {"PXM11", "Datei gefunden, aber falsche Version.", false},
      {"PXM", "Datei gefunden, aber falsche Version.", false},
      {"pxm10", "Datei gefunden, aber keine Pixmora Datei.", false},
      {"ABC10", "Datei gefunden, aber keine Pixmora Datei.", false},
      {"", "Datei gefunden, aber keine Pixmora Datei.", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("first line \"" + row.firstLine + "\"");
    ClearSnaps();
    ScratchDir rowDir("pxedit-header");
    const std::string picture = PictureHeaderBytes("Mein Haus", "12", row.firstLine);
    WriteFileBytes(rowDir / "BILD.PXM", picture);
    ProgramResult result =
        RunProgram(PXEDIT_PATH, "xbild{Enter}" + Snap("check") + "x" + Snap("next") + "x", rowDir.path());
    EXPECT_EQ(Rows("check"), (std::vector<std::string>{kNamePrompt, "? bild", "Suche Datei..." + row.result}));
    if (row.loads) {
      EXPECT_EQ(Rows("next"), std::vector<std::string>{"Taste betätigen, um Bild zu laden..."});
      EXPECT_EQ(result.exitStatus, 3) << result.stderrText;
    } else {
      // The exit dialogue: no save question, one key, the end; nothing written.
      EXPECT_EQ(Rows("next"), std::vector<std::string>{"Thanks for using Pixmora."});
      EXPECT_EQ(result.exitStatus, 0) << result.stderrText;
      EXPECT_EQ(FileNames(rowDir.path()), std::vector<std::string>{"BILD.PXM"});
    }
    EXPECT_EQ(ReadFileBytes(rowDir / "BILD.PXM"), picture);
  }
}

TEST_F(EditorStartupTest, LoadingScreensComeAfterFourKeyWaits) {
  WriteFileBytes(dir / "HAUS.PXM", PictureHeaderBytes("Mein Haus"));
  // Banner, found message and the loading prompt take one key each; the script
  // then ends at the fourth wait, before the picture is drawn.
  ProgramResult result = Run("xhaus{Enter}x" + Snap("press") + "x" + Snap("loading") + "x" + Snap("shown"),
                             {{"PXM_SNAPSHOT", (snaps / "end").string()}});
  EXPECT_EQ(Rows("press"), std::vector<std::string>{"Taste betätigen, um Bild zu laden..."});
  EXPECT_EQ(Rows("loading"), (std::vector<std::string>{"Lade Bild...", "Titel: Mein Haus",
                                                       "Drücken Sie eine Taste, um das Bild aufzubauen."}));
  // After the fourth key the screen is in mode 12 and empty.
  std::optional<RgbImage> shown = ReadPng(snaps / "shown.png");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->width, 640);
  EXPECT_EQ(shown->height, 480);
  EXPECT_EQ(result.exitStatus, 3) << result.stderrText;
}

TEST_F(EditorStartupTest, DrawsThePictureInTheModeOfItsHeader) {
  struct Row {
    std::string modeLine;
    int width;
    int height;
  };
  // Line 8 is a number field; a half rounds to the even mode.
  const Row rows[] = {{"12", 640, 480}, {" 13 ", 320, 200}, {"12.5", 640, 480}, {"13,x", 320, 200}};
  const std::string records = CrLfLines({
      "L", " 40 ", " 100 ", " 60 ", " 110 ", " 4 ", "j", "j",  // filled box in colour 4
      "SET", " 80 ", " 120 ", " 14 ",                          // point in colour 14
  });
  for (const Row& row : rows) {
    ClearSnaps();
    SCOPED_TRACE("mode line \"" + row.modeLine + "\"");
    ScratchDir rowDir("pxedit-mode");
    const std::string picture = PictureHeaderBytes("Modus", row.modeLine) + records;
    WriteFileBytes(rowDir / "BILD.PXM", picture);
    ProgramResult result =
        RunProgram(PXEDIT_PATH, "xbild{Enter}xxx", rowDir.path(), {}, {{"PXM_SNAPSHOT", (snaps / "drawn").string()}});
    EXPECT_EQ(result.exitStatus, 3) << result.stderrText;
    std::optional<RgbImage> drawn = ReadPng(snaps / "drawn.png");
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->width, row.width);
    EXPECT_EQ(drawn->height, row.height);
    EXPECT_EQ(drawn->At(40, 100), 0xAA0000u);
    EXPECT_EQ(drawn->At(60, 110), 0xAA0000u);
    EXPECT_EQ(drawn->At(61, 110), 0x000000u);
    EXPECT_EQ(drawn->At(80, 120), 0xFFFF55u);
    // Loading only reads the picture.
    EXPECT_EQ(ReadFileBytes(rowDir / "BILD.PXM"), picture);
  }
}

TEST_F(EditorStartupTest, RefusedNamesSoundTheBellAndEndWithTheEntryOnScreen) {
  for (const std::string& name : {std::string(""), std::string("abcdefghi"), std::string("a.b")}) {
    ClearSnaps();
    SCOPED_TRACE("name \"" + name + "\"");
    ScratchDir rowDir("pxedit-refused");
    ProgramResult result = RunProgram(PXEDIT_PATH, "x" + name + "{Enter}x", rowDir.path(), {},
                                      {{"PXM_SNAPSHOT", (snaps / "end").string()}});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.stderrText, "BEEP\n");
    EXPECT_EQ(Rows("end"), (std::vector<std::string>{kNamePrompt, name.empty() ? "?" : "? " + name}));
    EXPECT_TRUE(FileNames(rowDir.path()).empty());
  }
}

TEST_F(EditorStartupTest, AcceptedNamesOpenTheUpperCasedFile) {
  struct Row {
    std::string typed;
    std::string diskName;
  };
  const Row rows[] = {{"abcdefgh", "ABCDEFGH.PXM"}, {"Häus", "HäUS.PXM"}, {"  bild  ", "BILD.PXM"}};
  for (const Row& row : rows) {
    ClearSnaps();
    SCOPED_TRACE("typed \"" + row.typed + "\"");
    ScratchDir rowDir("pxedit-name");
    WriteFileBytes(rowDir / row.diskName, PictureHeaderBytes("Name"));
    ProgramResult result = RunProgram(PXEDIT_PATH, "x" + row.typed + "{Enter}" + Snap("check"), rowDir.path());
    EXPECT_EQ(result.exitStatus, 3) << result.stderrText;
    std::vector<std::string> screen = Rows("check");
    ASSERT_EQ(screen.size(), 3u);
    EXPECT_EQ(screen[2], kFound);
  }
}

// A picture named on the command line (a double-click in a file manager) is
// drawn before the first key is asked for, and the editor works in its folder
// under the file's own name: the work file and the save land beside it.
TEST_F(EditorStartupTest, APictureNamedOnTheCommandLineOpensAtOnceInItsFolder) {
  struct Row {
    std::string diskName;  // in the folder "in"
    std::string argument;  // relative to the working folder; "@" stands for its absolute path
  };
  const Row rows[] = {
      {"HAUS.PXM", "in/HAUS.PXM"},
      {"haus.pxm", "in/haus.pxm"},
      {"Mein Bild mit langem Namen.PXM", "@/in/Mein Bild mit langem Namen.PXM"},
      {"Ärger", "./in/Ärger"},
  };
  const std::string records = CrLfLines({"L", " 40 ", " 100 ", " 60 ", " 110 ", " 4 ", "j", "j"});
  for (const Row& row : rows) {
    ClearSnaps();
    SCOPED_TRACE(row.argument);
    ScratchDir rowDir("pxedit-argument");
    fs::create_directory(rowDir / "in");
    const std::string picture = PictureHeaderBytes("Argument") + records;
    WriteFileBytes(rowDir / "in" / row.diskName, picture);
    std::string argument = row.argument;
    if (argument[0] == '@') argument = rowDir.path().string() + argument.substr(1);
    // The first key asked for already finds the picture drawn; a point, F5, Esc.
    ProgramResult result = RunProgram(PXEDIT_PATH, Snap("drawn") + " {F5}{Esc}x", rowDir.path(), {argument});
    EXPECT_EQ(result.exitStatus, 0) << result.stderrText;
    std::optional<RgbImage> drawn = ReadPng(snaps / "drawn.png");
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->At(40, 100), 0xAA0000u);
    EXPECT_EQ(FileNames(rowDir.path()), std::vector<std::string>{"in"});
    std::vector<std::string> written = FileNames(rowDir / "in");
    std::sort(written.begin(), written.end());
    std::vector<std::string> expected = {"NEWLINE.DAT", row.diskName};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);
    const std::string saved = ReadFileBytes(rowDir / "in" / row.diskName);
    EXPECT_EQ(saved.substr(0, picture.size()), picture);
    EXPECT_NE(saved.find("set\r\n", picture.size()), std::string::npos);
  }
}

// What cannot be opened ends as a typed name's would, in the picture's folder;
// what names no file the editor can keep is refused before any display starts.
TEST_F(EditorStartupTest, APictureArgumentThatFailsEndsAsATypedNameOrIsRefused) {
  struct Row {
    std::string argument;
    int status;
    std::string stderrText;
    std::vector<std::string> filesInSub;
  };
  const Row rows[] = {
      {"sub/FREMD.PXM", 0, "", {"FREMD.PXM"}},
      {"sub/NONE.PXM", 1, "pxedit: Fehler 53: Datei nicht gefunden\n", {"FREMD.PXM", "error.dat"}},
      {"nowhere/B.PXM", 2, "pxedit: nowhere/: Fehler 76: Pfad nicht gefunden\n", {"FREMD.PXM"}},
      {"sub/", 2, "pxedit: sub/: kein Dateiname\n", {"FREMD.PXM"}},
      {"sub/\xE6\x97\xA5.PXM",
       2,
       "pxedit: sub/\xE6\x97\xA5.PXM: der Name hat Zeichen, die Pixmora nicht schreiben kann\n",
       {"FREMD.PXM"}},
  };
  for (const Row& row : rows) {
    ClearSnaps();
    SCOPED_TRACE(row.argument);
    ScratchDir rowDir("pxedit-argument-fails");
    fs::create_directory(rowDir / "sub");
    WriteFileBytes(rowDir / "sub" / "FREMD.PXM", "Hallo\r\n");
    ProgramResult result = RunProgram(PXEDIT_PATH, Snap("first") + "xx", rowDir.path(), {row.argument});
    EXPECT_EQ(result.exitStatus, row.status);
    EXPECT_EQ(result.stderrText.substr(0, row.stderrText.size()), row.stderrText);
    if (row.status == 0) {
      // The header test is said and waits for its key, as at a typed name.
      EXPECT_EQ(Rows("first"), std::vector<std::string>{"Suche Datei...Datei gefunden, aber keine Pixmora Datei."});
    }
    std::vector<std::string> files = FileNames(rowDir / "sub");
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, row.filesInSub);
    EXPECT_EQ(FileNames(rowDir.path()), std::vector<std::string>{"sub"});
  }
}

// A start from a named picture (a file manager's double-click) that fails before
// the user can draw says why on the screen, below what is shown, and ends by
// itself: the script holds no key, only the snapshot taken during the wait, so
// a start that waited for a key would end switched off.
TEST_F(EditorStartupTest, AFailedStartFromANamedPictureSaysWhyAndEndsByItself) {
  const std::string kKestrix2 = "Fehler wurde in der Kestrix-Datei gespeichert.";
  const std::string kKestrix3 = "Benutzen Sie Kestrix, um ihn zu analysieren.";
  const std::string kNotEditable = "Das Bild lässt sich nicht bearbeiten.";
  struct Row {
    const char* label;
    std::string argument;
    bool lockWorkFile;  // another editor holds the work file
    bool asNobody;      // in a folder the user may not write
    int status;
    std::vector<std::string> lastRows;  // the last rows with text, the soft keys left out
  };
  const Row rows[] = {
      {"missing folder",
       "nowhere/BILD.PXM",
       false,
       false,
       2,
       {"nowhere/: Fehler 76: Pfad nicht gefunden", kNotEditable}},
      {"missing file",
       "sub/NONE.PXM",
       false,
       false,
       1,
       {"Suche Datei...Fehler aufgetreten.", kKestrix2, kKestrix3, "Fehler 53: Datei nicht gefunden", kNotEditable}},
      {"a second editor",
       "sub/BILD.PXM",
       true,
       false,
       1,
       {kKestrix3, "Fehler 55: Datei bereits geöffnet", "Ein anderer Editor arbeitet in diesem Ordner."}},
      {"a folder the user may not write",
       "sub/BILD.PXM",
       false,
       true,
       2,
       {"Fehler 70: Zugriff verweigert", kNotEditable}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    if (row.asNobody && !CanRunAsNobody()) continue;
    ClearSnaps();
    ScratchDir rowDir("pxedit-start-fails");
    fs::create_directory(rowDir / "sub");
    WriteFileBytes(rowDir / "sub" / "BILD.PXM", PictureHeaderBytes("Bild"));
    WriteFileBytes(rowDir / "sub" / "NEWLINE.DAT", "");
    int lock = -1;
    if (row.lockWorkFile) {
      lock = ::open((rowDir / "sub" / "NEWLINE.DAT").c_str(), O_RDWR | O_CLOEXEC);
      struct flock whole {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      ASSERT_EQ(::fcntl(lock, F_OFD_SETLK, &whole), 0);
    }
    std::vector<std::string> args = {row.argument};
    std::string program = PXEDIT_PATH;
    if (row.asNobody) {
      fs::remove(rowDir / "sub" / "NEWLINE.DAT");
      fs::permissions(rowDir.path(), fs::perms::all);
      fs::permissions(rowDir / "sub", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
      fs::permissions(snaps.path(), fs::perms::all);
      args = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", PXEDIT_PATH, row.argument};
      program = "setpriv";
    }
    ProgramResult result = RunProgram(program, Snap("why"), rowDir.path(), args);
    if (lock >= 0) ::close(lock);
    EXPECT_EQ(result.exitStatus, row.status) << result.stderrText;
    std::vector<std::string> shown;
    for (const std::string& text : Rows("why")) {
      if (!text.empty() && !text.starts_with("1 HELP")) shown.push_back(text);
    }
    if (shown.size() > row.lastRows.size()) shown.erase(shown.begin(), shown.end() - row.lastRows.size());
    EXPECT_EQ(shown, row.lastRows);
    // Standard error has said it too.
    const std::string& why = row.lastRows[row.lastRows.size() - 2];
    EXPECT_NE(result.stderrText.find(why.substr(why.find("Fehler"))), std::string::npos) << result.stderrText;
  }
}

}  // namespace
}  // namespace pxm::test
