// The web page's display: the screen in one 2D canvas, keys from the page.
//
// Present draws the frame into the canvas at the largest whole scale that fits
// the canvas's box, stretched to 4:3 by the same rows-and-columns mapping as the
// window and the PNG files (services/frame.h), so its pixels are the window's at
// that scale; the page shows them with image-rendering: pixelated.
//
// Waiting: the programs block on their keys as they do natively. A request for a
// key that finds none suspends the program (Asyncify) until the page sees a key
// press or the wait times out, so the page stays alive and an idle program costs
// a wake-up twice a second.
//
// Storage: whatever the program wrote since it last took a key is in the
// browser's storage before it takes the next one, so a reload or a closed tab
// loses nothing the screen showed. A write the storage refuses is the program's
// own error (disk full when the storage is full), raised where it asks for a key.
//
// Keys: the special keys come from their key names (the table below, from the
// program's own key codes); every other key from the
// text it types in the visitor's layout, converted to code page 437 (ä, ö, ü and
// ß type as in the window). The browser's own meaning of a key taken here (F5
// reloads, F1 help, Tab the focus, F3 search) is prevented while the canvas has
// the focus. A held key's repeats are dropped while keys still wait.
//
// The text cursor: while a program waits for typed keys the page blinks the
// cursor's bar over the canvas, as the window draws it over the shown picture;
// the canvas keeps the frame's own pixels.
#include "display/web/web_display.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/written_files.h"
#include "program/program_end.h"
#include "services/codepage.h"
#include "services/display_backend.h"
#include "services/errors.h"
#include "services/frame.h"
#include "services/keyboard.h"
#include "services/keys.h"
#include "services/screen.h"

// The page's side, in web_display.js (linked with --js-library); what each call
// promises is written there.
extern "C" {
void PageInstallKeys(const char* table);
int PageNextKey(char* text, int size, int* point);
void PageSetTitle(const char* title);
int PageWholeScale(int width, int height);
void PagePutPixels(const std::uint8_t* rgba, int width, int height);
void PageBeep();
void PageWaitForKey(int timeoutMs);
void PageTextCursor(int shown, int x, int y, int width, int height, int colour);
void PageProgramEnds(int status);
int PagePersist();
void PageScreenText(const char* text);
}

namespace pxm {
namespace {

// PageNextKey's answer for a pointer press.
constexpr int kPointerPress = -2;

// A wait for a key wakes up this often without one, so a program's polling loop
// goes on; a poll alone never suspends longer.
constexpr int kWaitMs = 500;

// The browser's names of the special keys and their numbers for the page's key
// queue: 256 plus the scan code for an extended key, else the character.
std::string SpecialKeyTable() {
  constexpr int kExtended = 256;
  struct NamedKey {
    const char* name;
    int code;
  };
  const NamedKey keys[] = {
      {"ArrowUp", kExtended + scan::kUp},
      {"ArrowDown", kExtended + scan::kDown},
      {"ArrowLeft", kExtended + scan::kLeft},
      {"ArrowRight", kExtended + scan::kRight},
      {"Home", kExtended + scan::kHome},
      {"End", kExtended + scan::kEnd},
      {"PageUp", kExtended + scan::kPgUp},
      {"PageDown", kExtended + scan::kPgDn},
      {"Insert", kExtended + scan::kIns},
      {"Delete", kExtended + scan::kDel},
      {"Escape", ascii::kEsc},
      {"Enter", ascii::kEnter},
      {"Tab", ascii::kTab},
      {"Backspace", ascii::kBackspace},
  };
  std::string table;
  for (const NamedKey& key : keys) table += std::string(key.name) + " " + std::to_string(key.code) + "\n";
  for (int n = 1; n <= scan::kF10 - scan::kF1 + 1; ++n) {
    table += "F" + std::to_string(n) + " " + std::to_string(kExtended + scan::kF1 + n - 1) + "\n";
  }
  return table;
}

// Before the next key: what the program wrote is stored, or its error is raised.
// Once only: the error report that follows writes too, and waits for a key
// whatever the storage says.
void StoreWrittenFiles() {
  static bool refused = false;
  if (!TakeFilesWritten()) return;
  const int failure = PagePersist();
  if (failure == 0 || refused) return;
  refused = true;
  RaiseError(ErrorCodeFromErrno(failure));
}

class WebDisplay : public DisplayBackend {
 public:
  explicit WebDisplay(std::string_view title) {
    PageSetTitle(std::string(title).c_str());
    PageInstallKeys(SpecialKeyTable().c_str());
    // The page stores what the program wrote last when it hears of the end.
    AddEndHook([](int status) { PageProgramEnds(status); });
  }

  void Present(const Frame& frame) override {
    if (!FrameComplete(frame)) return;
    const int scale = PageWholeScale(frame.width, frame.shownHeight);
    PlaceCursor(frame, scale);
    if (frame.version == shownVersion_ && frame.mode == shownMode_ && scale == shownScale_) return;
    shownVersion_ = frame.version;
    shownMode_ = frame.mode;
    shownScale_ = scale;
    const ShownSize size = ShownSizeAt(frame, scale);
    frameRows_ = frame.height;
    shownRows_ = size.height;
    rgba_.resize(static_cast<std::size_t>(size.width) * size.height * 4);
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
      const Rgb& c = (*frame.palette)[i];
      colours[i] = c.r | (c.g << 8) | (c.b << 16) | 0xff000000u;
    }
    auto* out = reinterpret_cast<std::uint32_t*>(rgba_.data());
    int previousSourceRow = -1;
    for (int y = 0; y < size.height; ++y) {
      std::uint32_t* row = out + static_cast<std::size_t>(y) * size.width;
      const int sourceRow = SourceRow(frame, y, size.height);
      if (sourceRow == previousSourceRow) {
        std::copy_n(row - size.width, size.width, row);
        continue;
      }
      previousSourceRow = sourceRow;
      const std::uint8_t* source = frame.pixels.data() + static_cast<std::size_t>(sourceRow) * frame.width;
      for (int x = 0; x < frame.width; ++x) std::fill_n(row + x * scale, scale, colours[source[x]]);
    }
    PagePutPixels(rgba_.data(), size.width, size.height);
    TellScreenText();
  }

  void FetchKeys(bool wait) override {
    ShowCursor(wait);
    StoreWrittenFiles();
    if (TakeKeys()) return;
    // A poll yields to the page too, and as long as a blocking read: the
    // programs' polling loops wait for nothing but keys.
    static_cast<void>(wait);
    PageWaitForKey(kWaitMs);
    TakeKeys();
  }

  void Pause(float seconds) override {
    ShowCursor(false);
    StoreWrittenFiles();
    if (TakeKeys()) return;
    PageWaitForKey(static_cast<int>(std::clamp(seconds, 0.0f, 3600.0f) * 1000.0f));
    TakeKeys();
  }

  void Beep() override { PageBeep(); }

 private:
  struct CursorCell {
    int x = 0, y = 0, width = 0, height = 0, colour = 0;
    bool operator==(const CursorCell&) const = default;
  };

  // The bar in canvas pixels, by the rows-and-columns mapping of the picture.
  void PlaceCursor(const Frame& frame, int scale) {
    const TextCursorBar& bar = frame.textCursor;
    const int shownHeight = ShownSizeAt(frame, scale).height;
    auto toY = [&](int y) { return y * shownHeight / frame.height; };
    const Rgb& c = (*frame.palette)[bar.colour];
    cell_ = {bar.x * scale, toY(bar.y), bar.width * scale, toY(bar.y + bar.height) - toY(bar.y),
             c.r << 16 | c.g << 8 | c.b};
    ShowCursor(wanted_);
  }

  // Tells the page only what changed: a blinking cursor costs no call a key.
  void ShowCursor(bool wanted) {
    wanted_ = wanted;
    const bool shown = wanted && cell_.width > 0 && cell_.height > 0;
    if (shown == cursorShown_ && (!shown || cell_ == shownCell_)) return;
    cursorShown_ = shown;
    shownCell_ = cell_;
    PageTextCursor(shown, cell_.x, cell_.y, cell_.width, cell_.height, cell_.colour);
  }

  // The text on the screen, row by row (blank rows left out), for the page's
  // screen readers; told only when it changed.
  void TellScreenText() {
    const ModeGeometry& geometry = CurrentGeometry();
    std::string text;
    for (int row = 1; row <= geometry.textRows; ++row) {
      std::string line;
      for (int column = 1; column <= geometry.textColumns; ++column) {
        const std::uint8_t character = TextCellCharacter(row, column);
        line.push_back(character == 0 ? ' ' : static_cast<char>(character));
      }
      line.erase(line.find_last_not_of(' ') + 1);
      if (line.empty()) continue;
      if (!text.empty()) text += '\n';
      text += Utf8FromCp437(line);
    }
    if (text == shownText_) return;
    shownText_ = text;
    PageScreenText(text.c_str());
  }

  // A press on a canvas pixel is one on the frame pixel shown there, by the
  // mapping Present drew it with.
  void PressAtCanvasPixel(int x, int y) {
    if (shownScale_ <= 0 || shownRows_ <= 0) return;
    PushPointer(x / shownScale_, static_cast<int>(static_cast<long>(y) * frameRows_ / shownRows_));
  }

  // Hands every waiting key to the keyboard; false when there was none.
  bool TakeKeys() {
    bool any = false;
    for (;;) {
      std::array<char, 32> text{};
      std::array<int, 2> point{};
      const int key = PageNextKey(text.data(), static_cast<int>(text.size()), point.data());
      if (key == 0) return any;
      any = true;
      if (key == kPointerPress) {
        PressAtCanvasPixel(point[0], point[1]);
        continue;
      }
      if (key > 0) {
        const bool extended = key >= 256;
        PushKey(KeyPress{extended, static_cast<std::uint8_t>(extended ? key - 256 : key)});
        continue;
      }
      // Characters without a code page 437 form are dropped.
      for (char c : Cp437FromUtf8(text.data())) PushKey(KeyPress{false, static_cast<std::uint8_t>(c)});
    }
  }

  std::uint64_t shownVersion_ = ~std::uint64_t{0};
  int shownMode_ = -1;
  int shownScale_ = 0;
  int frameRows_ = 0;
  int shownRows_ = 0;
  std::vector<std::uint8_t> rgba_;
  CursorCell cell_;
  CursorCell shownCell_;
  bool wanted_ = false;
  bool cursorShown_ = false;
  std::string shownText_;
};

}  // namespace

std::unique_ptr<DisplayBackend> MakeWebDisplay(std::string_view title) { return std::make_unique<WebDisplay>(title); }

}  // namespace pxm
