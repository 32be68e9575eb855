/*
 * Runs the program's services on a display driven by a key script and checks what comes out:
 * snapshot files, lines on standard error, exit statuses and PNG pixels. The scripted tests
 * install a display through Script, then call services such as PollKey or SleepSeconds, which
 * carry the script forward and write the snaps due. Whatever ends the process runs inside
 * EXPECT_EXIT, in a child whose memory and environment are lost but whose files stay for the
 * parent to check. The picture tests use no script: they set a mode, fill ScreenPixels and compare
 * CurrentFrame, written and decoded again, with ScreenPalette.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "display/headless_display.h"
#include "display/snapshot.h"
#include "files/file_replacement.h"
#include "files/file_replacement_testing.h"
#include "images/png_writer.h"
#include "program/program_end.h"
#include "services/codepage.h"
#include "services/keyboard.h"
#include "services/screen.h"
#include "services/traps.h"
#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "tests/support/images.h"
#include "tests/support/machine.h"

namespace pxm {
namespace {

namespace fs = std::filesystem;
using test::FileNames;
using test::ReadFileBytes;
using test::ReadPng;
using test::RgbImage;
using test::WriteFileBytes;

// A palette colour as RgbImage::At gives a pixel.
std::uint32_t Packed(const Rgb& colour) {
  // Red lands in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 170, 85, 0 becomes 0xAA5500.
  return (std::uint32_t{colour.r} << 16) | (std::uint32_t{colour.g} << 8) | colour.b;
}

// Each test works in a folder of its own, with a fresh mode 0 screen.
class HeadlessTest : public test::PictureFolder {
 protected:
  void SetUp() override {
    PictureFolder::SetUp();
    test::ResetMachine();
    // The variable names a snapshot to write at the program's end, so one inherited from the shell
    // would add files to the test folder.
    unsetenv("PXM_SNAPSHOT");
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp, while the test's folder is still in place.
    test::ResetMachine();
    PictureFolder::TearDown();
  }
  // The script is parsed before the display is replaced, so a faulty one throws KeyScriptError and
  // the display in use stays.
  static void Script(const char* script) { UseDisplay(MakeHeadlessDisplay(ParseKeyScript(script))); }
};

TEST_F(HeadlessTest, ASnapIsWrittenWhenTheProgramNextAsksForAKey) {
  Script("a{snap eins}b");
  EXPECT_EQ(PollKey(), "a");
  PrintText("Größe ─ 1"_cp);
  EXPECT_FALSE(fs::exists("eins.txt")) << "not before the program asks again";
  EXPECT_EQ(PollKey(), "b");
  // 25 text rows: the printed one, then 24 empty ones that are each a bare newline. Text printed
  // after "a" was taken is included, because the snap waits for the next request.
  EXPECT_EQ(ReadFileBytes("eins.txt"), "Größe ─ 1\n" + std::string(24, '\n'));
  std::optional<RgbImage> picture = ReadPng("eins.png");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 640);
  EXPECT_EQ(picture->height, 400);
}

TEST_F(HeadlessTest, APauseWritesAPendingSnapAndTakesNoKey) {
  Script("{snap pause}x");
  // The pause meets the snap at the head of the script, writes both files and stops before x,
  // which the poll below still gets.
  SleepSeconds(5);
  EXPECT_TRUE(fs::exists("pause.png"));
  EXPECT_TRUE(fs::exists("pause.txt"));
  EXPECT_EQ(PollKey(), "x");
}

TEST_F(HeadlessTest, ArmedFunctionKeysFromTheScriptRunTheirHandlers) {
  int runs = 0;
  EnableFunctionKey(5, true);
  // The handler refers to a local variable, so no F5 may reach it once the test body has returned.
  OnFunctionKey(5, [&] { ++runs; });
  Script("{F5}y");
  WaitForKey();
  EXPECT_EQ(runs, 1);
}

TEST_F(HeadlessTest, AnUsedUpScriptEndsTheProgramWithStatus3OnlyWhenAKeyIsAsked) {
  // The poll takes k; the read then meets the snap, writes it, finds no key left and ends with 3.
  // The exit with 0 is reached only if the program wrongly carries on.
  EXPECT_EXIT(
      {
        Script("k{snap last}");
        PollKey();
        ReadKeys(1);
        std::exit(0);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_TRUE(fs::exists("last.png")) << "a snap due at the end is still written";
  EXPECT_EXIT(
      {
        Script("k");
        WaitForKey();
        SleepSeconds(1);  // a pause does not ask for a key
        EndProgram(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// A snap that cannot be written ends the program with status 2 at the request
// or the pause that was due to write it, before a key of the script is taken.
TEST_F(HeadlessTest, ASnapThatCannotBeWrittenEndsTheProgramWithStatus2) {
  // The two turns that ask for a key print what they get, so a k taken too early would add a line
  // to standard error and break the anchored pattern below.
  struct Row {
    const char* turn;
    void (*toDisplay)();
  } rows[] = {
      {"a poll", [] { std::fprintf(stderr, "key %s\n", PollKey().c_str()); }},
      {"a wait", [] { std::fprintf(stderr, "keys %s\n", ReadKeys(1).c_str()); }},
      {"a pause", [] { SleepSeconds(1); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.turn);
    EXPECT_EXIT(
        {
          Script("{snap kein-ordner/bild}k");
          row.toDisplay();
          std::exit(0);
        },
        ::testing::ExitedWithCode(2), "^Schnappschuss kein-ordner/bild konnte nicht geschrieben werden\n$");
  }
}

TEST_F(HeadlessTest, EveryBeepIsALineOnStandardError) {
  // Anchored at both ends, the pattern allows exactly two lines, so the end of the program may
  // print nothing of its own.
  EXPECT_EXIT(
      {
        Script("");
        Beep();
        Beep();
        EndProgram(0);
      },
      ::testing::ExitedWithCode(0), "^BEEP\nBEEP\n$");
}

TEST_F(HeadlessTest, TheEndRunsTheHooksLastFirstThenWritesTheAskedSnapshot) {
  // PollKey ends the program with 3, which the third and then the second hook receive. The second
  // hook's EndProgram(9) leaves at once with its own status, so the first hook prints nothing and
  // no snapshot is written.
  EXPECT_EXIT(
      {
        setenv("PXM_SNAPSHOT", "ende", 1);
        Script("");
        PrintText("Tschüss"_cp);
        AddEndHook([](int status) { std::fprintf(stderr, "first %d\n", status); });
        AddEndHook([](int status) {
          std::fprintf(stderr, "second %d\n", status);
          EndProgram(9);  // an end asked for while ending does not start it again
        });
        AddEndHook([](int status) { std::fprintf(stderr, "third %d\n", status); });
        PollKey();
      },
      ::testing::ExitedWithCode(9), "^third 3\nsecond 3\n$");
  EXPECT_FALSE(fs::exists("ende.txt")) << "the second end cut the first short";
  // The variable is set again because the first child's environment died with it. Here the hook
  // returns, so the end goes on to write the snapshot.
  EXPECT_EXIT(
      {
        setenv("PXM_SNAPSHOT", "ende", 1);
        Script("");
        PrintText("Tschüss"_cp);
        AddEndHook([](int status) { std::fprintf(stderr, "hook %d\n", status); });
        EndProgram(0);
      },
      ::testing::ExitedWithCode(0), "^hook 0\n$");
  // Nine bytes, not eight, because ü takes two in UTF-8.
  EXPECT_EQ(ReadFileBytes("ende.txt").substr(0, 9), "Tschüss\n");
}

TEST_F(HeadlessTest, ThePngHoldsTheFrameWithExactPaletteColours) {
  struct Row {
    int mode;
    int scale;
    int width;
    int height;
  };
  // Native size keeps the mode's own pixels. A scale stretches the height to 4:3 as well: mode 0
  // at scale 1 spreads 400 rows over 480, and mode 13 at scale 3 spreads 200 over 720.
  const Row rows[] = {
      {0, kNativeSize, 640, 400}, {12, kNativeSize, 640, 480}, {13, kNativeSize, 320, 200}, {0, 1, 640, 480},
      {13, 1, 320, 240},          {0, 2, 1280, 960},           {12, 2, 1280, 960},          {13, 3, 960, 720}};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "mode " << row.mode << " scale " << row.scale);
    SetScreenMode(row.mode);
    const ModeGeometry& geometry = CurrentGeometry();
    std::span<std::uint8_t> pixels = ScreenPixels();
    // Neighbours always differ, across rows and columns, so a lost or doubled
    // source row or column shows; the first 16 colours are distinct in every mode.
    for (int y = 0; y < geometry.height; ++y) {
      for (int x = 0; x < geometry.width; ++x) {
        // The colour number steps by 1 to the right and by 3 downwards, modulo 16; a lost row
        // would show as a step of 6.
        pixels[static_cast<std::size_t>(y) * geometry.width + x] = static_cast<std::uint8_t>((x + 3 * y) % 16);
      }
    }
    ASSERT_TRUE(WritePng("frame.png", CurrentFrame(), row.scale));
    // At native size a source column is one pixel wide; the lower bound also keeps the divisions
    // below from using a smaller scale value.
    const int pixelWidth = std::max(row.scale, 1);
    std::optional<RgbImage> decoded = ReadPng("frame.png");
    ASSERT_TRUE(decoded);
    const RgbImage& picture = *decoded;
    ASSERT_EQ(picture.width, row.width);
    ASSERT_EQ(picture.height, row.height);
    // Output rows come in runs, one run per source row in order; each column
    // of the source is the scale wide.
    const auto& palette = ScreenPalette();
    int sourceRow = -1;
    int runLength = 0;
    int shortest = 1 << 30;
    int longest = 0;
    for (int y = 0; y < picture.height; ++y) {
      // Row 0 has no row above to compare with. Further down, equal colours mean the same source
      // row, since successive source rows differ by 3 modulo 16.
      bool sameAsAbove = y > 0 && picture.At(0, y) == picture.At(0, y - 1) &&
                         picture.At(pixelWidth, y) == picture.At(pixelWidth, y - 1);
      if (!sameAsAbove) {
        // A run is measured when the next one starts; at the first output row sourceRow is still
        // -1 and there is nothing to measure.
        if (sourceRow >= 0) {
          shortest = std::min(shortest, runLength);
          longest = std::max(longest, runLength);
        }
        ++sourceRow;
        runLength = 0;
      }
      ++runLength;
      for (int x = 0; x < picture.width; ++x) {
        // Maps the pixel back to its source: at scale 3, x = 7 in source row 5 is column 2, so
        // colour (2 + 15) % 16 = 1.
        std::uint32_t expected = Packed(palette[static_cast<std::size_t>((x / pixelWidth + 3 * sourceRow) % 16)]);
        if (picture.At(x, y) != expected) {
          ADD_FAILURE() << "pixel " << x << "," << y;
          // Leaves the test at the first wrong pixel, as one shift could otherwise report hundreds
          // of thousands.
          return;
        }
      }
    }
    EXPECT_EQ(sourceRow + 1, geometry.height);
    // Rounded down: 960 output rows for 400 source rows give 2, so runs of 2 or 3 are accepted.
    int expectedShortest = picture.height / geometry.height;
    EXPECT_GE(shortest, expectedShortest);
    EXPECT_LE(longest, expectedShortest + 1);
  }
}

TEST_F(HeadlessTest, ThePngOfMode13HoldsAll256PaletteColours) {
  SetScreenMode(13);
  std::span<std::uint8_t> pixels = ScreenPixels();
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 256);
  ASSERT_TRUE(WritePng("frame.png", CurrentFrame()));
  std::optional<RgbImage> picture = ReadPng("frame.png");
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->width * picture->height, static_cast<int>(pixels.size()));
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // For example, i = 1000 is x 40, y 3 and colour 232.
    ASSERT_EQ(picture->At(static_cast<int>(i % 320), static_cast<int>(i / 320)), Packed(ScreenPalette()[i % 256])) << i;
  }
}

TEST_F(HeadlessTest, AFailedPngWriteLeavesTheOlderFileAndNoPart) {
  // The new file is unnamed until complete, or, on a file system without unnamed
  // files, named as a temporary; neither may be left.
  for (bool namedOnly : {false, true}) {
    SCOPED_TRACE(namedOnly ? "named temporary" : "unnamed file");
    WriteFileBytes("frame.png", "older");
    // The size limit and the ignored signal end with the child. Unless SIGXFSZ is ignored, it
    // would kill the process before the write could fail with an error. The status is turned
    // round: 0 means WritePng reported failure.
    EXPECT_EXIT(
        {
          UseNamedTemporariesOnly(namedOnly);
          SetScreenMode(13);
          std::span<std::uint8_t> pixels = ScreenPixels();
          for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7919 % 251);
          // Files may grow to 2000 bytes only; the writer must notice the refusal.
          signal(SIGXFSZ, SIG_IGN);
          rlimit limit{};
          limit.rlim_cur = limit.rlim_max = 2000;
          setrlimit(RLIMIT_FSIZE, &limit);
          std::exit(WritePng("frame.png", CurrentFrame()) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFileBytes("frame.png"), "older");
    // A temporary left behind would be listed beside the picture.
    EXPECT_EQ(FileNames("."), std::vector<std::string>{"frame.png"});
  }
  EXPECT_FALSE(WritePng("no-such-folder/frame.png", CurrentFrame()));
}

TEST_F(HeadlessTest, TheTextDumpShowsEachRowInUtf8WithoutTrailingBlanks) {
  SetScreenMode(13);
  LocateText(2, 3);
  PrintText("Bär  "_cp, LineEnd::Without);
  LocateText(25, 40);
  PrintText("\x01", LineEnd::Without);  // the VGA face symbol of code 1
  std::string dump = TextDump();
  // Rows and columns count from 1: row 1 is empty, row 2 has two blanks before Bär and loses the
  // two after it, rows 3 to 24 give 22 newlines, and column 40 of row 25 has 39 blanks before it.
  EXPECT_EQ(dump, "\n  Bär\n" + std::string(22, '\n') + std::string(39, ' ') + "☺\n");
}

}  // namespace
}  // namespace pxm
