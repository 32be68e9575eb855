// What the editor shows is what is saved: the load, every kind of redraw and
// pxrender of the same file must show the same picture, pixel for pixel, above
// the soft-key line, but for the status row and the cursor marker, which are
// the editor's own. A text record on the last text row must not move the
// picture, with the soft-key line shown (F2, "p", Ctrl+Z, Ctrl+Y) or hidden (the
// load, and the redraws leaving the help and the menu).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor_state.h"
#include "services/errors.h"
#include "services/screen.h"
#include "tests/support/editor.h"
#include "tests/support/errors.h"
#include "tests/support/files.h"
#include "tests/support/images.h"
#include "tests/support/pictures.h"
#include "tests/support/programs.h"

namespace pxm::test {
namespace {

namespace fs = std::filesystem;

// The picture pxrender makes of a file in the current folder.
RgbImage Rendered(const std::string& file) {
  const ProgramResult result = RunProgram(PXRENDER_PATH, "", fs::current_path(), {file, "rendered.png"});
  EXPECT_EQ(result.exitStatus, 0) << result.stderrText;
  std::optional<RgbImage> image = ReadPng(fs::current_path() / "rendered.png");
  EXPECT_TRUE(image.has_value());
  return image.value_or(RgbImage{});
}

std::uint32_t Packed(const Rgb& colour) {
  return (std::uint32_t{colour.r} << 16) | (std::uint32_t{colour.g} << 8) | colour.b;
}

// The first pixel of the picture area where the editor's screen differs from
// the image, or "" when none does. The picture area is every text row above the
// soft-key row but the status row 23, less the cursor marker's pixel and the
// one it left, which the marker paints in colour 0.
std::string PictureAreaDifference(const RgbImage& expected) {
  const ModeGeometry& g = CurrentGeometry();
  if (expected.width != g.width || expected.height != g.height) {
    return "size " + std::to_string(expected.width) + "x" + std::to_string(expected.height) + " against the mode's " +
           std::to_string(g.width) + "x" + std::to_string(g.height);
  }
  const auto pixels = ScreenPixels();
  const auto& palette = ScreenPalette();
  const int markerX = static_cast<int>(editor.cursorX);
  const int markerY = static_cast<int>(editor.cursorY);
  const int leftX = static_cast<int>(editor.previousCursorX);
  const int leftY = static_cast<int>(editor.previousCursorY);
  for (int y = 0; y < (g.textRows - 1) * g.cellHeight; ++y) {
    if (y / g.cellHeight + 1 == 23) continue;
    for (int x = 0; x < g.width; ++x) {
      if ((x == markerX && y == markerY) || (x == leftX && y == leftY)) continue;
      const std::uint32_t shown = Packed(palette[pixels[static_cast<std::size_t>(y) * g.width + x]]);
      if (shown != expected.At(x, y)) {
        return "first difference at (" + std::to_string(x) + ", " + std::to_string(y) + "): shown " +
               std::to_string(shown) + ", rendered " + std::to_string(expected.At(x, y));
      }
    }
  }
  return "";
}

std::string Number(int value) { return " " + std::to_string(value) + " "; }

// Stripes of every colour but 0 over the whole screen, so that a move by any
// number of rows shows everywhere; the stripes of colour 1 bound the fill that
// "p" makes at (0, 0). Then the text record, long enough to wrap onto the next
// row, and a circle drawn after it.
std::string StripedPictureWithText(int mode, int row) {
  const int width = mode == 13 ? 320 : 640;
  const int height = mode == 13 ? 200 : 480;
  std::string bytes = PictureHeaderBytes("Zeilen", std::to_string(mode));
  for (int y = 0, stripe = 0; y < height; y += 6, ++stripe) {
    bytes += CrLfLines(
        {"L", Number(0), Number(y), Number(width - 1), Number(y + 5), Number(1 + (stripe + 1) % 15), "j", "j"});
  }
  const std::string text = "Zeile " + std::to_string(row) + " " + std::string(width / 8, '=') + " Ende";
  bytes += CrLfLines({"t", Number(row), Number(2), Number(14), text});
  bytes += CrLfLines({"E", Number(width / 2), Number(height / 2), Number(height / 3), Number(15)});
  return bytes;
}

enum class Shows { kLoaded, kFilled };

// Every step that redraws the picture, in a row: what it must show then, and
// whether its redraw runs with the soft-key line shown.
struct Step {
  const char* keys;
  Shows shows;
  bool softKeysShown;
};
const Step kSteps[] = {
    {"{F1}x", Shows::kLoaded, false}, {"{F3}{Esc}", Shows::kLoaded, false}, {"{F2}", Shows::kLoaded, true},
    {"p", Shows::kFilled, true},      {"{Ctrl+Z}", Shows::kLoaded, true},   {"{Ctrl+Y}", Shows::kFilled, true},
};

class EditorShownPictureTest : public EditorFixture {
 protected:
  // Loads the picture and takes every step, comparing the screen with pxrender
  // after each. A picture with text on the soft-key row ends with error 5 at the
  // first redraw that shows the line.
  void ExpectEveryRedrawLikePxrender(const std::string& picture, bool textOnSoftKeyRow) {
    WriteFileBytes("GEZEIGT.PXM", picture);
    const RgbImage loaded = Rendered("GEZEIGT.PXM");
    Load(picture);
    EXPECT_EQ(PictureAreaDifference(loaded), "") << "the load";
    std::optional<RgbImage> filled;
    for (const Step& step : kSteps) {
      SCOPED_TRACE(step.keys);
      if (textOnSoftKeyRow && step.softKeysShown) {
        EXPECT_EQ(ErrorOf([&] { Keys(step.keys); }), kIllegalFunctionCall);
        return;
      }
      Keys(step.keys);
      if (step.shows == Shows::kFilled && !filled) filled = Rendered("NEWLINE.DAT");
      EXPECT_EQ(PictureAreaDifference(step.shows == Shows::kLoaded ? loaded : *filled), "");
    }
  }
};

TEST_F(EditorShownPictureTest, ATextOnAnyRowLeavesLoadRedrawsAndPxrenderAlike) {
  for (int mode : {12, 13}) {
    const int rows = GeometryOfMode(mode).textRows;
    for (int row = 1; row <= rows; ++row) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", text on row " + std::to_string(row));
      ExpectEveryRedrawLikePxrender(StripedPictureWithText(mode, row), row == rows);
    }
  }
}

TEST_F(EditorShownPictureTest, EverySampleLeavesLoadRedrawsAndPxrenderAlike) {
  for (const char* sample : {"HAUS.PXM", "FARBEN.PXM", "REGENBOG.PXM"}) {
    SCOPED_TRACE(sample);
    ExpectEveryRedrawLikePxrender(ReadFileBytes(fs::path(PIXMORA_SOURCE_DIR) / "samples" / sample), false);
  }
}

// Colour 0 at (300, 392), on the door of HAUS: the editor's own fill paints
// nothing there (its start pixel gets the border colour first), the saved fill
// record fills the door. The fill must see the borders of the saved picture,
// and after the save a redraw must show what pxrender makes of the saved file.
TEST_F(EditorShownPictureTest, AFillAfterARedrawSeesTheBordersOfTheSavedPicture) {
  const std::string haus = ReadFileBytes(fs::path(PIXMORA_SOURCE_DIR) / "samples" / "HAUS.PXM");
  WriteFileBytes("HAUS.PXM", haus);
  const RgbImage before = Rendered("HAUS.PXM");
  Load(haus);
  Keys("c0{Enter}{F7}{Right 60}{Down 78}{F7}{Down 2}");
  ASSERT_EQ(editor.cursorX, 300);
  ASSERT_EQ(editor.cursorY, 392);
  Keys("p");
  EXPECT_EQ(PictureAreaDifference(before), "") << "the picture the fill ran on";
  Keys("{F5}");
  ASSERT_EQ(ReadFileBytes("BILD.PXM"), ReadFileBytes("NEWLINE.DAT"));
  const RgbImage saved = Rendered("BILD.PXM");
  // The saved fill turns the door black and nothing else.
  int filled = 0;
  for (int y = 0; y < saved.height; ++y) {
    for (int x = 0; x < saved.width; ++x) {
      if (saved.At(x, y) == before.At(x, y)) continue;
      ASSERT_EQ(saved.At(x, y), 0u) << x << ", " << y;
      ASSERT_TRUE(x > 270 && x < 330 && y > 310 && y < 400) << "outside the door: " << x << ", " << y;
      ++filled;
    }
  }
  EXPECT_GT(filled, 3000) << "the door";
  Keys("{F2}");
  EXPECT_EQ(PictureAreaDifference(saved), "") << "the redraw after the save";
}

}  // namespace
}  // namespace pxm::test
