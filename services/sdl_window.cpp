// The SDL2 window, the default display. It is the only file that knows SDL.
//
// How it works: the screen's indexed frame is converted through its palette into
// a streaming texture of the mode's own size (640x400, 640x480 or 320x200) and
// drawn, nearest-neighbour, into the largest 4:3 rectangle that fits the window,
// the rest black. A VGA monitor shows every mode at 4:3, so 640x400 and 320x200
// are stretched vertically, not shown with square pixels. Nothing is drawn while
// the program computes: the frame is uploaded when the screen's version has
// changed and presented when the program asks for a key or pauses, or when the
// window itself needs it (exposed, resized, toggled to full screen).
//
// Keys: the special keys (arrows, Home, End, PgUp, PgDn, Ins, Del, F1-F10, Enter,
// Esc, Tab, Backspace) come from key events; every character comes from text input
// converted to code page 437, so the keyboard layout decides what a key types
// (a German layout swaps y and z and has its own umlaut keys).
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "services/codepage.h"
#include "services/display_backend.h"
#include "services/keyboard.h"
#include "services/keys.h"
#include "services/program_end.h"
#include "services/screen.h"
#include "services/window_factory.h"

namespace pxm {
namespace {

// The picture a VGA monitor shows, whatever the mode: 4:3, and 640x480 at scale 1.
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

// A poll that finds no key waits this long for events, so an editor polling in a
// loop sleeps most of the time; a blocking read waits longer per call.
constexpr Uint64 kPollWaitMs = 5;
constexpr Uint64 kBlockingWaitMs = 50;
// Half a period of the text cursor's blink.
constexpr Uint64 kCursorBlinkMs = 270;

// The bell: a quarter second at 800 Hz, faded in and out so it does not click.
constexpr int kBellRate = 44100;
constexpr double kBellHz = 800.0;
constexpr double kBellSeconds = 0.25;
constexpr double kBellFadeSeconds = 0.005;
constexpr double kBellAmplitude = 0.3;
// Beeps typed ahead queue up one after the other, but never more than this many.
constexpr int kBellQueueLimit = 4;

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The video driver, chosen explicitly: left alone, SDL falls back to an offscreen
// driver when no display exists and the program would run in an invisible window.
std::string ChooseVideoDriver() {
  if (EnvironmentSet("SDL_VIDEODRIVER")) return std::getenv("SDL_VIDEODRIVER");
  if (EnvironmentSet("DISPLAY")) return "x11";
  if (EnvironmentSet("WAYLAND_DISPLAY")) return "wayland";
  return "";
}

[[noreturn]] void FailToOpen(const std::string& what) {
  std::fprintf(stderr, "%s Ohne Fenster: PXM_DISPLAY=headless\n", what.c_str());
  SDL_Quit();
  EndProgram(2);
}

// ALSA reports a missing sound card on standard error by itself, in lines of
// its own. No sound only silences the bell, so while the audio opens those lines
// go to /dev/null instead of the terminal.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

std::vector<std::int16_t> MakeBellTone() {
  const int count = static_cast<int>(kBellRate * kBellSeconds);
  const int fadeCount = static_cast<int>(kBellRate * kBellFadeSeconds);
  std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    double envelope = 1.0;
    if (i < fadeCount) envelope = static_cast<double>(i) / fadeCount;
    if (count - 1 - i < fadeCount) envelope = static_cast<double>(count - 1 - i) / fadeCount;
    const double phase = 2.0 * std::numbers::pi * kBellHz * i / kBellRate;
    samples[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(std::lround(32767.0 * kBellAmplitude * envelope * std::sin(phase)));
  }
  return samples;
}

// The key press an SDL key event stands for, if it is one of the special keys.
// Characters are not taken from here but from text input.
bool SpecialKey(const SDL_Keysym& keysym, KeyPress& key) {
  auto extended = [&key](std::uint8_t scanCode) {
    key = {true, scanCode};
    return true;
  };
  auto plain = [&key](std::uint8_t code) {
    key = {false, code};
    return true;
  };
  switch (keysym.sym) {
    case SDLK_UP: return extended(scan::kUp);
    case SDLK_DOWN: return extended(scan::kDown);
    case SDLK_LEFT: return extended(scan::kLeft);
    case SDLK_RIGHT: return extended(scan::kRight);
    case SDLK_HOME: return extended(scan::kHome);
    case SDLK_END: return extended(scan::kEnd);
    case SDLK_PAGEUP: return extended(scan::kPgUp);
    case SDLK_PAGEDOWN: return extended(scan::kPgDn);
    case SDLK_INSERT: return extended(scan::kIns);
    case SDLK_DELETE: return extended(scan::kDel);
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return plain(ascii::kEnter);
    case SDLK_ESCAPE: return plain(ascii::kEsc);
    case SDLK_TAB: return plain(ascii::kTab);
    case SDLK_BACKSPACE: return plain(ascii::kBackspace);
    default: break;
  }
  if (keysym.sym >= SDLK_F1 && keysym.sym <= SDLK_F10) {
    return extended(static_cast<std::uint8_t>(scan::kF1 + (keysym.sym - SDLK_F1)));
  }
  // With Num Lock off the keypad is a second set of cursor keys; with it on, its
  // digits arrive as text input. The keypad is the same on every layout, so its
  // physical keys are safe to read here.
  if ((keysym.mod & KMOD_NUM) == 0) {
    switch (keysym.scancode) {
      case SDL_SCANCODE_KP_8: return extended(scan::kUp);
      case SDL_SCANCODE_KP_2: return extended(scan::kDown);
      case SDL_SCANCODE_KP_4: return extended(scan::kLeft);
      case SDL_SCANCODE_KP_6: return extended(scan::kRight);
      case SDL_SCANCODE_KP_7: return extended(scan::kHome);
      case SDL_SCANCODE_KP_1: return extended(scan::kEnd);
      case SDL_SCANCODE_KP_9: return extended(scan::kPgUp);
      case SDL_SCANCODE_KP_3: return extended(scan::kPgDn);
      case SDL_SCANCODE_KP_0: return extended(scan::kIns);
      case SDL_SCANCODE_KP_PERIOD: return extended(scan::kDel);
      default: break;
    }
  }
  // Ctrl with a letter gives its control code (Ctrl+A is 1), as on the PC keyboard.
  // Text input sends nothing for these, and the letter is the layout's own keysym.
  const bool ctrl = (keysym.mod & KMOD_CTRL) != 0;
  const bool alt = (keysym.mod & (KMOD_ALT | KMOD_MODE)) != 0;
  if (ctrl && !alt && keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) {
    return plain(static_cast<std::uint8_t>(keysym.sym - SDLK_a + 1));
  }
  return false;
}

class SdlWindow final : public DisplayBackend {
 public:
  SdlWindow() = default;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  ~SdlWindow() override { Shutdown(); }

  void Open(std::string_view title);

  void FetchKeys(bool wait) override {
    // A program waiting for typed input shows a blinking text cursor where the
    // next character goes, as a VGA text cursor does; polls show none.
    const bool cursorOn = wait && (SDL_GetTicks64() / kCursorBlinkMs) % 2 == 0;
    if (cursorOn != cursorShown_) windowNeedsPresent_ = true;
    cursorWanted_ = cursorOn;
    PresentIfNeeded();
    if (DrainEvents()) {
      PresentIfNeeded();
      return;
    }
    WaitForKeyPress(wait ? kBlockingWaitMs : kPollWaitMs);
  }

  void Pause(float seconds) override {
    if (cursorShown_) windowNeedsPresent_ = true;
    cursorWanted_ = false;
    PresentIfNeeded();
    if (DrainEvents()) return;
    // NaN, negative and absurdly long pauses are kept within sane bounds rather
    // than turned into an undefined conversion.
    const double clamped = std::isnan(seconds) ? 0.0 : std::clamp(static_cast<double>(seconds), 0.0, 1.0e7);
    WaitForKeyPress(static_cast<Uint64>(clamped * 1000.0));
  }

  void Beep() override {
    if (audioDevice_ == 0) return;
    const Uint32 toneBytes = static_cast<Uint32>(bellTone_.size() * sizeof(std::int16_t));
    if (SDL_GetQueuedAudioSize(audioDevice_) >= toneBytes * kBellQueueLimit) return;
    SDL_QueueAudio(audioDevice_, bellTone_.data(), toneBytes);
  }

  void Shutdown() override {
    if (audioDevice_ != 0) {
      // A beep sounded just before the end (a refused name) is still heard in full.
      const Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>(kBellSeconds * 1000.0) * kBellQueueLimit;
      while (SDL_GetQueuedAudioSize(audioDevice_) > 0 && SDL_GetTicks64() < deadline) SDL_Delay(10);
      SDL_CloseAudioDevice(audioDevice_);
      audioDevice_ = 0;
    }
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) {
      SDL_StopTextInput();
      SDL_DestroyWindow(window_);
    }
    texture_ = nullptr;
    renderer_ = nullptr;
    if (window_ != nullptr || sdlStarted_) SDL_Quit();
    window_ = nullptr;
    sdlStarted_ = false;
  }

 private:
  void OpenAudio();
  void PresentIfNeeded();
  void Upload(const Frame& frame);
  void Present();
  void DrawTextCursor(const SDL_Rect& target);
  // Hands every waiting event on; true when one of them was a key press.
  bool DrainEvents();
  // Waits up to the given time for a key press, handling other events on the way.
  void WaitForKeyPress(Uint64 durationMs);
  // True when the event was a key press for the buffer.
  bool HandleEvent(const SDL_Event& event);
  void ToggleFullscreen();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  bool sdlStarted_ = false;
  bool uploaded_ = false;
  std::uint64_t uploadedVersion_ = 0;
  bool windowNeedsPresent_ = true;
  bool cursorWanted_ = false;
  bool cursorShown_ = false;
  bool trace_ = false;
  bool firstFramePresented_ = false;
  SDL_AudioDeviceID audioDevice_ = 0;
  std::vector<std::int16_t> bellTone_;
};

void SdlWindow::Open(std::string_view title) {
  const std::string driver = ChooseVideoDriver();
  if (driver.empty()) {
    std::fprintf(stderr,
                 "Kein Bildschirm gefunden: DISPLAY ist nicht gesetzt (auch WAYLAND_DISPLAY nicht). "
                 "Ohne Fenster: PXM_DISPLAY=headless\n");
    EndProgram(2);
  }
  // Tests wait for a line telling that the first frame is on the screen; normal
  // runs stay quiet.
  const char* trace = std::getenv("PXM_WINDOW_TRACE");
  trace_ = trace != nullptr && std::string_view(trace) == "1";

  // Ctrl+C and kill keep their usual meaning even while the program computes and
  // reads no events; SDL would otherwise turn them into a close request. These
  // hints override the environment, where an empty SDL_VIDEODRIVER would win
  // over the chosen driver and let SDL fall back to an invisible one.
  SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
  SDL_SetHintWithPriority(SDL_HINT_RENDER_SCALE_QUALITY, "nearest", SDL_HINT_OVERRIDE);
  // A picture editor has no reason to keep the screen saver away or to turn off
  // the desktop's compositor.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_APP_NAME, "Pixmora");

  // Video and audio start separately: SDL_Init with both fails whole when there
  // is no sound, and a missing sound only silences the bell.
  if (SDL_Init(0) != 0 || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    FailToOpen("Das Fenster lässt sich nicht öffnen (Treiber " + driver + "): " + SDL_GetError() + ".");
  }
  sdlStarted_ = true;

  // The largest whole multiple of 640x480 that fits the desktop, at least 1.
  int scale = 1;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    scale = std::max(1, std::min(usable.w / kPictureWidth, usable.h / kPictureHeight));
  }
  const std::string titleText(title);
  window_ = SDL_CreateWindow(titleText.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kPictureWidth * scale, kPictureHeight * scale,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    FailToOpen(std::string("Das Fenster lässt sich nicht öffnen: ") + SDL_GetError() + ".");
  }
  SDL_SetWindowMinimumSize(window_, kPictureWidth / 2, kPictureHeight / 2);
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    FailToOpen(std::string("Das Fenster lässt sich nicht zeichnen: ") + SDL_GetError() + ".");
  }
  // Black until the program first asks for a key, instead of whatever was there.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);

  // The mouse plays no part; its motion would only wake the waits.
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
  SDL_EventState(SDL_MOUSEBUTTONDOWN, SDL_IGNORE);
  SDL_EventState(SDL_MOUSEBUTTONUP, SDL_IGNORE);
  SDL_EventState(SDL_MOUSEWHEEL, SDL_IGNORE);
  SDL_StartTextInput();

  OpenAudio();
}

void SdlWindow::OpenAudio() {
  QuietStandardError quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec wanted{};
  wanted.freq = kBellRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts, so the tone is made once in one format.
  audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (audioDevice_ == 0) return;
  bellTone_ = MakeBellTone();
  SDL_PauseAudioDevice(audioDevice_, 0);
}

void SdlWindow::PresentIfNeeded() {
  if (window_ == nullptr) return;
  const std::uint64_t version = ScreenVersion();
  const bool changed = !uploaded_ || version != uploadedVersion_;
  if (changed) {
    Upload(CurrentFrame());
    uploadedVersion_ = version;
  }
  if (changed || windowNeedsPresent_) Present();
}

void SdlWindow::Upload(const Frame& frame) {
  if (frame.width <= 0 || frame.height <= 0 || frame.palette == nullptr ||
      frame.pixels.size() < static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height)) {
    return;
  }
  if (texture_ == nullptr || textureWidth_ != frame.width || textureHeight_ != frame.height) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                 frame.height);
    if (texture_ == nullptr) return;
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    textureWidth_ = frame.width;
    textureHeight_ = frame.height;
  }
  std::array<Uint32, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Rgb& c = (*frame.palette)[i];
    colours[i] = 0xFF000000u | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | Uint32{c.b};
  }
  void* locked = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &locked, &pitch) != 0) return;
  for (int y = 0; y < frame.height; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(locked) + static_cast<std::ptrdiff_t>(y) * pitch);
    const std::uint8_t* source = frame.pixels.data() + static_cast<std::size_t>(y) * frame.width;
    for (int x = 0; x < frame.width; ++x) row[x] = colours[source[x]];
  }
  SDL_UnlockTexture(texture_);
  uploaded_ = true;
}

void SdlWindow::Present() {
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  // The largest 4:3 rectangle in the window, centred; the bars stay black.
  SDL_Rect target{0, 0, outputWidth, outputHeight};
  if (outputWidth * 3 > outputHeight * 4) {
    target.w = outputHeight * 4 / 3;
  } else {
    target.h = outputWidth * 3 / 4;
  }
  target.x = (outputWidth - target.w) / 2;
  target.y = (outputHeight - target.h) / 2;

  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (texture_ != nullptr) SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  cursorShown_ = cursorWanted_ && texture_ != nullptr;
  if (cursorShown_) DrawTextCursor(target);
  SDL_RenderPresent(renderer_);
  windowNeedsPresent_ = false;
  if (uploaded_ && !firstFramePresented_) {
    firstFramePresented_ = true;
    if (trace_) std::fprintf(stderr, "pixmora: first frame presented\n");
  }
}

// The cursor is drawn over the scaled picture, not into the screen's pixels, so
// snapshots and the recorded picture never contain it: the bottom two pixel rows
// of the cell (one in 8x8 cells) in the text colour.
void SdlWindow::DrawTextCursor(const SDL_Rect& target) {
  const ModeGeometry& geometry = CurrentGeometry();
  if (geometry.width != textureWidth_ || geometry.height != textureHeight_) return;
  const int thickness = geometry.cellHeight >= 16 ? 2 : 1;
  const int left = (TextCursorColumn() - 1) * geometry.cellWidth;
  const int bottom = TextCursorRow() * geometry.cellHeight;
  auto toX = [&](int x) { return target.x + x * target.w / geometry.width; };
  auto toY = [&](int y) { return target.y + y * target.h / geometry.height; };
  const SDL_Rect bar{toX(left), toY(bottom - thickness), toX(left + geometry.cellWidth) - toX(left),
                     toY(bottom) - toY(bottom - thickness)};
  // In the 16-colour modes a text colour above 15 (mode 0's blinking ones) shows
  // as its low four bits.
  const int index = ForegroundColour() & (geometry.colourCount == 16 ? 0x0F : 0xFF);
  const Rgb& colour = ScreenPalette()[static_cast<std::size_t>(index)];
  SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, 255);
  SDL_RenderFillRect(renderer_, &bar);
}

bool SdlWindow::DrainEvents() {
  bool gotKey = false;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) gotKey = HandleEvent(event) || gotKey;
  return gotKey;
}

void SdlWindow::WaitForKeyPress(Uint64 durationMs) {
  const Uint64 deadline = SDL_GetTicks64() + durationMs;
  for (;;) {
    const Uint64 now = SDL_GetTicks64();
    if (now >= deadline) return;
    SDL_Event event;
    const Uint64 remaining = std::min<Uint64>(deadline - now, kBlockingWaitMs);
    if (SDL_WaitEventTimeout(&event, static_cast<int>(remaining)) == 0) continue;
    bool gotKey = HandleEvent(event);
    gotKey = DrainEvents() || gotKey;
    PresentIfNeeded();
    if (gotKey) return;
  }
}

bool SdlWindow::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // Closing the window is switching the machine off: nothing is asked.
      EndProgram(kSwitchedOffStatus);
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: EndProgram(kSwitchedOffStatus);
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: windowNeedsPresent_ = true; break;
        default: break;
      }
      return false;
    case SDL_RENDER_TARGETS_RESET:
      windowNeedsPresent_ = true;
      return false;
    case SDL_RENDER_DEVICE_RESET:
      // The texture went with the device; it is made and filled again.
      texture_ = nullptr;
      textureWidth_ = textureHeight_ = 0;
      uploaded_ = false;
      windowNeedsPresent_ = true;
      return false;
    case SDL_KEYDOWN: {
      const SDL_Keysym& keysym = event.key.keysym;
      const bool enter = keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER;
      if (enter && (keysym.mod & KMOD_ALT) != 0) {
        if (event.key.repeat == 0) ToggleFullscreen();
        return false;
      }
      KeyPress key;
      if (!SpecialKey(keysym, key)) return false;
      PushKey(key);
      return true;
    }
    case SDL_TEXTINPUT: {
      const std::string text = Cp437FromUtf8(event.text.text);
      for (char c : text) PushKey(KeyPress{false, static_cast<std::uint8_t>(c)});
      return !text.empty();
    }
    default: return false;
  }
}

void SdlWindow::ToggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  windowNeedsPresent_ = true;
}

}  // namespace

std::unique_ptr<DisplayBackend> MakeSdlWindow(std::string_view title) {
  auto window = std::make_unique<SdlWindow>();
  window->Open(title);
  return window;
}

}  // namespace pxm
