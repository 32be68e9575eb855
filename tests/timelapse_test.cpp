// pxrender --timelapse: the GIF decoded frame by frame and laid together as a
// viewer shows it, each frame compared with a replay of that many records, the
// delays, the loop, the scaled form, and a picture that fails part-way.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "picture/channels.h"
#include "picture/header.h"
#include "picture/renderer.h"
#include "services/rounding.h"
#include "services/screen.h"
#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "tests/support/images.h"
#include "tests/support/pictures.h"
#include "tests/support/programs.h"

namespace pxm::test {
namespace {

struct DecodedGif {
  int width = 0, height = 0;
  bool loops = false;
  std::vector<int> delaysCs;
  // Each frame as a viewer shows it: laid over the frames before.
  std::vector<std::vector<std::uint8_t>> screens;
};

DecodedGif Decode(const std::filesystem::path& path) {
  DecodedGif result;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return result;
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    return result;
  }
  result.width = gif->SWidth;
  result.height = gif->SHeight;
  std::vector<std::uint8_t> screen(static_cast<std::size_t>(result.width * result.height), 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    result.delaysCs.push_back(control.DelayTime);
    const GifImageDesc& desc = image.ImageDesc;
    for (int y = 0; y < desc.Height; ++y) {
      for (int x = 0; x < desc.Width; ++x) {
        screen[static_cast<std::size_t>((desc.Top + y) * result.width + desc.Left + x)] =
            image.RasterBits[y * desc.Width + x];
      }
    }
    result.screens.push_back(screen);
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::string(reinterpret_cast<char*>(block.Bytes), 11) == "NETSCAPE2.0") {
        result.loops = true;
      }
    }
  }
  DGifCloseFile(gif, &error);
  return result;
}

// The screen after replaying the first count records of a picture file.
std::vector<std::uint8_t> ReplayOf(const std::filesystem::path& picture, long long count) {
  OpenChannelAtPath(1, picture.string(), ChannelMode::Input);
  PictureHeader header = ReadPictureHeader(1);
  SetScreenMode(RoundToInteger(header.screenMode));
  RecordVariables record;
  RenderSomeRecords(1, record, count);
  CloseChannel(1);
  std::span<const std::uint8_t> pixels = ScreenPixels();
  return {pixels.begin(), pixels.end()};
}

// Seven records in mode 12, each in a colour of its own.
std::string SevenRecords() {
  return PictureHeaderBytes("Zeitraffer") +
         CrLfLines({"L", " 10 ", " 10 ", " 100 ", " 60 ", " 1 ", "n", "n",   //
                    "L", " 200 ", " 20 ", " 260 ", " 90 ", " 2 ", "j", "j",  //
                    "E", " 320 ", " 240 ", " 50 ", " 3 ",                    //
                    "P", " 320 ", " 240 ", " 3 ",                            //
                    "set", " 5 ", " 470 ", " 4 ",                            //
                    "unbekannt",                                             //
                    "L", " 600 ", " 400 ", " 639 ", " 479 ", " 5 ", "j", "n"});
}

class TimelapseTest : public ::testing::Test {
 protected:
  ProgramResult Pxrender(std::vector<std::string> args) { return RunProgram(PXRENDER_PATH, "", dir.path(), std::move(args)); }
  ScratchDir dir{"timelapse"};
};

TEST_F(TimelapseTest, FramesShowTheReplayStepByStepAndHoldTheFinishedPicture) {
  WriteFileBytes(dir / "BILD.PXM", SevenRecords());
  struct Row {
    std::vector<std::string> options;
    std::vector<long long> recordsShown;  // per frame
    int delayCs;
  };
  const Row rows[] = {
      // Fewer records than frames: one record a frame after the empty screen.
      {{}, {0, 1, 2, 3, 4, 5, 6, 7}, 125},
      {{"--frames", "4"}, {0, 2, 4, 7}, 250},
      {{"--frames", "4", "--seconds", "2"}, {0, 2, 4, 7}, 50},
      // At most 25 frames a second: 0.12 s leave room for three.
      {{"--frames=6", "--seconds=0.12"}, {0, 3, 7}, 4},
      {{"--frames", "1"}, {7}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.options));
    std::vector<std::string> args{"BILD.PXM", "ZEIT.gif", "--timelapse"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    ProgramResult result = Pxrender(args);
    ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
    DecodedGif gif = Decode(dir / "ZEIT.gif");
    EXPECT_EQ(gif.width, 640);
    EXPECT_EQ(gif.height, 480);
    EXPECT_TRUE(gif.loops);
    ASSERT_EQ(gif.screens.size(), row.recordsShown.size());
    for (std::size_t frame = 0; frame < gif.screens.size(); ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      EXPECT_EQ(gif.screens[frame], ReplayOf(dir / "BILD.PXM", row.recordsShown[frame]));
      const bool last = frame + 1 == gif.screens.size();
      EXPECT_EQ(gif.delaysCs[frame], last ? 200 : row.delayCs);
    }
  }
}

TEST_F(TimelapseTest, LastFrameIsThePngsPictureInModeThirteenAndScaled) {
  const std::filesystem::path sample = std::filesystem::path(PIXMORA_SOURCE_DIR) / "samples" / "REGENBOG.PXM";
  for (const char* scale : {"1", "2"}) {
    SCOPED_TRACE(std::string("scale ") + scale);
    ASSERT_EQ(Pxrender({sample.string(), "R.gif", "--timelapse", "--frames", "30", "--scale", scale}).exitStatus, 0);
    ASSERT_EQ(Pxrender({sample.string(), "R.png", "--scale", scale}).exitStatus, 0);
    DecodedGif gif = Decode(dir / "R.gif");
    std::optional<RgbImage> png = ReadPng(dir / "R.png");
    ASSERT_TRUE(png.has_value());
    ASSERT_EQ(gif.screens.size(), 30u);
    ASSERT_EQ(gif.width, png->width);
    ASSERT_EQ(gif.height, png->height);
    // The GIF's colours are the palette's; compare through it.
    SetScreenMode(13);
    const auto& palette = ScreenPalette();
    const std::vector<std::uint8_t>& last = gif.screens.back();
    int differing = 0;
    for (int y = 0; y < png->height; ++y) {
      for (int x = 0; x < png->width; ++x) {
        const Rgb& rgb = palette[last[static_cast<std::size_t>(y * gif.width + x)]];
        const std::uint32_t colour = (std::uint32_t{rgb.r} << 16) | (std::uint32_t{rgb.g} << 8) | rgb.b;
        if (colour != png->At(x, y)) ++differing;
      }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(std::all_of(gif.screens.front().begin(), gif.screens.front().end(), [](auto p) { return p == 0; }));
  }
}

TEST_F(TimelapseTest, PictureFailingPartWayLeavesNoGifAndKeepsAnOldOne) {
  WriteFileBytes(dir / "BILD.PXM", PictureHeaderBytes("Kaputt") +
                                       CrLfLines({"set", " 1 ", " 1 ", " 2 ", "E", " 10 ", " 10 ", "-5 ", " 1 "}));
  WriteFileBytes(dir / "ALT.gif", "alt");
  ProgramResult result = Pxrender({"BILD.PXM", "ALT.gif", "--timelapse"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.stderrText.find("Fehler 5"), std::string::npos) << result.stderrText;
  EXPECT_NE(result.stderrText.find("Zeile 13"), std::string::npos) << result.stderrText;
  EXPECT_EQ(ReadFileBytes(dir / "ALT.gif"), "alt");
  EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"ALT.gif", "BILD.PXM"}));
}

TEST_F(TimelapseTest, TimelapseOptionsAreChecked) {
  WriteFileBytes(dir / "BILD.PXM", SevenRecords());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"BILD.PXM", "Z.gif", "--timelapse", "--frames", "0"},
        {"BILD.PXM", "Z.gif", "--timelapse", "--seconds", "0"},
        {"BILD.PXM", "Z.gif", "--timelapse", "--seconds", "-1"},
        {"BILD.PXM", "Z.gif", "--timelapse", "--frames"},
        {"BILD.PXM", "Z.gif", "--frames", "5"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(Pxrender(args).exitStatus, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "Z.gif"));
  }
}

}  // namespace
}  // namespace pxm::test
