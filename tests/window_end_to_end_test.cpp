// A whole drawing session in the real window: pxnew makes a picture and pxedit
// draws on it, both typed into by real X key events (xdotool, a German layout),
// and the same keys go through the headless display as a key script. At every
// step's end the window must show exactly the headless snapshot of that moment:
// the window's screenshot is sampled at the centre of each shown frame pixel,
// every window pixel must be the one its frame pixel shows (whole pixels), and
// everything around the 4:3 picture must be black. The files the session leaves
// must hold exactly the records the keys made.
//
// Keys are typed step by step, and each step ends on a screen that differs from
// the one before it, so its screenshot also tells that the program has taken
// every key of the step. That matters for the function keys: the window hands
// over every key waiting in its queue at once, an armed function key only marks
// its trap, and the trap runs at the next check point, before ordinary keys typed
// ahead of it and once for two presses of the same key. Typed faster than the
// editor reads them, "Right F7 Right" moves the cursor twice by the QuickMove
// step, and F4 F4 leaves the status line off; the headless display hands over
// one key per request and never does that.
//
// The steps end at key-loop moments (or waits for a single key), never while the
// program waits for typed input, where the window blinks a text cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "display/key_script.h"
#include "services/keys.h"
#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "tests/support/images.h"
#include "tests/support/programs.h"
#include "tests/support/window.h"

namespace pxm::test {
namespace {

// The xdotool key names that type a key script on a German layout. Only keys of
// the layout itself: xdotool types any other character through a spare key it
// maps for a moment, and a program that reads the key after the unmapping loses it.
std::vector<std::string> XdotoolKeys(std::string_view script) {
  std::vector<std::string> names;
  for (const ScriptStep& step : ParseKeyScript(script)) {
    const KeyPress key = step.key;
    std::string name;
    if (key.extended && key.code >= scan::kF1 && key.code <= scan::kF10) {
      name = "F" + std::to_string(key.code - scan::kF1 + 1);
    } else if (key.extended) {
      switch (key.code) {
        case scan::kUp: name = "Up"; break;
        case scan::kDown: name = "Down"; break;
        case scan::kLeft: name = "Left"; break;
        case scan::kRight: name = "Right"; break;
        default: break;
      }
    } else {
      const std::uint8_t c = key.code;
      if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name = std::string(1, static_cast<char>(c));
      if (c >= 'A' && c <= 'Z') name = std::string("shift+") + static_cast<char>(c - 'A' + 'a');
      switch (c) {
        case ascii::kEnter: name = "Return"; break;
        case ascii::kEsc: name = "Escape"; break;
        case ' ': name = "space"; break;
        case '+': name = "plus"; break;
        case '-': name = "minus"; break;
        // Ctrl with the layout's z and y: on a German keyboard the z is beside the t.
        case ascii::kCtrlZ: name = "ctrl+z"; break;
        case ascii::kCtrlY: name = "ctrl+y"; break;
        // Code page 437.
        case 129: name = "udiaeresis"; break;
        case 132: name = "adiaeresis"; break;
        case 142: name = "shift+adiaeresis"; break;
        case 153: name = "shift+odiaeresis"; break;
        case 225: name = "ssharp"; break;
        default: break;
      }
    }
    if (name.empty()) ADD_FAILURE() << "no key of the German layout for code " << int{key.code} << " in " << script;
    names.push_back(name);
  }
  return names;
}

struct PictureRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PictureRect&) const = default;
};

void PrintTo(const PictureRect& rect, std::ostream* out) {
  *out << rect.width << "x" << rect.height << " at " << rect.x << "," << rect.y;
}

struct ShownComparison {
  PictureRect rect;
  int wrongPixels = 0;      // frame pixels whose shown centre has another colour
  int unevenPixels = 0;     // window pixels inside the picture unlike their pixel's centre
  int litBorderPixels = 0;  // window pixels around the picture that are not black
  std::string firstFault;
  bool Same() const { return rect.width > 0 && wrongPixels == 0 && unevenPixels == 0 && litBorderPixels == 0; }
};

std::ostream& operator<<(std::ostream& out, const ShownComparison& c) {
  PrintTo(c.rect, &out);
  return out << ": " << c.wrongPixels << " wrong frame pixels, " << c.unevenPixels << " uneven window pixels, "
             << c.litBorderPixels << " lit pixels around it; first: " << c.firstFault;
}

// Undoes the window's scale: the frame (a snapshot at the mode's own size) must
// fill the largest 4:3 rectangle of whole pixels that fits the window, centred.
// Frame row y covers the window rows that the stretch maps to it (row * frame
// height / shown height), so 200 rows fill 240 of them at scale 1 unevenly.
ShownComparison CompareShown(const RgbImage& shot, const RgbImage& frame) {
  ShownComparison result;
  const int baseHeight = frame.width * 3 / 4;
  const int scale = std::min(shot.width / frame.width, shot.height / baseHeight);
  if (scale < 1) {
    result.firstFault = "window " + std::to_string(shot.width) + "x" + std::to_string(shot.height) + " too small";
    return result;
  }
  PictureRect& rect = result.rect;
  rect.width = frame.width * scale;
  rect.height = baseHeight * scale;
  rect.x = (shot.width - rect.width) / 2;
  rect.y = (shot.height - rect.height) / 2;
  // The first fault is described; the text is made only then.
  auto fault = [&result](int& counter, auto describe) {
    if (counter++ == 0) result.firstFault = describe();
  };
  auto hex = [](std::uint32_t rgb) {
    std::ostringstream text;
    text << std::hex << rgb;
    return text.str();
  };
  auto firstRowOf = [&](int frameRow) { return (frameRow * rect.height + frame.height - 1) / frame.height; };
  auto centreOf = [&](int frameX, int frameY) {
    const int top = firstRowOf(frameY), bottom = firstRowOf(frameY + 1) - 1;
    return std::pair{rect.x + frameX * scale + scale / 2, rect.y + (top + bottom) / 2};
  };
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      // Plain names, not a structured binding: clang 14 lets no lambda capture one.
      const auto centre = centreOf(x, y);
      const int cx = centre.first, cy = centre.second;
      if (shot.At(cx, cy) == frame.At(x, y)) continue;
      fault(result.wrongPixels, [&] {
        return "frame pixel " + std::to_string(x) + "," + std::to_string(y) + " shows " + hex(shot.At(cx, cy)) +
               ", not " + hex(frame.At(x, y));
      });
    }
  }
  for (int wy = 0; wy < shot.height; ++wy) {
    for (int wx = 0; wx < shot.width; ++wx) {
      auto where = [&] { return "window pixel " + std::to_string(wx) + "," + std::to_string(wy); };
      const bool inside = wx >= rect.x && wx < rect.x + rect.width && wy >= rect.y && wy < rect.y + rect.height;
      if (!inside) {
        if (shot.At(wx, wy) != 0) fault(result.litBorderPixels, [&] { return where() + " beside the picture is lit"; });
        continue;
      }
      const int frameX = (wx - rect.x) / scale;
      const int frameY = (wy - rect.y) * frame.height / rect.height;
      const auto [cx, cy] = centreOf(frameX, frameY);
      if (shot.At(wx, wy) != shot.At(cx, cy)) {
        fault(result.unevenPixels, [&] { return where() + " differs from its pixel's centre"; });
      }
    }
  }
  return result;
}

// One step of the session: keys as a key script, and the name of the snapshot
// the headless display takes after them.
struct Step {
  std::string keys;
  std::string snap;
};

// pxnew made GARTEN.PXM; the banner, the name, "Datei gefunden" and the first
// loading screen take the first keys, and the second loading screen shows the
// title. Every step ends with a key that changes what the screen shows.
const std::vector<Step> kSession = {
    {"xgarten{Enter}xx", "title"},
    {"x", "empty"},
    {"{F1}", "help"},
    {"x", "back"},
    {"{F7}", "quickmove"},
    // QuickMove moves by 5: the line runs from 50,30 to 150,50.
    {"{Right 8}{Down 6}l{Right 20}{Down 4}l{Right 2}l", "line"},
    // Colour 4, a filled box from 150,80 to 200,110.
    {"+++f{Down 6}l{Right 10}{Down 6}ll", "box"},
    // The cursor erases behind it, across the box's bottom row; F2 redraws.
    {"{Left 8}", "holes"},
    {"{F2}", "redrawn"},
    {"{F4}", "status-off"},
    {"{F4}", "status-on"},
    // Colour 2, a circle of radius 31 put at 80,140 and moved to 90,140, filled.
    {"--{Left 16}{Down 6}e{Up 6}e{Right 2}ep", "circle"},
    // The fill taken back and brought back.
    {"{Ctrl+Z}", "fill-taken-back"},
    {"{Ctrl+Y}", "fill-brought-back"},
    // F6 with F7 in one go: checked in the order of their numbers, as typed.
    {"{F6}{F7}", "quickmove-off"},
    // A new title with umlauts, then mode 13.
    {"{F3}1Öl auf Gräsern{Enter}32{Esc}", "mode-13"},
};

class WindowEndToEndTest : public WindowTest {
 protected:
  // Takes screenshots of the window until it shows the snapshot (at the given
  // place, when one is given), for up to the time limit: a busy machine may take
  // a while to work off the keys or to carry out a new size.
  ShownComparison WaitUntilShown(const std::string& window, const fs::path& snapshot,
                                 std::optional<PictureRect> place = std::nullopt) {
    std::optional<RgbImage> frame = ReadPng(snapshot);
    ShownComparison last;
    if (!frame) {
      last.firstFault = "no snapshot " + snapshot.string();
      return last;
    }
    const auto deadline = Clock::now() + 30s;
    do {
      std::optional<RgbImage> shot = Screenshot("window-" + snapshot.stem().string(), window);
      if (shot) last = CompareShown(*shot, *frame);
      if (last.Same() && (!place || last.rect == *place)) return last;
      std::this_thread::sleep_for(100ms);
    } while (Clock::now() < deadline);
    return last;
  }

  bool Press(const std::string& script) { return Keys(XdotoolKeys(script)); }
};

TEST_F(WindowEndToEndTest, ADrawingSessionShowsWhatHeadlessShowsAndSavesItsRecords) {
  if (!OnPath("openbox") || !OnPath("import") || !OnPath("setxkbmap")) {
    GTEST_SKIP() << "openbox, import and setxkbmap are needed";
  }
  ASSERT_TRUE(Tool({"setxkbmap", "de"}));
  // Fullscreen needs a window manager to carry it out.
  std::unique_ptr<Child> windowManager = StartWindowManager();

  // pxnew: the banner's key, the name, a title with umlauts, a description.
  {
    std::unique_ptr<Child> creator = StartCreator({}, PXNEW_PATH, "pxnew");
    ASSERT_TRUE(WaitForFirstFrame(*creator, "pxnew")) << ReadFileBytes(dir_ / "pxnew.err");
    ASSERT_FALSE(FocusCreatorWindow("pxnew").empty());
    ASSERT_TRUE(Press("xgarten{Enter}Süße Äpfel{Enter}Ein Test{Enter}"));
    ASSERT_EQ(creator->Wait(20s), 0) << ReadFileBytes(dir_ / "pxnew.err");
  }
  const std::string created = ReadFileBytes(dir_ / "GARTEN.PXM");
  const std::regex header(
      "(PXM10\r\nPixmora File by Tarnwick\r\nGARTEN\\.PXM\r\n"
      "[01][0-9]-[0-3][0-9]-[0-9]{4}\r\n[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\r\n)"
      "S\x81\xe1"
      "e \x8e"
      "pfel\r\nEin Test\r\n12\r\n");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(created, match, header)) << created;

  // The same session on the headless display, from the same picture file.
  ScratchDir headless("window-headless");
  fs::copy_file(dir_ / "GARTEN.PXM", headless / "GARTEN.PXM");
  std::string script;
  for (const Step& step : kSession) script += step.keys + "{snap " + step.snap + "}";
  script += "{F5}{Esc}{snap thanks}x";
  ProgramResult result = RunProgram(PXEDIT_PATH, script, headless.path(), {}, {}, 60s);
  ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
  // A step that left the screen as it was could match before its keys are taken.
  for (std::size_t i = 1; i < kSession.size(); ++i) {
    ASSERT_NE(ReadFileBytes(headless / (kSession[i].snap + ".png")),
              ReadFileBytes(headless / (kSession[i - 1].snap + ".png")))
        << kSession[i].snap << " shows what " << kSession[i - 1].snap << " showed";
  }

  std::unique_ptr<Child> editor = StartCreator({}, PXEDIT_PATH, "pxedit");
  ASSERT_TRUE(WaitForFirstFrame(*editor, "pxedit")) << ReadFileBytes(dir_ / "pxedit.err");
  const std::string window = FocusCreatorWindow("pxedit");
  ASSERT_FALSE(window.empty());
  for (const Step& step : kSession) {
    SCOPED_TRACE("after the keys " + step.keys);
    ASSERT_TRUE(Press(step.keys));
    const ShownComparison shown = WaitUntilShown(window, headless / (step.snap + ".png"));
    ASSERT_TRUE(shown.Same()) << shown;
  }

  // Resized, in fullscreen and back: the mode-13 picture at the largest whole
  // scale, 4:3, in the middle. 1000x700 has room for scale 2 (640x480), the
  // 1024x768 desktop for scale 3 (960x720).
  const fs::path mode13 = headless / "mode-13.png";
  const struct {
    const char* label;
    std::vector<std::string> command;
    PictureRect place;
  } sizes[] = {
      {"resized to 1000x700", {"xdotool", "windowsize", window, "1000", "700"}, {180, 110, 640, 480}},
      {"fullscreen", {"xdotool", "key", "alt+Return"}, {32, 24, 960, 720}},
      {"back in the window", {"xdotool", "key", "alt+Return"}, {180, 110, 640, 480}},
  };
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.label);
    ASSERT_TRUE(Tool(size.command));
    const ShownComparison shown = WaitUntilShown(window, mode13, size.place);
    EXPECT_TRUE(shown.Same()) << shown;
    EXPECT_EQ(shown.rect, size.place) << shown;
  }

  // F5 copies the work file over the picture; in mode 13 the status line shows
  // no SAV, so the files tell when it is done.
  ASSERT_TRUE(Press("{F5}"));
  const auto saveDeadline = Clock::now() + 20s;
  while (ReadFileBytes(dir_ / "GARTEN.PXM") != ReadFileBytes(dir_ / "NEWLINE.DAT") && Clock::now() < saveDeadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(ReadFileBytes(dir_ / "GARTEN.PXM"), ReadFileBytes(dir_ / "NEWLINE.DAT"));

  // Nothing is unsaved, so Esc thanks and ends after a key.
  {
    SCOPED_TRACE("Esc");
    ASSERT_TRUE(Press("{Esc}"));
    const ShownComparison shown = WaitUntilShown(window, headless / "thanks.png");
    ASSERT_TRUE(shown.Same()) << shown;
  }
  ASSERT_TRUE(Press("x"));
  EXPECT_EQ(editor->Wait(20s), 0) << ReadFileBytes(dir_ / "pxedit.err");

  // The header with the menu's title and mode, and one record for each drawing key.
  const std::string expected = match[1].str() + CrLfLines({"\x99l auf Gr\x84sern",
                                                           "Ein Test",
                                                           " 13 ",  //
                                                           "L",
                                                           " 50 ",
                                                           " 30 ",
                                                           " 150 ",
                                                           " 50 ",
                                                           " 1 ",
                                                           "n",
                                                           "n",  // line
                                                           "L",
                                                           " 150 ",
                                                           " 80 ",
                                                           " 200 ",
                                                           " 110 ",
                                                           " 4 ",
                                                           "j",
                                                           "j",  // filled box
                                                           "E",
                                                           " 90 ",
                                                           " 140 ",
                                                           " 31 ",
                                                           " 2 ",  // circle
                                                           "P",
                                                           " 90 ",
                                                           " 140 ",
                                                           " 2 "});  // its fill
  EXPECT_EQ(ReadFileBytes(dir_ / "NEWLINE.DAT"), expected);
  EXPECT_EQ(ReadFileBytes(dir_ / "GARTEN.PXM"), expected);
  EXPECT_EQ(ReadFileBytes(headless / "NEWLINE.DAT"), expected);
  EXPECT_EQ(ReadFileBytes(headless / "GARTEN.PXM"), expected);
  EXPECT_FALSE(fs::exists(dir_ / "error.dat"));
}

}  // namespace
}  // namespace pxm::test
