#include "display/window/video_start.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace pxm {
namespace {

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

std::string ChooseVideoDriver() {
  if (EnvironmentSet("SDL_VIDEODRIVER")) return std::getenv("SDL_VIDEODRIVER");
  if (EnvironmentSet("DISPLAY")) return "x11";
  if (EnvironmentSet("WAYLAND_DISPLAY")) return "wayland";
  return "";
}

}  // namespace

void SayNoWindow(const std::string& why) {
  std::fprintf(stderr, "%s Ohne Fenster: PXM_DISPLAY=headless\n", why.c_str());
}

bool StartVideo() {
  const std::string driver = ChooseVideoDriver();
  if (driver.empty()) {
    SayNoWindow("Kein Bildschirm gefunden: DISPLAY ist nicht gesetzt (auch WAYLAND_DISPLAY nicht).");
    return false;
  }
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
  // A close of the window comes once, as its window event; the program decides
  // what it means.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");

  // Video and audio start separately: SDL_Init with both fails whole when there
  // is no sound, and a missing sound only silences the bell.
  if (SDL_Init(0) != 0 || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    SayNoWindow("Das Fenster lässt sich nicht öffnen (Treiber " + driver + "): " + SDL_GetError() + ".");
    SDL_Quit();
    return false;
  }
  return true;
}

}  // namespace pxm
