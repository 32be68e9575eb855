// pxrender --thumbnail: the reduction on small hand-made frames, whose averages
// are worked out by hand, and the whole program as a file manager runs it.
#include "exporter/thumbnail.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "tests/support/images.h"
#include "tests/support/pictures.h"
#include "tests/support/programs.h"

namespace pxm {
namespace {

namespace fs = std::filesystem;
using test::ProgramResult;
using test::ReadPng;
using test::RgbImage;
using test::RunProgram;
using test::ScratchDir;

// Colour 0 black, 1 white, 2 pure red, 3 pure blue.
std::array<Rgb, 256> TestPalette() {
  std::array<Rgb, 256> palette{};
  palette[1] = {255, 255, 255};
  palette[2] = {255, 0, 0};
  palette[3] = {0, 0, 255};
  return palette;
}

// Packs one pixel as 0xRRGGBB so that a test can compare it with a single hex literal. The rows
// are stored top to bottom, three bytes a pixel and no padding: in a picture 64 wide, pixel (0,
// 47) begins at byte (47 * 64 + 0) * 3 = 9024. Nothing checks the range, so x and y must lie
// inside the picture.
std::uint32_t PixelOf(const RgbPicture& picture, int x, int y) {
  const std::uint8_t* p = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

TEST(ThumbnailTest, EachPixelIsTheMeanOfTheScreenPixelsItCovers) {
  const std::array<Rgb, 256> palette = TestPalette();
  // 640x480 in mode 12: at size 64 every thumbnail pixel covers 10x10 pixels.
  std::vector<std::uint8_t> pixels(640 * 480, 0);
  // Column 5 falls into the first cell of every row of cells, columns 0 to 9, so it gives each of
  // those cells ten white pixels out of 100.
  for (int y = 0; y < 480; ++y) pixels[static_cast<std::size_t>(y) * 640 + 5] = 1;  // a one-pixel white column
  // The block starts and ends on cell borders, so it fills cells (10, 10) and (11, 10) completely.
  // Shifted by one pixel it would mix with black, and the exact red expected below would be lost.
  for (int y = 100; y < 110; ++y) {
    for (int x = 100; x < 120; ++x) pixels[static_cast<std::size_t>(y) * 640 + x] = 2;  // two cells of red
  }
  // Ten red and ten blue pixels among 100 give red and blue (2550 + 50) / 100 = 26 each, which is
  // 0x1a, and leave green at 0.
  for (int x = 300; x < 310; ++x) {
    pixels[200 * 640 + x] = 2;  // one cell: a red row and a blue row, the rest black
    pixels[201 * 640 + x] = 3;
  }
  const Frame frame{12, 640, 480, 480, pixels, &palette, 0, {}};
  const RgbPicture thumbnail = ReduceFrame(frame, 64);
  ASSERT_EQ(thumbnail.width, 64);
  ASSERT_EQ(thumbnail.height, 48);
  struct Row {
    int x, y;
    std::uint32_t rgb;
    const char* what;
  } rows[] = {
      {0, 0, 0x1a1a1a, "the thin line: 10 of 100 pixels white, (2550 + 50) / 100 = 26"},
      {0, 47, 0x1a1a1a, "the line all the way down"},
      {1, 0, 0x000000, "black beside it stays black"},
      {10, 10, 0xff0000, "a cell all red stays exactly red"},
      {11, 10, 0xff0000, "the second red cell"},
      {30, 20, 0x1a001a, "a red and a blue row: their mean, no other hue"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(PixelOf(thumbnail, row.x, row.y), row.rgb) << std::hex << PixelOf(thumbnail, row.x, row.y);
  }
}

// The requested size is the width, and the height is three quarters of it: 100 gives 75. Size 1
// would come to less than one row, so it checks that the height never drops to 0, and 1024 is
// wider than both frames, so it checks enlarging.
TEST(ThumbnailTest, SizesKeepFourThirdsInEveryMode) {
  const std::array<Rgb, 256> palette = TestPalette();
  std::vector<std::uint8_t> mode12(640 * 480, 2);
  std::vector<std::uint8_t> mode13(320 * 200, 2);
  // The mode 13 frame has 200 rows of pixels but must come out as high as the mode 12 one. Its
  // fourth value, 240, stands to 320 as 480 does to 640, whereas 320 by 200 alone would give 160
  // rows at size 256 instead of 192.
  const Frame frames[] = {{12, 640, 480, 480, mode12, &palette, 0, {}}, {13, 320, 200, 240, mode13, &palette, 0, {}}};
  struct Row {
    int size, width, height;
  } rows[] = {{256, 256, 192}, {128, 128, 96}, {100, 100, 75}, {1, 1, 1}, {1024, 1024, 768}};
  for (const Frame& frame : frames) {
    for (const Row& row : rows) {
      SCOPED_TRACE("mode " + std::to_string(frame.mode) + " size " + std::to_string(row.size));
      const RgbPicture thumbnail = ReduceFrame(frame, row.size);
      EXPECT_EQ(thumbnail.width, row.width);
      EXPECT_EQ(thumbnail.height, row.height);
      // Reduced or enlarged, one colour everywhere stays that colour.
      for (int y = 0; y < thumbnail.height; ++y) {
        // An assertion ends the test at the first wrong pixel; at 1024 by 768 a mere expectation
        // could report 786432 failures.
        for (int x = 0; x < thumbnail.width; ++x) ASSERT_EQ(PixelOf(thumbnail, x, y), 0xff0000u) << x << "," << y;
      }
    }
  }
}

// Runs the built program in the scratch folder, so relative names among the arguments, for input
// and output alike, mean files in that folder.
ProgramResult Pxrender(const ScratchDir& dir, std::vector<std::string> args) {
  return RunProgram(PXRENDER_PATH, "", dir.path(), std::move(args));
}

std::string Sample(const std::string& name) { return std::string(PIXMORA_SOURCE_DIR) + "/samples/" + name; }

// A file manager names the output itself, often a temporary without an
// extension; each pixel must be the mean of what the full-size PNG shows there.
TEST(ThumbnailTest, ProgramWritesTheReducedPictureUnderAnyName) {
  struct Row {
    const char* picture;
    const char* size;
    const char* output;
    int width, height;
  } rows[] = {
      {"HAUS.PXM", "256", ".gnome_desktop_thumbnail.X1Y2Z3", 256, 192},
      {"REGENBOG.PXM", "128", "thumb.png", 128, 96},
      {"FARBEN.PXM", "100", "t", 100, 75},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.picture);
    ScratchDir dir("thumbnail");
    // The full-size PNG of the same picture serves as the reference, so the loops below judge only
    // the reduction and not how the picture was drawn.
    ProgramResult full = Pxrender(dir, {Sample(row.picture), "full.png"});
    ASSERT_EQ(full.exitStatus, 0) << full.stderrText;
    ProgramResult result = Pxrender(dir, {"--thumbnail", row.size, Sample(row.picture), row.output});
    ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
    EXPECT_EQ(result.stderrText, "");
    std::optional<RgbImage> source = ReadPng(dir / "full.png");
    std::optional<RgbImage> thumbnail = ReadPng(dir / row.output);
    ASSERT_TRUE(source && thumbnail);
    ASSERT_EQ(thumbnail->width, row.width);
    ASSERT_EQ(thumbnail->height, row.height);
    for (int y = 0; y < row.height; ++y) {
      // A cell ends where the next begins, so each source pixel is counted exactly once even when
      // the sizes do not divide evenly. From 480 rows to 192, row 0 covers rows 0 and 1 and row 1
      // covers rows 2 to 4. The source must be at least as large as the thumbnail, or a cell could
      // be empty and its count 0.
      const int y0 = y * source->height / row.height, y1 = (y + 1) * source->height / row.height;
      for (int x = 0; x < row.width; ++x) {
        const int x0 = x * source->width / row.width, x1 = (x + 1) * source->width / row.width;
        std::uint32_t sum[3] = {0, 0, 0};
        for (int sy = y0; sy < y1; ++sy) {
          for (int sx = x0; sx < x1; ++sx) {
            const std::uint32_t rgb = source->At(sx, sy);
            sum[0] += rgb >> 16;
            sum[1] += (rgb >> 8) & 0xff;
            sum[2] += rgb & 0xff;
          }
        }
        const std::uint32_t count = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
        // Adding half the count before dividing rounds to the nearest value with halves going up:
        // a sum of 510 over 4 pixels gives (510 + 2) / 4 = 128. The program has to round the same
        // way, since the comparison allows no tolerance.
        const std::uint32_t expected = (((sum[0] + count / 2) / count) << 16) | (((sum[1] + count / 2) / count) << 8) |
                                       ((sum[2] + count / 2) / count);
        ASSERT_EQ(thumbnail->At(x, y), expected) << "at " << x << "," << y;
      }
    }
  }
}

// tumbler and GNOME's factory make the output file themselves and read the
// thumbnail from it, tumbler through the descriptor it still holds: the file
// must be theirs afterwards too, whatever it held, and keep what it held when
// the picture fails.
TEST(ThumbnailTest, ProgramWritesIntoTheCallersOwnFile) {
  struct Row {
    const char* label;
    const char* picture;
    std::string before;
    bool thumbnail;
  } rows[] = {
      {"empty, as tumbler makes it", "HAUS.PXM", "", true},
      {"longer than the thumbnail", "HAUS.PXM", std::string(100000, 'x'), true},
      {"a failing picture", "FREMD.PXM", "alt", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ScratchDir dir("thumbnail-callers");
    fs::copy_file(Sample("HAUS.PXM"), dir / "HAUS.PXM");
    test::WriteFileBytes(dir / "FREMD.PXM", "Hallo\r\n");
    const fs::path output = dir / "tumbler-AB12CD.png";
    test::WriteFileBytes(output, row.before);
    const int held = ::open(output.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct stat before {};
    ASSERT_EQ(::fstat(held, &before), 0);
    ProgramResult result = Pxrender(dir, {"--thumbnail", "64", row.picture, output.string()});
    EXPECT_EQ(result.exitStatus, row.thumbnail ? 0 : 1) << result.stderrText;
    struct stat after {};
    ASSERT_EQ(::stat(output.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // What the caller reads through its own descriptor.
    std::string seen;
    char buffer[4096];
    for (ssize_t got; (got = ::read(held, buffer, sizeof buffer)) > 0;)
      seen.append(buffer, static_cast<std::size_t>(got));
    ::close(held);
    EXPECT_EQ(seen, test::ReadFileBytes(output));
    if (row.thumbnail) {
      std::optional<RgbImage> thumbnail = ReadPng(output);
      ASSERT_TRUE(thumbnail);
      EXPECT_EQ(thumbnail->width, 64);
      EXPECT_EQ(thumbnail->height, 48);
    } else {
      EXPECT_EQ(seen, row.before);
    }
    // Nothing beside it: no temporary, no copy of the old bytes.
    EXPECT_EQ(test::FileNames(dir.path()), (std::vector<std::string>{"FREMD.PXM", "HAUS.PXM", "tumbler-AB12CD.png"}));
  }
}

// The icon is the middle square of the screen, colour 0 transparent: a left
// band outside the square never shows, and a pixel half on the picture is
// half covered, in the picture's colour alone.
TEST(ThumbnailTest, IconIsTheMiddleSquareOnATransparentBackground) {
  ScratchDir dir("icon");
  std::string picture = test::PictureHeaderBytes("Symbol");
  // Red left of the square; white over its top half and over the top half of
  // the next icon row (screen rows 240 to 254 of 240 to 269).
  for (const char* box : {" 0 , 0 , 79 , 479 , 4 ", " 80 , 0 , 559 , 239 , 15 ", " 80 , 240 , 559 , 254 , 15 "}) {
    picture += test::CrLfLines({"L", box, "j", "j"});
  }
  test::WriteFileBytes(dir / "SYMBOL.PXM", picture);
  ASSERT_EQ(ExportIcon((dir / "SYMBOL.PXM").string(), (dir / "icon.png").string(), 16).result, ExportResult::kWritten);
  const std::optional<test::RgbaImage> icon = test::ReadPngWithAlpha(dir / "icon.png");
  ASSERT_TRUE(icon.has_value());
  ASSERT_EQ(icon->width, 16);
  ASSERT_EQ(icon->height, 16);
  auto pixel = [&](int x, int y) { return icon->At(x, y); };
  for (int x = 0; x < 16; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(pixel(x, 0), 0xffffffffu);
    EXPECT_EQ(pixel(x, 7), 0xffffffffu);
    EXPECT_EQ(pixel(x, 8), 0xffffff80u);
    EXPECT_EQ(pixel(x, 9) & 0xff, 0u);
    EXPECT_EQ(pixel(x, 15) & 0xff, 0u);
  }
}

// Status 2 stands for a command line that is refused, status 1 for a picture that cannot be opened
// or read.
TEST(ThumbnailTest, WrongCallsAndFailingPicturesWriteNothing) {
  struct Row {
    std::vector<std::string> args;
    int status;
  } rows[] = {
      {{"--thumbnail", "0", "HAUS.PXM", "t.png"}, 2},
      {{"--thumbnail", "2049", "HAUS.PXM", "t.png"}, 2},
      {{"--thumbnail", "x", "HAUS.PXM", "t.png"}, 2},
      {{"--thumbnail", "64", "HAUS.PXM"}, 2},
      {{"--thumbnail", "64", "HAUS.PXM", "t.png", "--scale", "2"}, 2},
      {{"--thumbnail", "64", "HAUS.PXM", "t.gif", "--timelapse"}, 2},
      {{"--thumbnail", "64", "NONE.PXM", "t.png"}, 1},
      {{"--thumbnail", "64", "FREMD.PXM", "t.png"}, 1},
  };
  for (const Row& row : rows) {
    std::string label;
    for (const std::string& arg : row.args) label += arg + " ";
    SCOPED_TRACE(label);
    ScratchDir dir("thumbnail-wrong");
    // The good picture is there in every row, so the rows that name it can fail only through their
    // arguments.
    fs::copy_file(Sample("HAUS.PXM"), dir / "HAUS.PXM");
    // A file that exists but holds a line of text takes another path than NONE.PXM, which does not
    // exist at all.
    test::WriteFileBytes(dir / "FREMD.PXM", "Hallo\r\n");
    ProgramResult result = Pxrender(dir, row.args);
    EXPECT_EQ(result.exitStatus, row.status) << result.stderrText;
    EXPECT_FALSE(fs::exists(dir / "t.png"));
    EXPECT_FALSE(fs::exists(dir / "t.gif"));
  }
}

}  // namespace
}  // namespace pxm
