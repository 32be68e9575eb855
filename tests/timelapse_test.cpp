// pxrender --timelapse: the GIF decoded frame by frame and laid together as a
// viewer shows it, each frame compared with a replay of that many records, the
// delays, the loop, the scaled form, and a picture that fails part-way.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "images/gif_writer.h"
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

// The two vectors run in step, one entry for each image of the file. After a failed decode both
// stay empty and the size 0 by 0, which the size checks of the callers catch.
struct DecodedGif {
  int width = 0, height = 0;
  bool loops = false;
  std::vector<int> delaysCs;
  // Each frame as a viewer shows it: laid over the frames before.
  std::vector<std::vector<std::uint8_t>> screens;
};

// Lays each image over one screen that lives through the whole loop and keeps a copy after each.
// This is right for files whose frames stay in place and have no transparent colour, since every
// pixel of a rectangle simply overwrites what was there.
DecodedGif Decode(const std::filesystem::path& path) {
  DecodedGif result;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return result;
  // Reads the whole file into memory. The handle is open even when this fails, so it has to be
  // closed on this path too.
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
    // The result is not checked: an image without a graphics control block counts as having delay
    // 0.
    DGifSavedExtensionToGCB(gif, i, &control);
    result.delaysCs.push_back(control.DelayTime);
    const GifImageDesc& desc = image.ImageDesc;
    for (int y = 0; y < desc.Height; ++y) {
      for (int x = 0; x < desc.Width; ++x) {
        // An image may cover only part of the screen, so its own rows are moved by its top and
        // left. In a GIF 320 wide, an image at left 10 and top 20 starts at 20 * 320 + 10 = 6410.
        screen[static_cast<std::size_t>((desc.Top + y) * result.width + desc.Left + x)] =
            image.RasterBits[y * desc.Width + x];
      }
    }
    result.screens.push_back(screen);
    // giflib keeps an extension with the image that follows it, so the loop block written ahead of
    // the first frame turns up at image 0. Only its presence is noted, not the number of loops.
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
  // The header comes first because it names the screen mode and leaves the channel at the first
  // record. Channel 1 is closed again before returning, so that the next call can open it.
  OpenChannelAtPath(1, picture.string(), ChannelMode::Input);
  PictureHeader header = ReadPictureHeader(1);
  SetScreenMode(RoundToInteger(header.screenMode));
  RecordVariables record;
  RenderSomeRecords(1, record, count);
  CloseChannel(1);
  std::span<const std::uint8_t> pixels = ScreenPixels();
  // Returns a copy, since the span shows the one screen that the next replay draws on.
  return {pixels.begin(), pixels.end()};
}

// Seven records in mode 12, each in a colour of its own.
std::string SevenRecords() {
  // The records differ in length, eight lines for an L and four for a P, so a reader that
  // miscounts one loses its place in all that follow. The unknown word is a single line and still
  // counts as a record, and the L after it shows that reading goes on correctly.
  return PictureHeaderBytes("Zeitraffer") +
         CrLfLines({"L",         " 10 ",  " 10 ",  " 100 ", " 60 ",  " 1 ", "n", "n",  //
                    "L",         " 200 ", " 20 ",  " 260 ", " 90 ",  " 2 ", "j", "j",  //
                    "E",         " 320 ", " 240 ", " 50 ",  " 3 ",                     //
                    "P",         " 320 ", " 240 ", " 3 ",                              //
                    "set",       " 5 ",   " 470 ", " 4 ",                              //
                    "unbekannt",                                                       //
                    "L",         " 600 ", " 400 ", " 639 ", " 479 ", " 5 ", "j", "n"});
}

// Each test gets a scratch folder of its own, in which the program runs and from which the results
// are read.
class TimelapseTest : public ::testing::Test {
 protected:
  ProgramResult Pxrender(std::vector<std::string> args) {
    return RunProgram(PXRENDER_PATH, "", dir.path(), std::move(args));
  }
  ScratchDir dir{"timelapse"};
};

TEST_F(TimelapseTest, FramesShowTheReplayStepByStepAndHoldTheFinishedPicture) {
  WriteFileBytes(dir / "BILD.PXM", SevenRecords());
  struct Row {
    std::vector<std::string> options;
    std::vector<long long> recordsShown;  // per frame
    int delayCs;
  };
  // Unless --seconds is given the frames share ten seconds: 1000 / 8 = 125 hundredths each, or
  // 1000 / 4 = 250. The records are spread from none to all, rounded down: frame i of 4 shows 7 *
  // i / 3 records, so 0, 2, 4 and 7. With 0.12 s, 12 hundredths at no less than 4 a frame allow
  // three frames, showing 0, 3 and 7. A single frame shows the finished picture.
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
    // The loop below indexes both lists by the same number, so a wrong count has to end the test
    // here.
    ASSERT_EQ(gif.screens.size(), row.recordsShown.size());
    for (std::size_t frame = 0; frame < gif.screens.size(); ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      // The expected screen is drawn in the test's own process, while the GIF comes from the
      // program, so the whole way through the file is covered.
      EXPECT_EQ(gif.screens[frame], ReplayOf(dir / "BILD.PXM", row.recordsShown[frame]));
      const bool last = frame + 1 == gif.screens.size();
      // The finished picture stays for two seconds whatever the options say. The delay 0 in the
      // row with one frame is therefore never compared.
      EXPECT_EQ(gif.delaysCs[frame], last ? 200 : row.delayCs);
    }
  }
}

TEST_F(TimelapseTest, LastFrameIsThePngsPictureInModeThirteenAndScaled) {
  const std::filesystem::path sample = std::filesystem::path(PIXMORA_SOURCE_DIR) / "samples" / "REGENBOG.PXM";
  for (const char* scale : {"1", "2"}) {
    SCOPED_TRACE(std::string("scale ") + scale);
    // GIF and PNG are made from the same picture at the same scale, and the GIF's last frame has
    // to match the PNG in size and in every pixel.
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
    // The decoded screens hold colour numbers, while the PNG is read as 0xRRGGBB. Each number is
    // looked up here and packed in that form before the two are compared.
    const auto& palette = ScreenPalette();
    const std::vector<std::uint8_t>& last = gif.screens.back();
    // Counting gives one figure that tells a stray pixel from a picture gone wrong altogether.
    int differing = 0;
    for (int y = 0; y < png->height; ++y) {
      for (int x = 0; x < png->width; ++x) {
        const Rgb& rgb = palette[last[static_cast<std::size_t>(y * gif.width + x)]];
        const std::uint32_t colour = (std::uint32_t{rgb.r} << 16) | (std::uint32_t{rgb.g} << 8) | rgb.b;
        if (colour != png->At(x, y)) ++differing;
      }
    }
    EXPECT_EQ(differing, 0);
    // The first frame comes before any record, so it must be colour 0 throughout, when scaled as
    // well.
    EXPECT_TRUE(std::all_of(gif.screens.front().begin(), gif.screens.front().end(), [](auto p) { return p == 0; }));
  }
}

TEST_F(TimelapseTest, PictureFailingPartWayLeavesNoGifAndKeepsAnOldOne) {
  // The header and the first record are good and the second record has -5 as its third number, so
  // the failure comes only after part of the picture has been replayed.
  WriteFileBytes(dir / "BILD.PXM", PictureHeaderBytes("Kaputt") +
                                       CrLfLines({"set", " 1 ", " 1 ", " 2 ", "E", " 10 ", " 10 ", "-5 ", " 1 "}));
  WriteFileBytes(dir / "ALT.gif", "alt");
  ProgramResult result = Pxrender({"BILD.PXM", "ALT.gif", "--timelapse"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.stderrText.find("Fehler 5"), std::string::npos) << result.stderrText;
  EXPECT_NE(result.stderrText.find("Zeile 13"), std::string::npos) << result.stderrText;
  EXPECT_EQ(ReadFileBytes(dir / "ALT.gif"), "alt");
  // Listing the folder also catches a temporary file left behind under another name, which looking
  // at ALT.gif alone would miss.
  EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"ALT.gif", "BILD.PXM"}));
}

// Zero and negative values, an option without its value and --frames without --timelapse all have
// to end with status 2. The picture itself is valid, so only the options can be the cause.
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

// The way GIF files were written before the coder of our own: giflib's encoder,
// with the same screen, palette, loop and frame settings. Frames coded by both
// must be the same bytes.
struct ReferenceFrame {
  // The rectangle is given in screen coordinates, and pixels holds width * height colour numbers,
  // row by row. The same form feeds both coders and comes back from the decoder, so frames can be
  // passed on unchanged.
  int left, top, width, height, delayCs;
  std::vector<std::uint8_t> pixels;
};

// giflib calls this for every piece of output. It must return the number of bytes it took, as
// giflib treats any other number as a failed write.
int WriteToString(GifFileType* gif, const GifByteType* bytes, int length) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  return length;
}

std::string GiflibGif(int width, int height, int colourCount, const std::vector<ReferenceFrame>& frames) {
  std::string bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, WriteToString, &error);
  // Sixteen colours need 4 bits and 256 need 8. The mode is set to match because the palette is
  // read from the screen below.
  const int bits = colourCount > 16 ? 8 : 4;
  SetScreenMode(colourCount > 16 ? 13 : 12);
  // giflib accepts only colour tables whose size is a power of two, hence the shift instead of
  // colourCount itself.
  std::vector<GifColorType> colours(static_cast<std::size_t>(1) << bits);
  for (int i = 0; i < colourCount; ++i) {
    const Rgb& rgb = ScreenPalette()[static_cast<std::size_t>(i)];
    colours[static_cast<std::size_t>(i)] = {rgb.r, rgb.g, rgb.b};
  }
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  // The loop and delay blocks exist only from GIF89a on. The version has to be set before the
  // screen description, which writes the file's first bytes.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, bits, 0, map);
  // giflib has taken a copy of the table by now, so this one can be freed before the frames are
  // written.
  GifFreeMapObject(map);
  static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  // The 1 marks the loop sub-block, and the two bytes after it are the count, low byte first,
  // where 0 means without end.
  static const GifByteType kLoopCount[] = {1, 0, 0};
  EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
  EGifPutExtensionBlock(gif, sizeof kApplication, kApplication);
  EGifPutExtensionBlock(gif, sizeof kLoopCount, kLoopCount);
  EGifPutExtensionTrailer(gif);
  for (const ReferenceFrame& frame : frames) {
    GraphicsControlBlock control{};
    // Each frame stays on the screen, so a later one needs to carry only the rectangle that
    // changed.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = frame.delayCs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const auto length = EGifGCBToExtension(&control, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
    EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, false, nullptr);
    auto* row = const_cast<GifPixelType*>(frame.pixels.data());
    // The rows go in one at a time, yet the LZW codes run on across them: a frame is one stream of
    // codes, not one for each row.
    for (int y = 0; y < frame.height; ++y, row += frame.width) EGifPutLine(gif, row, frame.width);
  }
  // Closing writes the byte that ends the file, so the string is complete only after this call.
  EGifCloseFile(gif, &error);
  return bytes;
}

// The frames of a GIF file as giflib decodes them: rectangles, pixels, delays.
std::vector<ReferenceFrame> DecodedFrames(const std::filesystem::path& path, int& width, int& height) {
  std::vector<ReferenceFrame> frames;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return frames;
  if (DGifSlurp(gif) == GIF_OK) {
    width = gif->SWidth;
    height = gif->SHeight;
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      GraphicsControlBlock control{};
      DGifSavedExtensionToGCB(gif, i, &control);
      const GifImageDesc& desc = image.ImageDesc;
      // The pixels are copied, as closing the file frees giflib's own.
      frames.push_back({desc.Left, desc.Top, desc.Width, desc.Height, control.DelayTime,
                        std::vector<std::uint8_t>(image.RasterBits, image.RasterBits + desc.Width * desc.Height)});
    }
  }
  DGifCloseFile(gif, &error);
  return frames;
}

// Writes the frames with the project's coder into a temporary file and returns its bytes, or an
// empty string if any step failed, which then differs from the reference in length.
std::string OurGif(int width, int height, int colourCount, const std::vector<ReferenceFrame>& frames, int threads) {
  SetScreenMode(colourCount > 16 ? 13 : 12);
  std::FILE* file = std::tmpfile();
  GifAnimation gif(threads);
  bool ok = gif.Begin(file, width, height, ScreenPalette(), colourCount);
  for (const ReferenceFrame& frame : frames) {
    // Once a step has failed, the && keeps further frames from being added.
    ok = ok && gif.AddFrame(frame.left, frame.top, frame.width, frame.height, frame.pixels, frame.delayCs);
  }
  // End stands in front of the && so that it is called even after a failure.
  ok = gif.End() && ok;
  // The write position after End is the length of the file. Rewinding then also allows the change
  // from writing to reading.
  std::string bytes(static_cast<std::size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  if (!ok || std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
  std::fclose(file);
  return bytes;
}

// The LZW coder's edges: the code width growing to 12 bits and the clear codes
// that follow (noise fills the table fastest), long runs that make long codes, a
// frame of one pixel, a frame of one colour, every colour of 256. Each set of
// frames must come out as the bytes giflib writes and decode to its pixels.
TEST_F(TimelapseTest, OurLzwCoderWritesGiflibsBytesAtEveryEdge) {
  // A fixed start makes the noise the same in every run, so a failure can be repeated. The lambda
  // carries the state on from call to call, so each frame still gets noise of its own.
  std::uint64_t state = 7;
  auto noise = [&state](std::size_t count, int colours) {
    std::vector<std::uint8_t> pixels(count);
    for (auto& pixel : pixels) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      // Takes the high bits, because the low bits of such a generator repeat after very short
      // periods.
      pixel = static_cast<std::uint8_t>((state >> 33) % static_cast<std::uint64_t>(colours));
    }
    return pixels;
  };
  std::vector<std::uint8_t> allColours(256);
  for (int i = 0; i < 256; ++i) allColours[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  // Runs of growing length: strings of every length up to thousands.
  std::vector<std::uint8_t> runs;
  // Run n has n pixels of colour n % 16, so neighbouring runs always differ. The runs pass 200000
  // pixels with the 632nd, at 632 * 633 / 2 = 200028, and the cut below leaves exactly the 500 *
  // 400 that the frame needs.
  for (int length = 1; runs.size() < 200000; ++length) {
    runs.insert(runs.end(), static_cast<std::size_t>(length), static_cast<std::uint8_t>(length % 16));
  }
  runs.resize(200000);
  // With 256 colours, codes 256 and 257 are reserved and new strings start at 258, so 254 of them
  // use up the 9-bit codes. Noise adds nearly one string a pixel, which puts 255 and 257 pixels
  // close to that change of width. The 320 * 13 = 4160 pixels exceed the 4096 - 258 = 3838 strings
  // the table can hold, so a clear code has to come.
  struct Row {
    const char* label;
    int width, height, colours;
    std::vector<ReferenceFrame> frames;
  } rows[] = {
      {"one pixel", 640, 480, 16, {{0, 0, 1, 1, 4, {7}}, {639, 479, 1, 1, 200, {15}}}},
      {"one colour", 640, 480, 16, {{0, 0, 640, 480, 4, std::vector<std::uint8_t>(640 * 480, 9)}}},
      {"all 256 colours", 320, 200, 256, {{10, 20, 16, 16, 4, allColours}, {0, 0, 256, 1, 7, allColours}}},
      {"noise of 16 colours",
       640,
       480,
       16,
       {{0, 0, 640, 480, 4, noise(640 * 480, 16)}, {5, 6, 7, 8, 3, noise(56, 16)}}},
      {"noise of 256 colours", 320, 200, 256, {{0, 0, 320, 200, 4, noise(320 * 200, 256)}}},
      {"runs", 640, 480, 16, {{0, 0, 500, 400, 4, runs}}},
      // A table filled exactly to where the width grows or a clear comes.
      {"noise of 256, short",
       320,
       200,
       256,
       {{0, 0, 255, 1, 4, noise(255, 256)},
        {0, 0, 257, 1, 4, noise(257, 256)},
        {0, 0, 320, 13, 4, noise(320 * 13, 256)}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string reference = GiflibGif(row.width, row.height, row.colours, row.frames);
    // The number of threads may change only the speed: one and three must both give the reference
    // bytes.
    for (int threads : {1, 3}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      const std::string ours = OurGif(row.width, row.height, row.colours, row.frames, threads);
      // Equal sizes are needed before going on, since std::mismatch below reads the reference for
      // as long as ours lasts.
      ASSERT_EQ(ours.size(), reference.size());
      EXPECT_TRUE(ours == reference) << "first differing byte at "
                                     << std::mismatch(ours.begin(), ours.end(), reference.begin()).first - ours.begin();
      WriteFileBytes(dir / "lzw.gif", ours);
      int width = 0, height = 0;
      // Decoding checks the pixels against the input itself, independently of the comparison with
      // giflib's coder.
      std::vector<ReferenceFrame> decoded = DecodedFrames(dir / "lzw.gif", width, height);
      ASSERT_EQ(decoded.size(), row.frames.size());
      for (std::size_t i = 0; i < decoded.size(); ++i) {
        EXPECT_EQ(decoded[i].pixels, row.frames[i].pixels) << "frame " << i;
      }
    }
  }
}

// Whole timelapses of seeded pictures in both modes, native and scaled, coded on
// one thread and on several: the very GIF giflib wrote for the frames they
// decode to, so a viewer sees what it saw before.
TEST_F(TimelapseTest, TimelapsesAreTheBytesGiflibWroteOnAnyNumberOfThreads) {
  // A scale of "0" means that the row passes no --scale at all.
  struct Row {
    int seed, mode, records;
    const char* scale;
  } rows[] = {{1, 12, 300, "0"}, {2, 13, 300, "0"}, {3, 13, 120, "2"}, {4, 12, 80, "1"}};
  for (const Row& row : rows) {
    SCOPED_TRACE("seed " + std::to_string(row.seed) + ", mode " + std::to_string(row.mode));
    WriteFileBytes(dir / "BILD.PXM", SeededPicture(static_cast<std::uint64_t>(row.seed), row.mode, row.records));
    std::string first;
    for (const char* jobs : {"1", "4"}) {
      std::vector<std::string> args{"BILD.PXM", "Z.gif", "--timelapse", "--frames", "40", "-j", jobs};
      if (std::string(row.scale) != "0") args.insert(args.end(), {"--scale", row.scale});
      ProgramResult result = Pxrender(args);
      ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
      const std::string ours = ReadFileBytes(dir / "Z.gif");
      int width = 0, height = 0;
      // The reference is built from the frames found in the program's own GIF. The comparison
      // therefore judges how they are coded, not which records or delays were chosen.
      std::vector<ReferenceFrame> frames = DecodedFrames(dir / "Z.gif", width, height);
      ASSERT_EQ(frames.size(), 40u);
      EXPECT_TRUE(ours == GiflibGif(width, height, row.mode == 13 ? 256 : 16, frames));
      // Set on the first pass with one job, so the pass with four is compared with the file of the
      // first.
      if (first.empty()) first = ours;
      EXPECT_TRUE(ours == first) << "-j " << jobs;
    }
  }
}

}  // namespace
}  // namespace pxm::test
