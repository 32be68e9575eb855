// The SDL2 window, the default display. It is the only file that knows SDL.
//
// How it works: each frame handed to Present is kept as indexed pixels and shown
// at the largest whole scale that fits the window, stretched to 4:3 by the same
// rows-and-columns mapping the PNG files use (services/frame.h), so the window
// and `pxrender --scale` show the very same pixels; the rest of the window is
// black. Only a window smaller than the picture at scale 1 gets a smooth fit.
// The scaled picture is made here and drawn into the window surface one to one.
//
// Waiting: a request for a key blocks on the window's events until the next
// event or the next change of the text cursor's blink, so a program waiting for
// a key costs next to nothing; every polling loop of the programs waits for a
// key and nothing else, so a poll may block the same way.
//
// Keys: the special keys (arrows, Home, End, PgUp, PgDn, Ins, Del, F1-F10, Enter,
// Esc, Tab, Backspace) come from key events; every character comes from text input
// converted to code page 437, so the keyboard layout decides what a key types
// (a German layout swaps y and z and has its own umlaut keys). A held key's
// repeats are dropped while the key buffer still holds keys, so letting go stops
// the cursor at once instead of working off a backlog.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/codepage.h"
#include "services/display_backend.h"
#include "services/frame.h"
#include "services/keyboard.h"
#include "services/keys.h"
#include "services/program_end.h"
#include "display/window/sdl_window.h"

// Xlib, through SDL's window information, last: its headers define macros such as
// KeyPress that would clash with the names above.
#include <SDL_syswm.h>
#undef KeyPress

namespace pxm {
namespace {

// The picture a VGA monitor shows in modes 0 and 12 at scale 1; the first window
// is a whole multiple of it.
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

// Half a period of the text cursor's blink; the waits never sleep longer.
constexpr Uint64 kCursorBlinkMs = 270;
// How long the first window waits for the window manager to tell its borders.
constexpr Uint64 kBorderWaitMs = 300;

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

// Set by the X error handler when the window has been destroyed from outside
// (xdotool windowclose, a killed window manager's clean-up): every later request
// for it fails, and the program ends as when the window is closed.
bool windowGone = false;
int (*previousXErrorHandler)(::Display*, XErrorEvent*) = nullptr;

int NoteGoneWindow(::Display* display, XErrorEvent* error) {
  // Once the window is gone, every request that still names it fails; none of
  // those failures matters any more.
  if (windowGone || error->error_code == BadWindow || error->error_code == BadDrawable) {
    windowGone = true;
    return 0;
  }
  return previousXErrorHandler != nullptr ? previousXErrorHandler(display, error) : 0;
}

// The connection to the X server is lost: the program's client was killed (xkill,
// xdotool windowkill) or the server went away. Xlib's own handler prints and
// calls exit(), whose clean-up would take the window down through the dead
// connection and wait for its answers for ever; the machine is switched off at
// once instead, as by a signal.
int EndOnLostConnection(::Display*) { EndSwitchedOffAtOnce(); }

#ifdef PIXMORA_HAVE_X_IO_ERROR_EXIT_HANDLER
// Where Xlib ends the process itself after an I/O error handler returned (any
// handler put in place of the one above), it ends the same way.
void EndAfterLostConnection(::Display*, void*) { EndSwitchedOffAtOnce(); }
#endif

// X takes the window title as UTF-8 (_NET_WM_NAME) only while Xlib's character
// type locale is a UTF-8 one; with none set the en dash of the title would
// reach the window manager as raw bytes. The locale is changed only while the
// window is made and titled: SDL's keyboard input, started before, misreads its
// own buffers under it (AddressSanitizer shows it reading past one), and
// numbers are never affected.
class Utf8CharacterType {
 public:
  Utf8CharacterType() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    saved_ = current != nullptr ? current : "C";
    const char* chosen = std::setlocale(LC_CTYPE, "");
    const std::string_view name = chosen != nullptr ? chosen : "";
    if (name.find("UTF-8") == std::string_view::npos && name.find("utf8") == std::string_view::npos) {
      std::setlocale(LC_CTYPE, "C.UTF-8");
    }
  }
  ~Utf8CharacterType() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  Utf8CharacterType(const Utf8CharacterType&) = delete;
  Utf8CharacterType& operator=(const Utf8CharacterType&) = delete;

 private:
  std::string saved_;
};

class SdlWindow final : public DisplayBackend {
 public:
  SdlWindow() = default;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  ~SdlWindow() override { Shutdown(); }

  void Open(std::string_view title);

  void Present(const Frame& frame) override {
    if (!FrameComplete(frame)) return;
    const bool sameSize = frame.width == frame_.width && frame.height == frame_.height;
    if (!haveFrame_ || frame.version != frameVersion_ || !sameSize) {
      const std::size_t count = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
      pixels_.assign(frame.pixels.begin(), frame.pixels.begin() + static_cast<std::ptrdiff_t>(count));
      palette_ = *frame.palette;
      frame_ = frame;
      frame_.pixels = pixels_;
      frame_.palette = &palette_;
      frameVersion_ = frame.version;
      haveFrame_ = true;
      pictureStale_ = true;
      windowNeedsPresent_ = true;
    }
    const TextCursorBar& bar = frame.textCursor;
    if (bar.x != cursor_.x || bar.y != cursor_.y || bar.colour != cursor_.colour || bar.height != cursor_.height) {
      windowNeedsPresent_ = windowNeedsPresent_ || cursorShown_;
    }
    cursor_ = bar;
  }

  void FetchKeys(bool wait) override {
    // A program waiting for typed input shows a blinking text cursor where the
    // next character goes, as a VGA text cursor does; polls show none.
    cursorWanted_ = wait;
    if (DrainEvents()) {
      ShowIfNeeded();
      return;
    }
    ShowIfNeeded();
    WaitForEvent(MillisecondsToNextBlink());
  }

  void Pause(float seconds) override {
    cursorWanted_ = false;
    ShowIfNeeded();
    if (DrainEvents()) return;
    // NaN, negative and absurdly long pauses are kept within sane bounds rather
    // than turned into an undefined conversion.
    const double clamped = std::isnan(seconds) ? 0.0 : std::clamp(static_cast<double>(seconds), 0.0, 1.0e7);
    const Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>(clamped * 1000.0);
    for (Uint64 now = SDL_GetTicks64(); now < deadline; now = SDL_GetTicks64()) {
      if (WaitForEvent(std::min(deadline - now, kCursorBlinkMs))) return;
    }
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
    if (windowGone) {
      // SDL's clean-up of a window destroyed from outside fails request after
      // request, and Xlib's handler, which SDL puts back as it quits, ends the
      // program at the first: the process leaves the X server to let go.
      window_ = nullptr;
      sdlStarted_ = false;
      return;
    }
    FreePicture();
    if (window_ != nullptr) {
      SDL_StopTextInput();
      SDL_DestroyWindow(window_);
    }
    if (window_ != nullptr || sdlStarted_) SDL_Quit();
    window_ = nullptr;
    sdlStarted_ = false;
  }

 private:
  void OpenAudio();
  void InstallXErrorHandler();
  // The first window: the largest whole multiple of 640x480 that fits the
  // usable desktop with the window manager's borders, centred in it.
  void FitFirstWindow();
  bool CursorPhaseOn() const;
  void ShowIfNeeded();
  // Draws the whole window, or when only the text cursor's blink changed just
  // the cursor's cell.
  void Show(bool whole);
  // Makes the picture for a window of the given size: the frame at the largest
  // whole scale that fits, or at scale 1 for a smooth fit below it; sets where
  // it goes in the window.
  bool PreparePicture(const SDL_Surface& window);
  void FreePicture();
  SDL_Rect CursorRect() const;
  // Hands every waiting event on; true when one of them was a key press.
  bool DrainEvents();
  // Waits up to the given time for the next event and handles it and all behind
  // it; true when a key press came.
  bool WaitForEvent(Uint64 durationMs);
  Uint64 MillisecondsToNextBlink() const;
  // True when the event was a key press for the buffer.
  bool HandleEvent(const SDL_Event& event);
  void EndIfWindowGone();
  void ToggleFullscreen();

  SDL_Window* window_ = nullptr;
  // The frame as shown, scaled and stretched, and where it stands in the window.
  SDL_Surface* picture_ = nullptr;
  SDL_Surface* smoothPicture_ = nullptr;
  SDL_Rect target_{};
  bool pictureSmooth_ = false;
  bool pictureStale_ = true;
  bool sdlStarted_ = false;
  unsigned long xWindow_ = 0;

  // The last frame presented, with its own copy of the pixels and palette.
  Frame frame_;
  std::vector<std::uint8_t> pixels_;
  std::array<Rgb, 256> palette_{};
  std::uint64_t frameVersion_ = 0;
  bool haveFrame_ = false;
  TextCursorBar cursor_;

  bool windowNeedsPresent_ = true;
  bool cursorWanted_ = false;
  bool cursorShown_ = false;
  bool trace_ = false;
  bool firstFramePresented_ = false;
  // A held key's repeat was dropped; the text input that follows it goes too.
  bool dropRepeatText_ = false;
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
  // For every connection SDL keeps to the X server, from the window's making on.
  XSetIOErrorHandler(EndOnLostConnection);

  const std::string titleText(title);
  std::optional<Utf8CharacterType> utf8Title(std::in_place);
  window_ = SDL_CreateWindow(titleText.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kPictureWidth,
                             kPictureHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) {
    FailToOpen(std::string("Das Fenster lässt sich nicht öffnen: ") + SDL_GetError() + ".");
  }
  SDL_SetWindowMinimumSize(window_, kPictureWidth / 2, kPictureHeight / 2);
  FitFirstWindow();
  // The picture is drawn into the window's own pixels, no renderer between (SDL
  // would otherwise put one behind the surface and make the window anew): a
  // blink of the text cursor then sends the X server just the cursor's cell.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) {
    FailToOpen(std::string("Das Fenster lässt sich nicht zeichnen: ") + SDL_GetError() + ".");
  }
  utf8Title.reset();
  InstallXErrorHandler();
  // Black until the program first asks for a key, instead of whatever was there.
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window_);

  // The mouse plays no part; its motion would only wake the waits.
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
  SDL_EventState(SDL_MOUSEBUTTONDOWN, SDL_IGNORE);
  SDL_EventState(SDL_MOUSEBUTTONUP, SDL_IGNORE);
  SDL_EventState(SDL_MOUSEWHEEL, SDL_IGNORE);
  SDL_StartTextInput();

  OpenAudio();
}

void SdlWindow::InstallXErrorHandler() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  xWindow_ = info.info.x11.window;
  previousXErrorHandler = XSetErrorHandler(NoteGoneWindow);
#ifdef PIXMORA_HAVE_X_IO_ERROR_EXIT_HANDLER
  XSetIOErrorExitHandler(info.info.x11.display, EndAfterLostConnection, nullptr);
#endif
  // The raw X events tell when the window is destroyed from outside.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void SdlWindow::FitFirstWindow() {
  SDL_ShowWindow(window_);
  SDL_Rect usable{};
  const int displayIndex = std::max(0, SDL_GetWindowDisplayIndex(window_));
  if (SDL_GetDisplayUsableBounds(displayIndex, &usable) != 0) return;
  // The window manager tells the borders some time after the window is mapped.
  int top = 0, left = 0, bottom = 0, right = 0;
  const Uint64 deadline = SDL_GetTicks64() + kBorderWaitMs;
  while (SDL_GetTicks64() < deadline) {
    SDL_PumpEvents();
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) break;
    if (top + left + bottom + right > 0) break;
    SDL_Delay(10);
  }
  const int scale = std::max(1, std::min((usable.w - left - right) / kPictureWidth,
                                         (usable.h - top - bottom) / kPictureHeight));
  const int width = kPictureWidth * scale;
  const int height = kPictureHeight * scale;
  SDL_SetWindowSize(window_, width, height);
  // Positions are those of the picture area, inside the borders.
  const int x = usable.x + std::max(0, (usable.w - width - left - right) / 2) + left;
  const int y = usable.y + std::max(0, (usable.h - height - top - bottom) / 2) + top;
  SDL_SetWindowPosition(window_, x, y);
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

bool SdlWindow::CursorPhaseOn() const {
  return cursorWanted_ && (SDL_GetTicks64() / kCursorBlinkMs) % 2 == 0;
}

void SdlWindow::ShowIfNeeded() {
  if (window_ == nullptr) return;
  if (windowNeedsPresent_) {
    Show(true);
  } else if (CursorPhaseOn() != cursorShown_) {
    Show(false);
  }
  EndIfWindowGone();
}

void SdlWindow::FreePicture() {
  if (picture_ != nullptr) SDL_FreeSurface(picture_);
  if (smoothPicture_ != nullptr) SDL_FreeSurface(smoothPicture_);
  picture_ = nullptr;
  smoothPicture_ = nullptr;
}

bool SdlWindow::PreparePicture(const SDL_Surface& window) {
  const int wholeScale = std::min(window.w / frame_.width, window.h / frame_.shownHeight);
  const bool smooth = wholeScale < 1;
  const ShownSize size = ShownSizeAt(frame_, smooth ? 1 : wholeScale);
  target_ = SDL_Rect{0, 0, size.width, size.height};
  if (smooth) {
    // Below scale 1 no whole pixels fit: the largest 4:3 rectangle, smoothed.
    if (window.w * size.height > window.h * size.width) {
      target_.h = window.h;
      target_.w = window.h * size.width / size.height;
    } else {
      target_.w = window.w;
      target_.h = window.w * size.height / size.width;
    }
  }
  target_.x = (window.w - target_.w) / 2;
  target_.y = (window.h - target_.h) / 2;

  if (picture_ == nullptr || picture_->w != size.width || picture_->h != size.height) {
    FreePicture();
    picture_ = SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 32, SDL_PIXELFORMAT_ARGB8888);
    pictureStale_ = true;
  }
  if (picture_ == nullptr) return false;
  if (pictureStale_) {
    std::array<Uint32, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
      const Rgb& c = palette_[i];
      colours[i] = 0xFF000000u | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | Uint32{c.b};
    }
    const int scale = size.width / frame_.width;
    // The rows of the stretch are the PNG writer's (SourceRow), each made once.
    auto* first = static_cast<std::uint8_t*>(picture_->pixels);
    int madeRow = -1;
    for (int y = 0; y < size.height; ++y) {
      auto* row = reinterpret_cast<Uint32*>(first + static_cast<std::ptrdiff_t>(y) * picture_->pitch);
      const int sourceRow = SourceRow(frame_, y, size.height);
      if (sourceRow == madeRow) {
        std::memcpy(row, first + static_cast<std::ptrdiff_t>(y - 1) * picture_->pitch,
                    static_cast<std::size_t>(size.width) * sizeof(Uint32));
        continue;
      }
      const std::uint8_t* source = pixels_.data() + static_cast<std::size_t>(sourceRow) * frame_.width;
      for (int x = 0; x < frame_.width; ++x) std::fill_n(row + x * scale, scale, colours[source[x]]);
      madeRow = sourceRow;
    }
    pictureStale_ = false;
    if (smoothPicture_ != nullptr) SDL_FreeSurface(smoothPicture_);
    smoothPicture_ = nullptr;
  }
  pictureSmooth_ = smooth;
  return true;
}

// The cursor is drawn over the scaled picture, not into the screen's pixels, so
// snapshots and the recorded picture never contain it.
SDL_Rect SdlWindow::CursorRect() const {
  auto toX = [&](int x) { return target_.x + x * target_.w / frame_.width; };
  auto toY = [&](int y) { return target_.y + y * target_.h / frame_.height; };
  return SDL_Rect{toX(cursor_.x), toY(cursor_.y), toX(cursor_.x + cursor_.width) - toX(cursor_.x),
                  toY(cursor_.y + cursor_.height) - toY(cursor_.y)};
}

void SdlWindow::Show(bool whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const bool cursorOn = CursorPhaseOn() && haveFrame_;
  const Rgb& colour = palette_[cursor_.colour];
  const Uint32 cursorColour = SDL_MapRGB(surface->format, colour.r, colour.g, colour.b);
  if (!whole && picture_ != nullptr && !pictureSmooth_) {
    // A blink: the cursor's cell alone, drawn or taken back from the picture.
    SDL_Rect bar = CursorRect();
    SDL_Rect update = bar;
    if (cursorOn) {
      SDL_FillRect(surface, &bar, cursorColour);
    } else {
      SDL_Rect source{bar.x - target_.x, bar.y - target_.y, bar.w, bar.h};
      SDL_BlitSurface(picture_, &source, surface, &bar);
    }
    cursorShown_ = cursorOn;
    SDL_UpdateWindowSurfaceRects(window_, &update, 1);
    return;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  cursorShown_ = false;
  if (haveFrame_ && PreparePicture(*surface)) {
    SDL_Rect target = target_;
    if (!pictureSmooth_) {
      SDL_BlitSurface(picture_, nullptr, surface, &target);
    } else {
      // The linear stretch wants the window's own pixel format.
      if (smoothPicture_ == nullptr) smoothPicture_ = SDL_ConvertSurface(picture_, surface->format, 0);
      if (smoothPicture_ != nullptr) SDL_SoftStretchLinear(smoothPicture_, nullptr, surface, &target);
    }
    if (cursorOn) {
      SDL_Rect bar = CursorRect();
      SDL_FillRect(surface, &bar, cursorColour);
      cursorShown_ = true;
    }
  }
  SDL_UpdateWindowSurface(window_);
  windowNeedsPresent_ = false;
  if (haveFrame_ && !firstFramePresented_) {
    firstFramePresented_ = true;
    if (trace_) std::fprintf(stderr, "pixmora: first frame presented\n");
  }
}

bool SdlWindow::DrainEvents() {
  bool gotKey = false;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) gotKey = HandleEvent(event) || gotKey;
  EndIfWindowGone();
  return gotKey;
}

bool SdlWindow::WaitForEvent(Uint64 durationMs) {
  SDL_Event event;
  const int timeout = static_cast<int>(std::clamp<Uint64>(durationMs, 1, kCursorBlinkMs));
  bool gotKey = false;
  if (SDL_WaitEventTimeout(&event, timeout) != 0) gotKey = HandleEvent(event);
  gotKey = DrainEvents() || gotKey;
  ShowIfNeeded();
  return gotKey;
}

Uint64 SdlWindow::MillisecondsToNextBlink() const {
  return kCursorBlinkMs - SDL_GetTicks64() % kCursorBlinkMs;
}

void SdlWindow::EndIfWindowGone() {
  if (windowGone) EndProgram(kSwitchedOffStatus);
}

bool SdlWindow::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // Closing the window is switching the machine off: nothing is asked.
      EndProgram(kSwitchedOffStatus);
    case SDL_SYSWMEVENT:
      if (event.syswm.msg != nullptr && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = event.syswm.msg->msg.x11.event;
        if (x.type == DestroyNotify && x.xdestroywindow.window == xWindow_) windowGone = true;
      }
      return false;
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
    case SDL_KEYDOWN: {
      const SDL_Keysym& keysym = event.key.keysym;
      const bool enter = keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER;
      if (enter && (keysym.mod & KMOD_ALT) != 0) {
        if (event.key.repeat == 0) ToggleFullscreen();
        return false;
      }
      // A repeat arriving while the program has not yet taken the keys before
      // it would only pile up behind them.
      dropRepeatText_ = event.key.repeat != 0 && !KeyBufferEmpty();
      if (dropRepeatText_) return false;
      KeyPress key;
      if (!SpecialKey(keysym, key)) return false;
      PushKey(key);
      return true;
    }
    case SDL_TEXTINPUT: {
      if (dropRepeatText_) {
        dropRepeatText_ = false;
        return false;
      }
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
