// The window's life on the X server: a window destroyed from outside, and the
// program's connection to the server lost. Only this file's source includes Xlib.
#pragma once

#include <SDL.h>

#include <string>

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
// SDL names an X window in UTF-8 twice, as _NET_WM_NAME and as WM_NAME of type
// UTF8_STRING, which the standard does not know and tools such as xdotool
// cannot read. WM_NAME is set again as the standard has it: STRING where the
// title is Latin-1, COMPOUND_TEXT otherwise. Called with a UTF-8 character type.
void NameXWindowStandardly(SDL_Window* window, const std::string& utf8Title);
// The window has been destroyed from outside (xdotool windowclose, a killed
// window manager's clean-up): every later request for it fails, and the program
// ends as when the window is closed.
bool XWindowGone();

}  // namespace pxm
