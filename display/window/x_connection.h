// The window's life on the X server: a window destroyed from outside, and the
// program's connection to the server lost. Only this file's source includes Xlib.
#pragma once

#include <SDL.h>

namespace pxm {

// Every X error comes to the window's own handler from now on, also while SDL
// quits and puts back the handler it found: Xlib's own would end the program by
// exit() from inside Xlib. Called before SDL's video starts.
void HandleXErrors();
// For every connection SDL keeps to the X server, from the window's making on:
// a lost connection switches the machine off at once. Called once SDL's video
// has started, before the window is made.
void EndOnLostXConnection();
// Watches the window (when it is an X window) for being destroyed from outside.
void WatchXWindow(SDL_Window* window);
// A raw window-system event (SDL_SYSWMEVENT): it may tell that the window is gone.
void NoteWindowSystemEvent(const SDL_SysWMmsg* message);
// The window has been destroyed from outside (xdotool windowclose, a killed
// window manager's clean-up): every later request for it fails, and the program
// ends as when the window is closed.
bool XWindowGone();

}  // namespace pxm
