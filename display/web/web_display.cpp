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
// a wake-up twice a second. Files written since the last wait are written back to
// the browser's storage before the program waits.
//
// Keys: the special keys come from their key names; every other key from the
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
#include "services/frame.h"
#include "services/keyboard.h"
#include "services/keys.h"

// The page's side is JavaScript, which the C++ formatter would break.
// clang-format off
// The page's side: the key queue the listener fills, the canvas and the bell.
// A key is a number (a special key: 256 plus its scan code for an extended key,
// else its character) or a string (typed text). The page may start a run with
// keys already queued (it types a picture's name to open it).
EM_JS(void, PageInstallKeys, (), {
  const canvas = document.getElementById("screen");
  const queue = Module.pixmoraKeys || [];
  Module.pixmoraKeys = queue;
  const special = {
    ArrowUp: 256 + 72, ArrowDown: 256 + 80, ArrowLeft: 256 + 75, ArrowRight: 256 + 77,
    Home: 256 + 71, End: 256 + 79, PageUp: 256 + 73, PageDown: 256 + 81,
    Insert: 256 + 82, Delete: 256 + 83,
    Escape: 27, Enter: 13, Tab: 9, Backspace: 8,
  };
  for (let n = 1; n <= 10; ++n) special["F" + n] = 256 + 58 + n;
  const onKey = (event) => {
    let key = special[event.key];
    if (key === undefined && event.key.length > 0 && [...event.key].length == 1 &&
        !event.ctrlKey && !event.metaKey) {
      key = event.key;
    }
    // Ctrl with the letter the layout types gives its control code, as in the
    // window: Ctrl+Z is 26, Ctrl+Y 25.
    if (key === undefined && event.ctrlKey && !event.altKey && !event.metaKey && /^[a-z]$/i.test(event.key)) {
      key = event.key.toLowerCase().charCodeAt(0) - 96;
    }
    if (key === undefined) return;
    event.preventDefault();
    if (event.repeat && queue.length > 0) return;
    queue.push(key);
    if (Module.pixmoraWake) Module.pixmoraWake();
  };
  canvas.addEventListener("keydown", onKey);
  Module.pixmoraRemoveKeys = () => canvas.removeEventListener("keydown", onKey);
});

// The next key: 0 for none, a number as above, or -1 with its UTF-8 text in text.
EM_JS(int, PageNextKey, (char* text, int size), {
  if (Module.pixmoraStopped) return 0;
  const key = Module.pixmoraKeys.shift();
  if (key === undefined) return 0;
  if (typeof key == "number") return key;
  stringToUTF8(key, text, size);
  return -1;
});

EM_JS(void, PageSetTitle, (const char* title), { document.title = UTF8ToString(title); });

// The largest whole scale at which the frame's 4:3 picture fits the canvas's box.
EM_JS(int, PageWholeScale, (int width, int height), {
  const box = document.getElementById("screen").parentElement;
  const scale = Math.floor(Math.min(box.clientWidth / width, box.clientHeight / height));
  return Math.max(1, scale);
});

EM_JS(void, PagePutPixels, (const std::uint8_t* rgba, int width, int height), {
  if (Module.pixmoraStopped) return;
  const canvas = document.getElementById("screen");
  if (canvas.width != width || canvas.height != height) {
    canvas.width = width;
    canvas.height = height;
  }
  const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
  canvas.getContext("2d").putImageData(new ImageData(pixels, width, height), 0, 0);
  if (Module.onPresent) Module.onPresent();
});

EM_JS(void, PageBeep, (), {
  // A quarter second at 800 Hz, faded in and out so it does not click.
  const AudioContext = window.AudioContext || window.webkitAudioContext;
  if (!AudioContext) return;
  if (!Module.pixmoraAudio) Module.pixmoraAudio = new AudioContext();
  const audio = Module.pixmoraAudio;
  const start = Math.max(audio.currentTime, Module.pixmoraBellEnd || 0);
  const tone = audio.createOscillator();
  const level = audio.createGain();
  tone.frequency.value = 800;
  level.gain.setValueAtTime(0, start);
  level.gain.linearRampToValueAtTime(0.3, start + 0.005);
  level.gain.setValueAtTime(0.3, start + 0.245);
  level.gain.linearRampToValueAtTime(0, start + 0.25);
  tone.connect(level).connect(audio.destination);
  tone.start(start);
  tone.stop(start + 0.25);
  Module.pixmoraBellEnd = start + 0.25;
  if (Module.onBeep) Module.onBeep();
});

// Waits until a key press or the timeout; the page runs meanwhile. A run the
// page stopped (it started another) waits for ever.
EM_ASYNC_JS(void, PageWaitForKey, (int timeoutMs), {
  if (Module.pixmoraKeys.length > 0 && !Module.pixmoraStopped) return;
  Module.pixmoraWaiting = true;
  await new Promise((resolve) => {
    if (Module.pixmoraStopped) return;
    const timer = setTimeout(resolve, timeoutMs);
    Module.pixmoraWake = () => { clearTimeout(timer); resolve(); };
  });
  Module.pixmoraWaiting = false;
  Module.pixmoraWake = null;
});

// The text cursor's bar in canvas pixels and its colour, shown blinking over the
// canvas by the page; hidden when not shown.
EM_JS(void, PageTextCursor, (int shown, int x, int y, int width, int height, int colour), {
  if (Module.pixmoraStopped || !Module.pixmoraCursor) return;
  Module.pixmoraCursor(shown ? { x, y, width, height, colour: "#" + colour.toString(16).padStart(6, "0") } : null);
});

// The program ends with the status: the page says how.
EM_JS(void, PageProgramEnds, (int status), {
  if (Module.pixmoraEnds) Module.pixmoraEnds(status);
});

// Writes the folder back to the browser's storage (the page's own function).
EM_JS(void, PagePersist, (), {
  if (Module.pixmoraPersist) Module.pixmoraPersist();
});
// clang-format on

namespace pxm {
namespace {

// A wait for a key wakes up this often without one, so a program's polling loop
// goes on; a poll alone never suspends longer.
constexpr int kWaitMs = 500;

class WebDisplay : public DisplayBackend {
 public:
  explicit WebDisplay(std::string_view title) {
    PageSetTitle(std::string(title).c_str());
    PageInstallKeys();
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
    rgba_.resize(static_cast<std::size_t>(size.width) * size.height * 4);
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
      const Rgb& c = (*frame.palette)[i];
      colours[i] = c.r | (c.g << 8) | (c.b << 16) | 0xff000000u;
    }
    auto* out = reinterpret_cast<std::uint32_t*>(rgba_.data());
    for (int y = 0; y < size.height; ++y) {
      std::uint32_t* row = out + static_cast<std::size_t>(y) * size.width;
      if (y > 0 && SourceRow(frame, y, size.height) == SourceRow(frame, y - 1, size.height)) {
        std::copy_n(row - size.width, size.width, row);
        continue;
      }
      const std::uint8_t* source =
          frame.pixels.data() + static_cast<std::size_t>(SourceRow(frame, y, size.height)) * frame.width;
      for (int x = 0; x < frame.width; ++x) std::fill_n(row + x * scale, scale, colours[source[x]]);
    }
    PagePutPixels(rgba_.data(), size.width, size.height);
  }

  void FetchKeys(bool wait) override {
    ShowCursor(wait);
    if (TakeFilesWritten()) PagePersist();
    if (TakeKeys()) return;
    // A poll yields to the page too, and as long as a blocking read: the
    // programs' polling loops wait for nothing but keys.
    static_cast<void>(wait);
    PageWaitForKey(kWaitMs);
    TakeKeys();
  }

  void Pause(float seconds) override {
    ShowCursor(false);
    if (TakeFilesWritten()) PagePersist();
    if (TakeKeys()) return;
    PageWaitForKey(static_cast<int>(std::clamp(seconds, 0.0f, 3600.0f) * 1000.0f));
    TakeKeys();
  }

  void Beep() override { PageBeep(); }

  void Shutdown() override {
    if (TakeFilesWritten()) PagePersist();
  }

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

  // Hands every waiting key to the keyboard; false when there was none.
  bool TakeKeys() {
    bool any = false;
    for (;;) {
      std::array<char, 32> text{};
      const int key = PageNextKey(text.data(), static_cast<int>(text.size()));
      if (key == 0) return any;
      any = true;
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
  std::vector<std::uint8_t> rgba_;
  CursorCell cell_;
  CursorCell shownCell_;
  bool wanted_ = false;
  bool cursorShown_ = false;
};

}  // namespace

std::unique_ptr<DisplayBackend> MakeWebDisplay(std::string_view title) { return std::make_unique<WebDisplay>(title); }

}  // namespace pxm
