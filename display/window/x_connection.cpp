#include "display/window/x_connection.h"

#include <signal.h>

#include <cstdio>

#include "program/program_end.h"

// Xlib, through SDL's window information, last: its headers define macros such as
// KeyPress that would clash with the names above.
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#undef KeyPress

namespace pxm {
namespace {

// Set by the X error handler or by the window's DestroyNotify.
bool windowGone = false;
bool otherErrorTold = false;
unsigned long xWindow = 0;

int NoteXError(::Display* display, XErrorEvent* error) {
  // Once the window is gone, every request that still names it fails; none of
  // those failures matters any more.
  if (xWindow != 0 && (windowGone || error->error_code == BadWindow || error->error_code == BadDrawable)) {
    windowGone = true;
    return 0;
  }
  // Any other failed request (a picture the server would not take, say) costs
  // at most what it was to show; the next frame is shown anew. Xlib's own
  // handler would end the program by exit() from inside Xlib, whose clean-up
  // then takes the window down through the connection Xlib is still handling:
  // the program hangs or crashes there. The first such error is told.
  if (!otherErrorTold) {
    otherErrorTold = true;
    char text[160] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "Der X-Server meldet: %s (Anfrage %d.%d); das Fenster arbeitet weiter.\n", text,
                 error->request_code, error->minor_code);
  }
  return 0;
}

// The connection to the X server is lost: the program's client was killed (xkill,
// xdotool windowkill) or the server went away. Xlib's own handler prints and
// calls exit(), whose clean-up would take the window down through the dead
// connection and wait for its answers for ever; the machine is switched off at
// once instead, as by a signal. Xlib ends the process as soon as the handler
// returns, so this is the one place where the window ends the program itself.
int EndOnLostConnection(::Display*) { EndSwitchedOffAtOnce(); }

#ifdef PIXMORA_HAVE_X_IO_ERROR_EXIT_HANDLER
// Where Xlib ends the process itself after an I/O error handler returned (any
// handler put in place of the one above), it ends the same way.
void EndAfterLostConnection(::Display*, void*) { EndSwitchedOffAtOnce(); }
#endif

}  // namespace

void HandleXErrors() { XSetErrorHandler(NoteXError); }

void EndOnLostXConnection() {
  // A server that went away leaves a socket without a reader: a write to it would
  // kill the program by SIGPIPE (status 141) before Xlib could report the lost
  // connection. Ignored, the write fails and the handler above ends the program.
  ::signal(SIGPIPE, SIG_IGN);
  XSetIOErrorHandler(EndOnLostConnection);
}

void WatchXWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  xWindow = info.info.x11.window;
#ifdef PIXMORA_HAVE_X_IO_ERROR_EXIT_HANDLER
  XSetIOErrorExitHandler(info.info.x11.display, EndAfterLostConnection, nullptr);
#endif
  // The raw X events tell when the window is destroyed from outside.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void NoteWindowSystemEvent(const SDL_SysWMmsg* message) {
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = message->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == xWindow) windowGone = true;
}

bool XWindowGone() { return windowGone; }

void NameXWindowStandardly(SDL_Window* window, const std::string& utf8Title) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  char* list[] = {const_cast<char*>(utf8Title.c_str())};
  XTextProperty name{};
  // A negative result is a failure; a positive one counts characters that had no
  // form in the chosen encoding and were replaced, which still names the window.
  if (Xutf8TextListToTextProperty(info.info.x11.display, list, 1, XStdICCTextStyle, &name) < 0) return;
  XSetWMName(info.info.x11.display, info.info.x11.window, &name);
  XFree(name.value);
  XFlush(info.info.x11.display);
}

}  // namespace pxm
