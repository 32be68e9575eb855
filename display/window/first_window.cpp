#include "display/window/first_window.h"

#include <algorithm>
#include <clocale>
#include <optional>
#include <string>

#include "display/window/video_start.h"
#include "display/window/x_connection.h"

namespace pxm {
namespace {

// The picture a VGA monitor shows in modes 0 and 12 at scale 1; the first window
// is a whole multiple of it.
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
// How long the first window waits for the window manager to tell its borders.
constexpr Uint64 kBorderWaitMs = 300;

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

void FitFirstWindow(SDL_Window* window) {
  SDL_ShowWindow(window);
  SDL_Rect usable{};
  const int displayIndex = std::max(0, SDL_GetWindowDisplayIndex(window));
  if (SDL_GetDisplayUsableBounds(displayIndex, &usable) != 0) return;
  // The window manager tells the borders some time after the window is mapped.
  int top = 0, left = 0, bottom = 0, right = 0;
  const Uint64 deadline = SDL_GetTicks64() + kBorderWaitMs;
  while (SDL_GetTicks64() < deadline) {
    SDL_PumpEvents();
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) break;
    if (top + left + bottom + right > 0) break;
    SDL_Delay(10);
  }
  const int scale =
      std::max(1, std::min((usable.w - left - right) / kPictureWidth, (usable.h - top - bottom) / kPictureHeight));
  const int width = kPictureWidth * scale;
  const int height = kPictureHeight * scale;
  SDL_SetWindowSize(window, width, height);
  // Positions are those of the picture area, inside the borders.
  const int x = usable.x + std::max(0, (usable.w - width - left - right) / 2) + left;
  const int y = usable.y + std::max(0, (usable.h - height - top - bottom) / 2) + top;
  SDL_SetWindowPosition(window, x, y);
}

}  // namespace

void NameWindow(SDL_Window* window, std::string_view title) {
  if (window == nullptr) return;
  const std::string titleText(title);
  Utf8CharacterType utf8Title;
  SDL_SetWindowTitle(window, titleText.c_str());
  NameXWindowStandardly(window, titleText);
}

SDL_Window* MakeFirstWindow(std::string_view title) {
  const std::string titleText(title);
  Utf8CharacterType utf8Title;
  SDL_Window* window =
      SDL_CreateWindow(titleText.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kPictureWidth, kPictureHeight,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    SayNoWindow(std::string("Das Fenster lässt sich nicht öffnen: ") + SDL_GetError() + ".");
    return nullptr;
  }
  NameXWindowStandardly(window, titleText);
  SDL_SetWindowMinimumSize(window, kPictureWidth / 2, kPictureHeight / 2);
  FitFirstWindow(window);
  // The picture is drawn into the window's own pixels, no renderer between (SDL
  // would otherwise put one behind the surface and make the window anew): a
  // blink of the text cursor then sends the X server just the cursor's cell.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  if (SDL_GetWindowSurface(window) == nullptr) {
    // SDL's end takes the window with it.
    SayNoWindow(std::string("Das Fenster lässt sich nicht zeichnen: ") + SDL_GetError() + ".");
    return nullptr;
  }
  return window;
}

}  // namespace pxm
