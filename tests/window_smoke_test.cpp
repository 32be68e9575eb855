// The real SDL2 window, driven like a person would: a virtual X server (Xvfb)
// shows it, xdotool types into it, and the picture creator must write its file,
// sound its bell and end when the window is closed. A screenshot of the banner
// shows whether the picture reaches the screen at 4:3, centred, in the palette's
// exact colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "creator/create_picture.h"
#include "program/program_end.h"
#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "tests/support/images.h"
#include "tests/support/pictures.h"
#include "tests/support/programs.h"
#include "tests/support/window.h"

namespace pxm::test {
namespace {

class WindowSmokeTest : public WindowTest {
 protected:
  // Resizes the editor's window to 1000x700 and counts the pixels of the picture
  // in it that differ from the PNG at scale 2, waiting up to three seconds for
  // none to differ. The status line and soft keys (the last rows) and the
  // cursor marker at the top-left pixel are not in the PNG.
  int DifferingFromScaledPng(const std::string& window, const RgbImage& scaled) {
    if (!Tool({"xdotool", "windowsize", window, "1000", "700"})) return -1;
    // The window opened at 192,144 on the 1024x768 desktop.
    const int left = 192 + (1000 - 640) / 2;
    const int top = 144 + (700 - 480) / 2;
    int differing = -1;
    for (int attempt = 0; attempt < 30 && differing != 0; ++attempt) {
      std::this_thread::sleep_for(100ms);
      std::optional<RgbImage> shot = Screenshot("scaled-window");
      if (!shot) return -1;
      differing = 0;
      for (int y = 0; y < 420; ++y) {
        for (int x = 0; x < 640; ++x) {
          if (x < 4 && y < 4) continue;
          differing += shot->At(left + x, top + y) != scaled.At(x, y);
        }
      }
    }
    return differing;
  }
};

TEST_F(WindowSmokeTest, CreatorTakesRealKeysAndWritesThePicture) {
  // A German keyboard: its Y and Z keys are swapped against the US one, so a
  // window that read letters from the key positions would type "Yzpresse".
  if (!OnPath("setxkbmap")) GTEST_SKIP() << "setxkbmap is needed for a German keyboard layout";
  ASSERT_TRUE(Tool({"setxkbmap", "de"}));
  std::unique_ptr<Child> program = StartCreator();
  ASSERT_TRUE(WaitForFirstFrame(*program)) << ReadFileBytes(dir_ / "pxnew.err");
  const std::string window = FocusCreatorWindow();
  ASSERT_FALSE(window.empty());

  // The banner in mode 0 (640x400) has a blue top text row, 16 pixels high and
  // the full width. On a 1024x768 desktop the window opens at scale 1, 640x480,
  // centred, so the row is 640 wide and 19.2 high (4:3, not square pixels). In a
  // window resized to 900x300, too small for scale 1, the picture is fitted
  // smoothly, 400x300 in the middle, black bars beside it, and the row is 12
  // high; at 900x700 it keeps scale 1, letterboxed.
  if (OnPath("import")) {
    struct Row {
      const char* label;
      int windowWidth, windowHeight;  // 0: as opened
      int left, right, top, minHeight, maxHeight;
    };
    const Row rows[] = {
        {"as opened", 0, 0, 192, 831, 144, 19, 20},
        {"resized to 900x300", 900, 300, 442, 841, 144, 12, 13},
        // Whole pixels after a resize: scale 1, letterboxed in the middle.
        {"resized to 900x700", 900, 700, 322, 961, 254, 19, 20},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.label);
      if (row.windowWidth > 0) {
        ASSERT_TRUE(
            Tool({"xdotool", "windowsize", window, std::to_string(row.windowWidth), std::to_string(row.windowHeight)}));
      }
      // The bounding box of every pixel in exactly the palette's blue, 0000AA.
      int left = 0, right = 0, top = 0, bottom = 0;
      for (int attempt = 0; attempt < 30; ++attempt) {
        std::optional<RgbImage> shot = Screenshot("banner");
        ASSERT_TRUE(shot.has_value());
        ASSERT_EQ(shot->width, 1024);
        ASSERT_EQ(shot->height, 768);
        left = shot->width, right = -1, top = shot->height, bottom = -1;
        for (int y = 0; y < shot->height; ++y) {
          for (int x = 0; x < shot->width; ++x) {
            if (shot->At(x, y) != 0x0000AA) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
          }
        }
        // The window presents the new size at its next poll.
        if (left == row.left && right == row.right) break;
        std::this_thread::sleep_for(100ms);
      }
      EXPECT_EQ(left, row.left);
      EXPECT_EQ(right, row.right);
      EXPECT_EQ(top, row.top);
      EXPECT_GE(bottom - top + 1, row.minHeight);
      EXPECT_LE(bottom - top + 1, row.maxHeight);
    }
  }

  // The banner's key, then the three entries. The umlauts are keys of the
  // German layout; Backspace corrects the description.
  ASSERT_TRUE(Keys({"space"}));
  ASSERT_TRUE(Type("fenster"));
  ASSERT_TRUE(Keys({"Return"}));
  ASSERT_TRUE(Type("Gr"));
  ASSERT_TRUE(Keys({"udiaeresis"}));
  ASSERT_TRUE(Type("n"));
  ASSERT_TRUE(Keys({"shift+odiaeresis"}));
  ASSERT_TRUE(Type("l"));
  ASSERT_TRUE(Keys({"Return"}));
  ASSERT_TRUE(Type("Zypresse, xy"));
  ASSERT_TRUE(Keys({"BackSpace", "Return"}));

  std::optional<int> status = program->Wait(20s);
  ASSERT_EQ(status, 0) << ReadFileBytes(dir_ / "pxnew.err");

  const std::string bytes = ReadFileBytes(dir_ / "FENSTER.PXM");
  // Code page 437: ü is 129, Ö is 153.
  const std::regex expected(
      "PXM10\r\nPixmora File by Tarnwick\r\nFENSTER\\.PXM\r\n"
      "[01][0-9]-[0-3][0-9]-[0-9]{4}\r\n[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\r\n"
      "Gr\x81n\x99l\r\nZypresse, x\r\n12\r\n");
  EXPECT_TRUE(std::regex_match(bytes, expected)) << bytes;
}

// Counts the crossings of zero in a stretch of 16-bit samples.
int ZeroCrossings(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  int crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i) crossings += (samples[i - 1] < 0) != (samples[i] < 0);
  return crossings;
}

// The window and pxrender --scale stretch alike: a mode-13 picture in a window of
// 1000x700 is shown at scale 2, and those 640x480 pixels in the middle of the
// window are exactly the PNG's.
TEST_F(WindowSmokeTest, TheWindowShowsThePixelsOfTheScaledPng) {
  if (!OnPath("import")) GTEST_SKIP() << "import is needed for screenshots";
  fs::copy_file(fs::path(PIXMORA_SOURCE_DIR) / "samples" / "FARBEN.PXM", dir_ / "FARBEN.PXM");
  ASSERT_TRUE(Tool({PXRENDER_PATH, "FARBEN.PXM", "scaled.png", "--scale", "2"}));
  std::optional<RgbImage> scaled = ReadPng(dir_ / "scaled.png");
  ASSERT_TRUE(scaled && scaled->width == 640 && scaled->height == 480);

  std::unique_ptr<Child> program = StartCreator({}, PXEDIT_PATH);
  ASSERT_TRUE(WaitForFirstFrame(*program)) << ReadFileBytes(dir_ / "pxnew.err");
  const std::string window = FocusCreatorWindow("pxedit");
  ASSERT_FALSE(window.empty());
  // The banner, the name, then the three keys of the loading screens.
  ASSERT_TRUE(Keys({"space"}));
  ASSERT_TRUE(Type("farben"));
  ASSERT_TRUE(Keys({"Return", "space", "space", "space"}));
  EXPECT_EQ(DifferingFromScaledPng(window, *scaled), 0);
}

// What a file manager runs on a double-click, the menu entry's "pxedit %f": the
// picture is in the window at once, before any key, and the editor works in
// its folder.
TEST_F(WindowSmokeTest, ADoubleClickedPictureIsShownAtOnce) {
  if (!OnPath("import")) GTEST_SKIP() << "import is needed for screenshots";
  fs::create_directory(dir_ / "Bilder");
  fs::copy_file(fs::path(PIXMORA_SOURCE_DIR) / "samples" / "FARBEN.PXM", dir_ / "Bilder" / "farben.pxm");
  ASSERT_TRUE(Tool({PXRENDER_PATH, "Bilder/farben.pxm", "scaled.png", "--scale", "2"}));
  std::optional<RgbImage> scaled = ReadPng(dir_ / "scaled.png");
  ASSERT_TRUE(scaled && scaled->width == 640 && scaled->height == 480);

  std::unique_ptr<Child> program = StartCreator({}, PXEDIT_PATH, "pxedit", {(dir_ / "Bilder" / "farben.pxm").string()});
  ASSERT_TRUE(WaitForFirstFrame(*program, "pxedit")) << ReadFileBytes(dir_ / "pxedit.err");
  const std::string window = FocusCreatorWindow("pxedit");
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(DifferingFromScaledPng(window, *scaled), 0);
  EXPECT_TRUE(fs::exists(dir_ / "Bilder" / "NEWLINE.DAT"));
  EXPECT_FALSE(fs::exists(dir_ / "NEWLINE.DAT"));
}

// Fullscreen needs a window manager to carry it out; bare Xvfb has none.
TEST_F(WindowSmokeTest, AltEnterTogglesFullscreen) {
  if (!OnPath("openbox") || !OnPath("import")) GTEST_SKIP() << "openbox and import are needed for fullscreen";
  std::unique_ptr<Child> windowManager = StartWindowManager();
  std::unique_ptr<Child> program = StartCreator();
  ASSERT_TRUE(WaitForFirstFrame(*program)) << ReadFileBytes(dir_ / "pxnew.err");
  const std::string window = FocusCreatorWindow();
  ASSERT_FALSE(window.empty());

  // The window takes the whole 1024x768 desktop in fullscreen and its first size
  // again after. The picture keeps whole pixels throughout: 1024x768 has room
  // for scale 1 only, so the banner's blue top row stays 640 pixels wide.
  const struct {
    const char* label;
    bool toggleFirst;
    const char* geometry;
  } rows[] = {
      {"as opened", false, "640x480"}, {"fullscreen", true, "1024x768"}, {"back in the window", true, "640x480"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    if (row.toggleFirst) {
      ASSERT_TRUE(Keys({"alt+Return"}));
    }
    std::string geometry;
    int width = 0;
    for (int attempt = 0; attempt < 40 && (width != 640 || geometry.find(row.geometry) == std::string::npos);
         ++attempt) {
      std::this_thread::sleep_for(100ms);
      geometry = Tool({"xdotool", "getwindowgeometry", window}).value_or("");
      std::optional<RgbImage> shot = Screenshot("fullscreen");
      ASSERT_TRUE(shot.has_value());
      int left = shot->width, right = -1;
      for (int y = 0; y < shot->height; ++y) {
        for (int x = 0; x < shot->width; ++x) {
          if (shot->At(x, y) != 0x0000AA) continue;
          left = std::min(left, x), right = std::max(right, x);
        }
      }
      width = right - left + 1;
    }
    EXPECT_NE(geometry.find(std::string("Geometry: ") + row.geometry), std::string::npos) << geometry;
    EXPECT_EQ(width, 640);
  }
}

TEST_F(WindowSmokeTest, RefusedNameSoundsTheBell) {
  // The disk driver writes what the device plays into a file: 16-bit mono at
  // 44100 Hz, the window's bell device, in the machine's byte order.
  const fs::path soundFile = dir_ / "bell.raw";
  std::unique_ptr<Child> program =
      StartCreator({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", soundFile.string()}});
  ASSERT_TRUE(WaitForFirstFrame(*program)) << ReadFileBytes(dir_ / "pxnew.err");
  ASSERT_FALSE(FocusCreatorWindow().empty());
  ASSERT_TRUE(Keys({"space"}));
  ASSERT_TRUE(Type("neunzeich"));  // nine characters: one too many
  ASSERT_TRUE(Keys({"Return"}));

  std::optional<int> status = program->Wait(20s);
  ASSERT_EQ(status, kCreatorRefusedStatus) << ReadFileBytes(dir_ / "pxnew.err");
  EXPECT_FALSE(fs::exists(dir_ / "NEUNZEICH.PXM"));

  const std::string raw = ReadFileBytes(soundFile);
  std::vector<std::int16_t> samples(raw.size() / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  // The tone is where the samples are loud; around it the device plays silence.
  std::size_t first = samples.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) > 1000) {
      first = std::min(first, i);
      last = i;
    }
  }
  ASSERT_LT(first, last) << "no tone in " << samples.size() << " samples";
  const double seconds = static_cast<double>(last - first) / 44100.0;
  EXPECT_NEAR(seconds, 0.25, 0.02);
  const double hertz = ZeroCrossings(samples, first, last + 1) / 2.0 / seconds;
  EXPECT_NEAR(hertz, 800.0, 20.0);
}

// The ways a window is taken from a running program, each a switch-off: its
// close button (a WM_DELETE_WINDOW message; the editor's drawing asks first, so
// there it is the second close, during the exit dialogue), destroying it from
// outside, killing its connection to the X server (as xkill does), and the
// server going away.
struct WindowLoss {
  const char* label;
  std::vector<std::string> command;  // given the window; none: the X server stops
  bool editorAsksFirst = false;
};

const WindowLoss kWindowLosses[] = {
    {"close button", {"python3", fs::path(PIXMORA_SOURCE_DIR) / "tests/window_smoke_close.py"}, true},
    {"destroyed", {"xdotool", "windowclose"}},
    {"killed", {"xdotool", "windowkill"}},
    {"X server gone", {}},
};

class WindowLossTest : public WindowSmokeTest {
 protected:
  void SetUp() override {
    WindowSmokeTest::SetUp();
    if (!IsSkipped() && !OnPath("python3")) GTEST_SKIP() << "python3 is needed to ask the window to close";
  }

  // After the server went, the next case gets a new one.
  void EnsureScreen() {
    if (screen_->Ready()) return;
    screen_ = std::make_unique<VirtualScreen>(dir_ / "xvfb.log");
    ASSERT_TRUE(screen_->Ready()) << ReadFileBytes(dir_ / "xvfb.log");
  }

  void Lose(const WindowLoss& loss, const std::string& window) {
    if (loss.command.empty()) {
      screen_->Stop();
      return;
    }
    std::vector<std::string> command = loss.command;
    command.push_back(window);
    // xdotool reports the close message it sends after destroying as failed.
    Tool(command);
  }

  // The program ended as switched off, and wrote nothing but the line the tests
  // wait for: no word from Xlib about the lost window or connection.
  void ExpectSwitchedOff(Child& program, const std::string& log) {
    const std::optional<int> status = program.Wait(10s);
    const std::string errors = ReadFileBytes(dir_ / (log + ".err"));
    EXPECT_EQ(status, kSwitchedOffStatus) << errors;
    EXPECT_EQ(errors, "pixmora: first frame presented\n");
  }
};

TEST_F(WindowLossTest, TheCreatorEndsAtOnceWithNothingWritten) {
  for (const WindowLoss& loss : kWindowLosses) {
    SCOPED_TRACE(loss.label);
    EnsureScreen();
    std::unique_ptr<Child> program = StartCreator();
    ASSERT_TRUE(WaitForFirstFrame(*program)) << ReadFileBytes(dir_ / "pxnew.err");
    const std::string window = FocusCreatorWindow();
    ASSERT_FALSE(window.empty());
    // Half-way through the dialogue: the name is typed, nothing is written yet.
    ASSERT_TRUE(Keys({"space"}));
    ASSERT_TRUE(Type("offen"));
    Lose(loss, window);
    ExpectSwitchedOff(*program, "pxnew");
    EXPECT_FALSE(fs::exists(dir_ / "OFFEN.PXM"));
  }
}

// The editor loses its window after drawing a point: the work file keeps the
// point's record, the picture stays as it was.
TEST_F(WindowLossTest, TheEditorEndsAtOnceKeepingItsWorkFile) {
  const std::string picture = PictureHeaderBytes("Haus");
  // The cursor starts at 0,0 in colour 1.
  const std::string drawn = picture + CrLfLines({"set", " 0 ", " 0 ", " 1 "});
  for (const WindowLoss& loss : kWindowLosses) {
    SCOPED_TRACE(loss.label);
    EnsureScreen();
    WriteFileBytes(dir_ / "BILD.PXM", picture);
    fs::remove(dir_ / "NEWLINE.DAT");
    std::string window;
    std::unique_ptr<Child> program = StartEditorAndDrawAPoint(window);
    ASSERT_TRUE(program);
    ASSERT_TRUE(WaitForWorkFile(drawn)) << ReadFileBytes(dir_ / "NEWLINE.DAT");
    if (loss.editorAsksFirst) {
      Lose(loss, window);
      // The exit dialogue's question waits for its answer.
      EXPECT_FALSE(program->Wait(1s).has_value());
    }
    Lose(loss, window);
    ExpectSwitchedOff(*program, "pxedit");
    EXPECT_EQ(ReadFileBytes(dir_ / "NEWLINE.DAT"), drawn);
    EXPECT_EQ(ReadFileBytes(dir_ / "BILD.PXM"), picture);
    EXPECT_FALSE(fs::exists(dir_ / "error.dat"));
  }
}

// On a 1280x1024 desktop 1280x960 would fit, but not with the window manager's
// borders: the first window takes scale 1, and its title reaches the window
// manager in UTF-8.
TEST_F(WindowSmokeTest, FirstWindowLeavesRoomForTheBordersAndNamesItselfInUtf8) {
  if (!OnPath("openbox") || !OnPath("xprop")) GTEST_SKIP() << "openbox and xprop are needed";
  screen_ = std::make_unique<VirtualScreen>(dir_ / "xvfb-large.log", "1280x1024");
  ASSERT_TRUE(screen_->Ready());
  std::unique_ptr<Child> windowManager = StartWindowManager();
  std::unique_ptr<Child> program = StartCreator();
  ASSERT_TRUE(WaitForFirstFrame(*program)) << ReadFileBytes(dir_ / "pxnew.err");
  const std::string window = FocusCreatorWindow();
  ASSERT_FALSE(window.empty());
  std::string geometry;
  for (int attempt = 0; attempt < 30 && geometry.find("640x480") == std::string::npos; ++attempt) {
    std::this_thread::sleep_for(100ms);
    geometry = Tool({"xdotool", "getwindowgeometry", window}).value_or("");
  }
  EXPECT_NE(geometry.find("Geometry: 640x480"), std::string::npos) << geometry;
  EXPECT_EQ(Tool({"xprop", "-id", window, "_NET_WM_NAME"}), "_NET_WM_NAME(UTF8_STRING) = \"pxnew – Pixmora\"\n");
}

// Without a display the window cannot open: the program says so in German and
// names the way out, instead of running in an invisible window.
TEST(WindowWithoutDisplayTest, EndsWithAClearMessage) {
  struct Row {
    const char* display;
    const char* message;
  };
  const Row rows[] = {
      {"", "Kein Bildschirm gefunden"}, {":64999", "Das Fenster lässt sich nicht öffnen"},  // no server runs there
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("DISPLAY=") + row.display);
    ScratchDir dir("window-none");
    ProgramResult result = RunProgram(PXNEW_PATH, "", dir.path(), {},
                                      {{"PXM_DISPLAY", "window"},
                                       {"DISPLAY", row.display},
                                       {"WAYLAND_DISPLAY", ""},
                                       {"SDL_VIDEODRIVER", ""},
                                       {"ASAN_OPTIONS", "detect_leaks=0"}},
                                      20s);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.stderrText.find(row.message), std::string::npos) << result.stderrText;
    EXPECT_NE(result.stderrText.find("PXM_DISPLAY=headless"), std::string::npos) << result.stderrText;
  }
}

}  // namespace
}  // namespace pxm::test
