// The SDL2 window, the default display. Its files in display/window/ are the
// only ones that know SDL: the picture and its cursor (window_picture.h, scaled
// by scaled_picture.h), the keys (key_events.h), the bell (bell.h), the start of
// SDL's video (video_start.h) and of the window (first_window.h), and the
// window's life on the X server (x_connection.h). This file ties them together
// and waits for events.
//
// Waiting: a request for a key blocks on the window's events until the next
// event or the next change of the text cursor's blink, so a program waiting for
// a key costs next to nothing; every polling loop of the programs waits for a
// key and nothing else, so a poll may block the same way.
//
// Closing the window asks the program first: while the editor waits for a
// drawing key the request becomes its Esc (PushCloseRequest), so the exit
// dialogue runs. Refused there (a second close, a dialogue, the creator), or the
// window destroyed from outside, the machine is switched off: the window stops
// handling events and reports it (Ended); the program ends as soon as the call
// returns.
//
// A press of the left mouse button on the picture is a pointer press on the
// frame pixel under it.
#include "display/window/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "display/window/bell.h"
#include "display/window/first_window.h"
#include "display/window/key_events.h"
#include "display/window/video_start.h"
#include "display/window/window_picture.h"
#include "display/window/x_connection.h"
#include "services/display_backend.h"
#include "services/keyboard.h"

namespace pxm {
namespace {

class SdlWindow final : public DisplayBackend {
 public:
  SdlWindow() = default;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  ~SdlWindow() override { Shutdown(); }

  // False, with the reason on standard error, when no window can be opened.
  bool Open(std::string_view title);

  void Present(const Frame& frame) override { picture_.Take(frame); }

  void FetchKeys(bool wait) override {
    picture_.WantCursor(wait);
    if (DrainEvents()) {
      ShowIfNeeded();
      return;
    }
    ShowIfNeeded();
    if (ended_ != DisplayEnd::None) return;
    WaitForEvent(MillisecondsToNextBlink());
  }

  void Pause(float seconds) override {
    picture_.WantCursor(false);
    ShowIfNeeded();
    if (ended_ != DisplayEnd::None || DrainEvents()) return;
    // NaN, negative and absurdly long pauses are kept within sane bounds rather
    // than turned into an undefined conversion.
    const double clamped = std::isnan(seconds) ? 0.0 : std::clamp(static_cast<double>(seconds), 0.0, 1.0e7);
    const Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>(clamped * 1000.0);
    for (Uint64 now = SDL_GetTicks64(); now < deadline; now = SDL_GetTicks64()) {
      if (WaitForEvent(std::min(deadline - now, kCursorBlinkMs))) return;
    }
  }

  void Beep() override { bell_.Ring(); }

  void SetTitle(std::string_view utf8Title) override { NameWindow(window_, utf8Title); }

  void Shutdown() override {
    bell_.Close();
    if (XWindowGone()) {
      // SDL's clean-up of a window destroyed from outside fails request after
      // request: the process leaves the X server to let go.
      window_ = nullptr;
      sdlStarted_ = false;
      return;
    }
    picture_.Free();
    // Taken first, so that an end from inside SDL's clean-up, which runs this
    // again from the window's destructor, finds nothing left to close.
    SDL_Window* const window = std::exchange(window_, nullptr);
    const bool started = std::exchange(sdlStarted_, false);
    if (window != nullptr) {
      SDL_StopTextInput();
      SDL_DestroyWindow(window);
    }
    if (window != nullptr || started) SDL_Quit();
  }

  DisplayEnd Ended() const override { return ended_; }

 private:
  void ShowIfNeeded();
  // Hands every waiting event on; true when one of them was a key press or the
  // window has ended.
  bool DrainEvents();
  // Waits up to the given time for the next event and handles it and all behind
  // it; true when a key press came or the window has ended.
  bool WaitForEvent(Uint64 durationMs);
  // True when the event was a key press for the buffer.
  bool HandleEvent(const SDL_Event& event);
  void NoteIfWindowGone();
  void AskToClose();
  void ToggleFullscreen();

  SDL_Window* window_ = nullptr;
  bool sdlStarted_ = false;
  DisplayEnd ended_ = DisplayEnd::None;
  WindowPicture picture_;
  KeyEvents keys_;
  Bell bell_;
};

bool SdlWindow::Open(std::string_view title) {
  const char* trace = std::getenv("PXM_WINDOW_TRACE");
  picture_.TraceFirstFrame(trace != nullptr && std::string_view(trace) == "1");
  HandleXErrors();
  if (!StartVideo()) return false;
  sdlStarted_ = true;
  EndOnLostXConnection();
  window_ = MakeFirstWindow(title);
  if (window_ == nullptr) return false;
  WatchXWindow(window_);
  // Black until the program first asks for a key, instead of whatever was there.
  if (SDL_Surface* surface = SDL_GetWindowSurface(window_); surface != nullptr) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window_);
  }

  // Only a button's press places the cursor; motion would only wake the waits.
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
  SDL_EventState(SDL_MOUSEBUTTONUP, SDL_IGNORE);
  SDL_EventState(SDL_MOUSEWHEEL, SDL_IGNORE);
  SDL_StartTextInput();

  bell_.Open();
  return true;
}

void SdlWindow::ShowIfNeeded() {
  if (ended_ == DisplayEnd::None) picture_.ShowIfNeeded(window_);
  NoteIfWindowGone();
}

void SdlWindow::NoteIfWindowGone() {
  if (XWindowGone()) ended_ = DisplayEnd::SwitchedOff;
}

bool SdlWindow::DrainEvents() {
  bool gotKey = false;
  SDL_Event event;
  while (ended_ == DisplayEnd::None && SDL_PollEvent(&event) != 0) gotKey = HandleEvent(event) || gotKey;
  NoteIfWindowGone();
  return gotKey || ended_ != DisplayEnd::None;
}

bool SdlWindow::WaitForEvent(Uint64 durationMs) {
  SDL_Event event;
  const int timeout = static_cast<int>(std::clamp<Uint64>(durationMs, 1, kCursorBlinkMs));
  bool gotKey = false;
  if (SDL_WaitEventTimeout(&event, timeout) != 0) gotKey = HandleEvent(event);
  gotKey = DrainEvents() || gotKey;
  ShowIfNeeded();
  return gotKey || ended_ != DisplayEnd::None;
}

bool SdlWindow::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: AskToClose(); return ended_ == DisplayEnd::None;
    case SDL_SYSWMEVENT: NoteWindowSystemEvent(event.syswm.msg); return false;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: AskToClose(); return ended_ == DisplayEnd::None;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: picture_.ShowAnew(); break;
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
      return keys_.KeyDown(event.key);
    }
    case SDL_TEXTINPUT: return keys_.TextInput(event.text);
    case SDL_MOUSEBUTTONDOWN: {
      if (event.button.button != SDL_BUTTON_LEFT) return false;
      // The pointer is given in the window's points, the picture stands in its
      // surface's pixels; on a high-resolution desktop the two differ.
      int width = 0, height = 0;
      SDL_GetWindowSize(window_, &width, &height);
      const SDL_Surface* surface = SDL_GetWindowSurface(window_);
      if (surface == nullptr || width <= 0 || height <= 0) return false;
      const std::optional<PointerPress> pixel =
          picture_.FramePixelAt(event.button.x * surface->w / width, event.button.y * surface->h / height);
      if (!pixel) return false;
      PushPointer(pixel->x, pixel->y);
      return true;
    }
    default: return false;
  }
}

void SdlWindow::AskToClose() {
  if (!PushCloseRequest()) ended_ = DisplayEnd::SwitchedOff;
}

void SdlWindow::ToggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  picture_.ShowAnew();
}

}  // namespace

}  // namespace pxm

extern "C" __attribute__((visibility("default"))) pxm::DisplayBackend* PixmoraOpenWindow(const char* title) {
  auto window = std::make_unique<pxm::SdlWindow>();
  if (!window->Open(title)) return nullptr;
  return window.release();
}
