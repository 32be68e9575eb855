// The editor's error report: every failure of the start-up reaches it with the
// right code, "error.dat" holds exactly the last error, the messages go onto the
// screen as it is, the report takes the lowest free channel, no function-key
// handler runs during it, and a failing report ends the editor at once.
#include "editor/error_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "display/headless_display.h"
#include "display/key_script.h"
#include "editor/editor_state.h"
#include "editor/run_editor.h"
#include "picture/channels.h"
#include "program/program_end.h"
#include "services/display_backend.h"
#include "services/traps.h"
#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "tests/support/images.h"
#include "tests/support/pictures.h"
#include "tests/support/programs.h"

namespace pxm::test {
namespace {

namespace fs = std::filesystem;

// Kept in print order: tests pick single rows by index, and the replay test compares the whole
// screen with the list.
const std::vector<std::string> kReportLines = {"Fehler aufgetreten.", "Fehler wurde in der Kestrix-Datei gespeichert.",
                                               "Benutzen Sie Kestrix, um ihn zu analysieren."};

// The last rows of a screen, as many as the report prints.
std::vector<std::string> LastRows(const std::vector<std::string>& rows, std::size_t count) {
  // With fewer rows than asked for, the iterator below would point before the first row, so the
  // whole screen comes back; a caller must check the size before it indexes.
  if (rows.size() < count) return rows;
  return {rows.end() - static_cast<std::ptrdiff_t>(count), rows.end()};
}

TEST(ErrorReportTest, FailuresOfTheStartUpReachTheReportWithTheirCode) {
  struct Row {
    const char* label;
    std::optional<std::string> picture;  // nullopt: no file BILD.PXM
    // As many keys as the start-up takes before this failure: none when the file is missing or
    // empty, "xx" when the header breaks off, "xxx" once the header is whole. The snapshot step
    // must come up while the report waits, not earlier.
    std::string keysBeforeError;         // after the name entry
    int code;
  };
  const std::string header = PictureHeaderBytes("Fehler");
  // Code 5 is for numbers that fit but are refused (mode 7, radius -5), code 6 for numbers beyond
  // 32767, the largest signed 16-bit value: 32768 is the first of these.
  const Row rows[] = {
      {"missing file", std::nullopt, "", 53},
      {"empty file", std::string(), "", 62},
      {"header cut short", CrLfLines({"PXM10", "Pixmora File by Tarnwick", "BILD.PXM"}), "xx", 62},
      {"screen mode 7", PictureHeaderBytes("Fehler", "7"), "xxx", 5},
      {"screen mode 13.5 rounds to 14", PictureHeaderBytes("Fehler", "13.5"), "xxx", 5},
      {"screen mode 40000", PictureHeaderBytes("Fehler", "40000"), "xxx", 6},
      {"negative radius", header + CrLfLines({"E", " 10 ", " 10 ", " -5 ", " 2 "}), "xxx", 5},
      {"radius 32768", header + CrLfLines({"E", " 10 ", " 10 ", " 32768 ", " 2 "}), "xxx", 6},
      {"record cut short", header + CrLfLines({"L", " 10 ", " 10 "}), "xxx", 62},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ScratchDir dir("pxedit-report");
    ScratchDir snaps("pxedit-report-snap");
    // An empty string still makes a file, of no bytes, while nullopt makes none; this is what
    // separates code 62 from code 53 in the first two rows.
    if (row.picture) WriteFileBytes(dir / "BILD.PXM", *row.picture);
    // One key after the report's messages ends the program.
    ProgramResult result = RunProgram(
        PXEDIT_PATH, "xbild{Enter}" + row.keysBeforeError + "{snap " + (snaps / "report").string() + "}x", dir.path());
    EXPECT_EQ(result.exitStatus, 1) << result.stderrText;
    EXPECT_EQ(ReadFileBytes(dir / "error.dat"), ErrorFileBytes(row.code));
    // The first message may follow "Suche Datei..." on its row.
    std::vector<std::string> lastRows = LastRows(SnapshotRows(snaps / "report.txt"), 3);
    // Fatal on purpose: LastRows may give back fewer than three rows, and the lines below index
    // all three.
    ASSERT_EQ(lastRows.size(), 3u);
    EXPECT_TRUE(lastRows[0].ends_with(kReportLines[0])) << lastRows[0];
    EXPECT_EQ(lastRows[1], kReportLines[1]);
    EXPECT_EQ(lastRows[2], kReportLines[2]);
    // A failed load must leave the picture byte for byte as it was.
    if (row.picture) {
      EXPECT_EQ(ReadFileBytes(dir / "BILD.PXM"), *row.picture);
    }
  }
}

TEST(ErrorReportTest, MissingFileMessageFollowsSucheDateiOnItsLine) {
  ScratchDir dir("pxedit-missing");
  ScratchDir snaps("pxedit-missing-snap");
  ProgramResult result = RunProgram(PXEDIT_PATH, "xnix{Enter}{snap " + (snaps / "report").string() + "}x", dir.path());
  EXPECT_EQ(result.exitStatus, 1);
  // The whole screen is compared, not just its end, so the prompt and the typed name must still
  // stand above the report.
  EXPECT_EQ(SnapshotRows(snaps / "report.txt"),
            (std::vector<std::string>{"Bitte geben Sie den Dateinamen (ohne Endung) ein:", "? nix",
                                      "Suche Datei...Fehler aufgetreten.", kReportLines[1], kReportLines[2]}));
  EXPECT_NE(result.stderrText.find("Fehler 53"), std::string::npos) << result.stderrText;
}

TEST(ErrorReportTest, ErrorDuringTheReplayLeavesThePictureSoFarUnderTheMessages) {
  ScratchDir dir("pxedit-replay");
  ScratchDir snaps("pxedit-replay-snap");
  // The first record draws, the radius of -1 in the second raises code 5, and the third would set
  // a point if the replay went on after the error.
  WriteFileBytes(dir / "BILD.PXM",
                 PictureHeaderBytes("Halb") + CrLfLines({"L", " 100 ", " 200 ", " 300 ", " 260 ", " 4 ", "j", "j",  //
                                                         "E", " 10 ", " 10 ", " -1 ", " 2 ",                        //
                                                         "SET", " 400 ", " 300 ", " 15 "}));
  ProgramResult result =
      RunProgram(PXEDIT_PATH, "xbild{Enter}xxx{snap " + (snaps / "report").string() + "}x", dir.path());
  EXPECT_EQ(result.exitStatus, 1) << result.stderrText;
  EXPECT_EQ(ReadFileBytes(dir / "error.dat"), ErrorFileBytes(5));
  // The messages go onto the graphics screen from its top; nothing is cleared.
  EXPECT_EQ(SnapshotRows(snaps / "report.txt"), kReportLines);
  std::optional<RgbImage> screen = ReadPng(snaps / "report.png");
  // Fatal, because the optional is dereferenced from here on.
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->width, 640);
  // (200, 230) is the midpoint between (100, 200) and (300, 260), the two points of the first
  // record; the red of its colour 4 shows that the drawing survived the report.
  EXPECT_EQ(screen->At(200, 230), 0xAA0000u);
  // The record after the failing one is never drawn.
  EXPECT_EQ(screen->At(400, 300), 0x000000u);
}

// A text that ended on the last row leaves nowhere below for the messages: a
// graphics screen does not scroll, so they start at its top.
TEST(ErrorReportTest, ErrorAfterATextOnTheLastRowShowsTheMessagesFromTheTop) {
  ScratchDir dir("pxedit-last-row");
  ScratchDir snaps("pxedit-last-row-snap");
  WriteFileBytes(dir / "BILD.PXM",
                 PictureHeaderBytes("Unten") + CrLfLines({"t", " 30 ", " 1 ", " 14 ", "Ganz unten",  //
                                                          "E", " 10 ", " 10 ", " -1 ", " 2 "}));
  ProgramResult result =
      RunProgram(PXEDIT_PATH, "xbild{Enter}xxx{snap " + (snaps / "report").string() + "}x", dir.path());
  EXPECT_EQ(result.exitStatus, 1) << result.stderrText;
  EXPECT_EQ(ReadFileBytes(dir / "error.dat"), ErrorFileBytes(5));
  std::vector<std::string> rows = SnapshotRows(snaps / "report.txt");
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 3), kReportLines);
  EXPECT_EQ(rows[29].substr(0, 10), "Ganz unten");
}

TEST(ErrorReportTest, ErrorFileIsReplacedNeverAppended) {
  ScratchDir dir("pxedit-replace");
  // The old file has the four lines of a report and two more. Its first four differ from the new
  // ones only in the code, at equal length, so writing over them without cutting the file would
  // leave "alter Rest" behind.
  WriteFileBytes(dir / "error.dat", CrLfLines({" 62 ", " 0 ", "Pixmora", "1.0", "alter Rest", "noch mehr"}));
  ProgramResult result = RunProgram(PXEDIT_PATH, "xnix{Enter}x", dir.path());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(ReadFileBytes(dir / "error.dat"), ErrorFileBytes(53));
}

TEST(ErrorReportTest, FailingReportEndsTheEditorAtOnce) {
  ScratchDir dir("pxedit-report-fails");
  // A folder under this name cannot be opened for writing, so the report raised by the missing
  // picture fails in its turn.
  fs::create_directory(dir / "error.dat");
  // No key follows the name: a report that waited would end with status 3.
  ProgramResult result = RunProgram(PXEDIT_PATH, "xnix{Enter}", dir.path());
  EXPECT_EQ(result.exitStatus, kErrorReportFailedStatus) << result.stderrText;
  EXPECT_TRUE(fs::is_directory(dir / "error.dat"));
}

TEST(ErrorReportTest, UnreadablePictureIsPermissionDenied) {
  // Root reads a file whatever its mode, so the refusal only shows when the editor runs as another
  // user.
  if (!CanRunAsNobody()) GTEST_SKIP() << "needs root to run pxedit as nobody";
  ScratchDir dir("pxedit-unreadable");
  WriteFileBytes(dir / "BILD.PXM", PictureHeaderBytes("Geheim"));
  chmod((dir / "BILD.PXM").c_str(), 0);
  // The picture is closed to everyone, but the folder must be open: the editor, run as nobody, has
  // to create "error.dat" in it.
  chmod(dir.path().c_str(), 0777);
  ProgramResult result = RunProgram("setpriv", "xbild{Enter}x", dir.path(),
                                    {"--reuid=nobody", "--regid=nogroup", "--clear-groups", PXEDIT_PATH});
  EXPECT_EQ(result.exitStatus, 1) << result.stderrText;
  EXPECT_EQ(ReadFileBytes(dir / "error.dat"), ErrorFileBytes(70));
}

TEST(ErrorReportTest, FolderNamedLikeThePictureEndsInTheReport) {
  ScratchDir dir("pxedit-folder");
  // The name exists, so this is not the missing file of code 53; it gets code 75 instead.
  fs::create_directory(dir / "BILD.PXM");
  ProgramResult result = RunProgram(PXEDIT_PATH, "xbild{Enter}x", dir.path());
  EXPECT_EQ(result.exitStatus, 1) << result.stderrText;
  EXPECT_EQ(ReadFileBytes(dir / "error.dat"), ErrorFileBytes(75));
}

// Set only in the child process of a death test, so the parent's copy stays false; the end hook
// has to print the value for the parent to see it.
bool handlerRan = false;

// In-process: the report runs in a child with the headless display, and an end
// hook tells what the report left behind.
void RunReportWithChannelsOpen(const fs::path& dir, std::vector<int> openChannels, const std::string& keys) {
  // 99 is not the status the tests expect, so a failed setup cannot pass for a report.
  if (chdir(dir.c_str()) != 0) std::_Exit(99);
  UseDisplay(MakeHeadlessDisplay(ParseKeyScript(keys)));
  std::FILE* fixture = std::fopen("IN.DAT", "wb");
  std::fputs("a\r\nb\r\n", fixture);
  std::fclose(fixture);
  for (int channel : openChannels) OpenChannel(channel, "IN.DAT", ChannelMode::Input);
  // The report ends the process and does not return, so the hook has to be added before it and is
  // the place to look at channels and traps. It holds its own copy of the channel list.
  AddEndHook([openChannels](int) {
    std::fprintf(stderr, "channel %d", static_cast<int>(editor.errorFileNumber));
    for (int channel : openChannels) std::fprintf(stderr, " open%d=%d", channel, ChannelOpen(channel) ? 1 : 0);
    std::fprintf(stderr, " pending1=%d ran=%d\n", TrapPending(1) ? 1 : 0, handlerRan ? 1 : 0);
  });
  ErrorReport(57);
}

TEST(ErrorReportDeathTest, WritesOnTheLowestFreeChannelAndLeavesTheOthersOpen) {
  struct Row {
    std::vector<int> open;
    std::string expected;
  };
  // The last row tells "lowest free" from "one above the highest": with only channel 2 open the
  // report must take 1, not 3. Each text is a pattern searched for in the child's standard error.
  const Row rows[] = {
      {{}, "channel 1 pending1=0 ran=0"},
      {{1}, "channel 2 open1=1 pending1=0 ran=0"},
      {{1, 2}, "channel 3 open1=1 open2=1 pending1=0 ran=0"},
      {{2}, "channel 1 open2=1 pending1=0 ran=0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    ScratchDir dir("report-channel");
    // The folder change and the open channels stay in the child, so each row starts afresh;
    // "error.dat" is on disk and can be read by the parent afterwards.
    EXPECT_EXIT(RunReportWithChannelsOpen(dir.path(), row.open, "x"), ::testing::ExitedWithCode(kErrorReportStatus),
                row.expected);
    EXPECT_EQ(ReadFileBytes(dir / "error.dat"), ErrorFileBytes(57));
  }
}

// The whole editor in a child: the channel the report took tells whether the
// failing step still held the picture open on channel 1.
void RunEditorOnPicture(const fs::path& dir, const std::optional<std::string>& picture) {
  if (chdir(dir.c_str()) != 0) std::_Exit(99);
  if (picture) {
    std::FILE* file = std::fopen("BILD.PXM", "wb");
    std::fwrite(picture->data(), 1, picture->size(), file);
    std::fclose(file);
  }
  // Three keys for the longest start-up among the rows and one to end the report's wait; an
  // earlier failure leaves some unused.
  UseDisplay(MakeHeadlessDisplay(ParseKeyScript("xbild{Enter}xxxx")));
  AddEndHook([](int) { std::fprintf(stderr, "channel %d\n", static_cast<int>(editor.errorFileNumber)); });
  RunEditor();
}

TEST(ErrorReportDeathTest, ErrorWhileThePictureIsOpenWritesOnChannelTwo) {
  struct Row {
    const char* label;
    std::optional<std::string> picture;
    const char* expected;
  };
  // A missing file never gets onto channel 1, so the report takes it; in the other rows the
  // picture is still open there and the report moves to 2.
  const Row rows[] = {
      {"missing file: nothing open", std::nullopt, "channel 1"},
      {"empty file: the header check still holds it", std::string(), "channel 2"},
      {"header cut short while loading", CrLfLines({"PXM10", "Pixmora File by Tarnwick"}), "channel 2"},
      {"error during the replay", PictureHeaderBytes("Halb") + CrLfLines({"E", " 10 ", " 10 ", " -1 ", " 2 "}),
       "channel 2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ScratchDir dir("report-load-channel");
    EXPECT_EXIT(RunEditorOnPicture(dir.path(), row.picture), ::testing::ExitedWithCode(kErrorReportStatus),
                row.expected);
  }
}

TEST(ErrorReportDeathTest, ArmedFunctionKeyNeitherRunsItsHandlerNorEndsTheWait) {
  ScratchDir dir("report-trap");
  // Run inside the child, so the armed key and its handler do not reach the tests that follow.
  auto armThenReport = [&dir] {
    EnableFunctionKey(1, true);
    OnFunctionKey(1, [] { handlerRan = true; });
    RunReportWithChannelsOpen(dir.path(), {}, "{F1}x");
  };
  // The F1 press stays pending; "x" ends the wait.
  EXPECT_EXIT(armThenReport(), ::testing::ExitedWithCode(kErrorReportStatus), "channel 1 pending1=1 ran=0");
}

}  // namespace
}  // namespace pxm::test
