// Drawing in the real pxedit on the headless display: every figure recorded to
// the byte and shown as previewed, and the work file after the editor is cut off
// (the key script used up, or SIGKILL at any moment) holding exactly the actions
// made until then, ending after a whole record.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "services/palette.h"
#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "tests/support/images.h"
#include "tests/support/pictures.h"
#include "tests/support/programs.h"

namespace pxm::test {
namespace {

// Banner, name, found message, "Taste betätigen", "Drücken Sie eine Taste".
const std::string kOpenBild = "x bild{Enter}xxx";

std::uint32_t PaletteColour(int index) {
  const Rgb& rgb = SixteenColourPalette()[static_cast<std::size_t>(index)];
  return (std::uint32_t{rgb.r} << 16) | (std::uint32_t{rgb.g} << 8) | rgb.b;
}

class EditorDrawingTest : public ::testing::Test {
 protected:
  // Each run starts from the empty picture, also after a session that saved.
  ProgramResult Run(const std::string& script) {
    WriteFileBytes(dir / "BILD.PXM", PictureHeaderBytes("Bild"));
    return RunProgram(PXEDIT_PATH, script, dir.path());
  }
  std::string WorkFile() const { return ReadFileBytes(dir / "NEWLINE.DAT"); }

  ScratchDir dir{"pxedit-draw"};
};

TEST_F(EditorDrawingTest, EveryFigureIsRecordedExactlyAndShownAsPreviewed) {
  // A line from (100, 50) to (10, 20); an outlined box moved as a whole; a filled
  // box in colour 4; a circle of radius 3 moved right; a fill in colour 1 inside
  // the outlined box; two points, the second in draw mode.
  const std::string script = kOpenBild +
                             "{Right 100}{Down 50}l{Left 90}{Up 30}ll"
                             "bl{Right 20}{Down 20}l{Right}l"
                             "+++f{Down 40}l{Right 5}{Down 5}ll"
                             "e{Up 2}e{Right 30}e"
                             "{Up 55}{Left 46}{snap before}---p"
                             " \t{Right}{snap after}";
  ProgramResult result = Run(script);
  ASSERT_EQ(result.exitStatus, 3) << result.stderrText;
  EXPECT_EQ(WorkFile(),
            PictureHeaderBytes("Bild") + CrLfLines({"L",   " 100 ", " 50 ", " 10 ", " 20 ", " 1 ", "n", "n",  //
                                                    "L",   " 11 ",  " 20 ", " 31 ", " 40 ", " 1 ", "j", "n",  //
                                                    "L",   " 31 ",  " 80 ", " 36 ", " 85 ", " 4 ", "j", "j",  //
                                                    "E",   " 66 ",  " 85 ", " 3 ",  " 4 ",                    //
                                                    "P",   " 20 ",  " 30 ", " 1 ",                            //
                                                    "set", " 20 ",  " 30 ", " 1 ",                            //
                                                    "set", " 21 ",  " 30 ", " 1 "}));

  // The live screen: previews erased what they passed over (the filled box's
  // first preview took the outlined box away), the figures stand as last drawn.
  std::optional<RgbImage> before = ReadPng(dir / "before.png");
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(before->At(55, 35), PaletteColour(1)) << "the line";
  EXPECT_EQ(before->At(11, 30), PaletteColour(0)) << "the outlined box, erased by the next preview";
  EXPECT_EQ(before->At(32, 81), PaletteColour(4)) << "the filled box";
  EXPECT_EQ(before->At(69, 85), PaletteColour(4)) << "the circle";
  EXPECT_EQ(before->At(20, 30), PaletteColour(4)) << "the marker";
  EXPECT_EQ(before->At(66, 40), PaletteColour(0)) << "the marker's way up, erased behind it";
  EXPECT_EQ(SnapshotRows(dir / "before.txt")[22], "X1: 20 Y1: 30 - X2: 66 Y2: 85 - C: 4 SAV BF");

  // The fill's redraw brought the recorded picture back before it spread.
  std::optional<RgbImage> after = ReadPng(dir / "after.png");
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->At(11, 30), PaletteColour(1)) << "the outlined box";
  EXPECT_EQ(after->At(25, 37), PaletteColour(1)) << "the fill inside it";
  EXPECT_EQ(after->At(5, 5), PaletteColour(0)) << "outside it";
  EXPECT_EQ(after->At(33, 82), PaletteColour(4)) << "the filled box";
  EXPECT_EQ(SnapshotRows(dir / "after.txt")[22], "X1: 21 Y1: 30 - X2: 66 Y2: 85 - C: 1 DRW SAV BF");
}

// The byte offsets in the work file at which a record ends (the header counts as
// one), found from the keyword lines.
std::vector<std::size_t> RecordEnds(const std::string& bytes) {
  std::vector<std::string> lines;
  std::vector<std::size_t> lineEnds;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) break;
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
    lineEnds.push_back(at);
  }
  std::vector<std::size_t> ends;
  std::size_t line = 8;
  if (lines.size() >= line) ends.push_back(lineEnds[line - 1]);
  while (line < lines.size()) {
    const std::string& keyword = lines[line];
    line += keyword == "L" ? 8 : keyword == "E" ? 5 : 4;
    if (line <= lines.size()) ends.push_back(lineEnds[line - 1]);
  }
  return ends;
}

// A long session of points, draw-mode trails, fills, lines, circles and quick
// saves, one key script token a key.
std::vector<std::string> LongSessionKeys() {
  std::vector<std::string> keys;
  auto add = [&keys](const std::string& key, int times = 1) {
    for (int i = 0; i < times; ++i) keys.push_back(key);
  };
  for (int i = 0; i < 40; ++i) {
    add("{Right}", 7);
    add("{Down}", 3);
    add(" ");
    add("\t");
    add("{Right}", 4);
    add("{Down}", 4);
    add("\t");
    add("l");
    add("{Right}", 9);
    add("{Down}", 2);
    add("l", 2);
    add("e");
    add("{Up}", 3);
    add("e", 2);
    if (i % 8 == 0) {
      add("+");
      add("p");
    }
    // Quick saves through the session, so that kills also fall into saves.
    if (i % 5 == 2) add("{F5}");
  }
  return keys;
}

std::string Joined(const std::vector<std::string>& keys, std::size_t count) {
  std::string script;
  for (std::size_t i = 0; i < count; ++i) script += keys[i];
  return script;
}

std::string LongSession() {
  std::vector<std::string> keys = LongSessionKeys();
  return Joined(keys, keys.size());
}

TEST_F(EditorDrawingTest, ScriptRunningOutLeavesExactlyTheActionsMadeSoFar) {
  const std::vector<std::string> keys = LongSessionKeys();
  ASSERT_EQ(Run(kOpenBild + LongSession()).exitStatus, 3);
  const std::string full = WorkFile();
  const std::vector<std::size_t> ends = RecordEnds(full);
  ASSERT_GT(ends.size(), 400u);
  ASSERT_EQ(ends.back(), full.size());

  // Cut after a spread of keys: the work file is a whole-record prefix of the
  // full one, and grows with the keys.
  std::size_t previous = 0;
  for (std::size_t count = 0; count <= keys.size(); count += 37) {
    SCOPED_TRACE("after " + std::to_string(count) + " keys");
    ASSERT_EQ(Run(kOpenBild + Joined(keys, count)).exitStatus, 3);
    const std::string cut = WorkFile();
    EXPECT_EQ(full.compare(0, cut.size(), cut), 0) << "a prefix of the whole session";
    EXPECT_NE(std::find(ends.begin(), ends.end(), cut.size()), ends.end()) << "ends after a whole record";
    EXPECT_GE(cut.size(), previous);
    previous = cut.size();
  }
}

// A kill at any moment leaves the work file ending on a whole record, a prefix
// of the session's; the picture file the old one or one of the saved states,
// never a mix; and no temporary file, except, in the moment between a new file's
// two names, the whole new file, which the next save of that file removes. The
// 200 kills run in four shards of 50, each with a seed of its own, so that the
// shards share the machine's cores.
class EditorKillTest : public EditorDrawingTest, public ::testing::WithParamInterface<int> {};

// Starts pxedit in folder on its script.txt and kills it after delayNs; true
// when the kill came before the program ended.
bool KilledAfter(const std::filesystem::path& folder, std::int64_t delayNs) {
  const pid_t pid = StartHeadless(PXEDIT_PATH, folder, "script.txt");
  if (pid <= 0) return false;
  timespec pause{static_cast<time_t>(delayNs / 1000000000), static_cast<long>(delayNs % 1000000000)};
  nanosleep(&pause, nullptr);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status);
}

// Linux copies a write into the file a page at a time and stops at a page
// boundary when a kill is pending, so a record that crosses one can be cut
// there, and only there (about one kill in four thousand here); the next
// start makes the work file anew, and a reader takes the cut record for one
// cut short.
bool CutAtPage(const std::string& work, const std::string& full) {
  return work.size() % 4096 == 0 && full.compare(0, work.size(), work) == 0;
}

TEST_P(EditorKillTest, SigkillAtAnyMomentLeavesWholeFilesAndNoTemporaries) {
  const std::string script = kOpenBild + LongSession();
  ASSERT_EQ(Run(script).exitStatus, 3);
  const std::string full = WorkFile();
  const std::vector<std::size_t> ends = RecordEnds(full);
  const std::string original = PictureHeaderBytes("Bild");
  ASSERT_NE(ReadFileBytes(dir / "BILD.PXM"), original) << "the session saves";
  auto wholePrefix = [&](const std::string& bytes) {
    return full.compare(0, bytes.size(), bytes) == 0 && std::find(ends.begin(), ends.end(), bytes.size()) != ends.end();
  };
  WriteFileBytes(dir / "script.txt", script);
  // NEWLINE.BAK: the work file a start found, kept before the new one replaced it.
  const std::vector<std::string> known = {"BILD.PXM", "NEWLINE.BAK", "NEWLINE.DAT", "script.txt"};

  // How long the whole session runs, to spread the kills over it.
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Run(script).exitStatus, 3);
  const auto sessionNs = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);

  std::mt19937 random(20261224 + static_cast<unsigned>(GetParam()));
  std::uniform_int_distribution<std::int64_t> moment(0, sessionNs.count());
  int cutShort = 0;
  int inSaves = 0;
  for (int run = 0; run < 50; ++run) {
    std::filesystem::remove(dir / "NEWLINE.DAT");
    WriteFileBytes(dir / "BILD.PXM", original);
    const std::int64_t delay = moment(random);
    if (KilledAfter(dir.path(), delay)) ++cutShort;

    SCOPED_TRACE("killed after " + std::to_string(delay) + " ns");
    const std::string picture = ReadFileBytes(dir / "BILD.PXM");
    EXPECT_TRUE(picture == original || wholePrefix(picture)) << "the picture file is a mix";
    if (picture != original) ++inSaves;
    // Every start here finds no work file (it is removed before each run) and so
    // keeps none: the backup is the one the first runs above left, whole.
    const std::string backup = ReadFileBytes(dir / "NEWLINE.BAK");
    EXPECT_EQ(backup, full) << "the backup changed";
    for (const std::string& name : FileNames(dir.path())) {
      if (std::find(known.begin(), known.end(), name) != known.end()) continue;
      EXPECT_TRUE(name.starts_with(".") && wholePrefix(ReadFileBytes(dir / name))) << name << " left behind";
    }
    // Killed before the work file was made: there is none, not a half-made one;
    // or the empty file under its name that the lock is held on until the copy
    // is complete.
    if (!std::filesystem::exists(dir / "NEWLINE.DAT") || WorkFile().empty()) continue;
    const std::string work = WorkFile();
    EXPECT_TRUE(wholePrefix(work) || CutAtPage(work, full))
        << "the work file does not end on a whole record of the session";
  }
  EXPECT_GT(cutShort, 0) << "no kill came before the end of the session";
  EXPECT_GT(inSaves, 0) << "no kill came after a save";
  // A whole session saves the picture and makes the work file anew, and with
  // that clears whatever a kill left.
  ASSERT_EQ(Run(script).exitStatus, 3);
  EXPECT_EQ(FileNames(dir.path()), known);
}

INSTANTIATE_TEST_SUITE_P(Shards, EditorKillTest, ::testing::Range(0, 4));

// Ctrl+Z and Ctrl+Y after the long session: a kill while they cut and append
// leaves the work file a whole-record prefix of the session's, as drawing does.
TEST_F(EditorDrawingTest, SigkillDuringTakeBacksLeavesWholeRecords) {
  ASSERT_EQ(Run(kOpenBild + LongSession()).exitStatus, 3);
  const std::string full = WorkFile();
  const std::vector<std::size_t> ends = RecordEnds(full);
  const std::string script = kOpenBild + LongSession() + "{Ctrl+Z 300}{Ctrl+Y 120}{Ctrl+Z 400}";
  WriteFileBytes(dir / "script.txt", script);
  // The kills fall after the drawing, among the take-backs.
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Run(kOpenBild + LongSession()).exitStatus, 3);
  const auto drawingNs = std::chrono::steady_clock::now() - start;
  start = std::chrono::steady_clock::now();
  ASSERT_EQ(Run(script).exitStatus, 3);
  const auto sessionNs = std::chrono::steady_clock::now() - start;
  ASSERT_LT(WorkFile().size(), full.size());

  std::mt19937 random(20261225);
  std::uniform_int_distribution<std::int64_t> moment(std::chrono::nanoseconds(drawingNs).count(),
                                                     std::chrono::nanoseconds(sessionNs).count());
  int inTakeBacks = 0;
  for (int run = 0; run < 30; ++run) {
    std::filesystem::remove(dir / "NEWLINE.DAT");
    WriteFileBytes(dir / "BILD.PXM", PictureHeaderBytes("Bild"));
    const std::int64_t delay = moment(random);
    KilledAfter(dir.path(), delay);
    SCOPED_TRACE("killed after " + std::to_string(delay) + " ns");
    if (!std::filesystem::exists(dir / "NEWLINE.DAT")) continue;
    const std::string work = WorkFile();
    const bool whole =
        full.compare(0, work.size(), work) == 0 && std::find(ends.begin(), ends.end(), work.size()) != ends.end();
    EXPECT_TRUE(whole || work.empty() || CutAtPage(work, full)) << "the work file does not end on a whole record";
    if (whole && work.size() < full.size() && work.size() > ends.front()) ++inTakeBacks;
  }
  EXPECT_GT(inTakeBacks, 0) << "no kill came among the take-backs";
}

}  // namespace
}  // namespace pxm::test
