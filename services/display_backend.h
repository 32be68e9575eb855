// What the screen and keyboard need of a display: present a frame, deliver key
// presses, pause, and sound the bell. There are three implementations, each in
// display/: the SDL2 window (display/window/), the headless display, and the web
// page's display (display/web/, in the web build instead of the other two); the
// tests add a scripted display of their own. No other file knows how a frame
// reaches a person.
//
// The calls go one way: the screen hands the display a frame, the display hands
// key presses back through PushKey. A display never ends the program itself; it
// tells why it can go on no longer (Ended), and the keyboard has the program
// ended.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "services/frame.h"

namespace pxm {

// Why a display can serve the program no longer.
enum class DisplayEnd {
  None,
  // The window was closed or destroyed from outside, or the key script ran out:
  // the machine is switched off (the program ends as switched off).
  SwitchedOff,
  // The display could not do what it was asked (a snapshot could not be written)
  // and has said why on standard error: status 2.
  Failed,
};

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  // The screen as it is now, handed over each time the program asks for a key or
  // pauses, before FetchKeys or Pause. The frame's pixels are valid only during
  // the call: a backend that shows it keeps its own copy. The headless display
  // shows nothing and ignores it.
  virtual void Present(const Frame& /*frame*/) {}
  // The program asks for a key (a poll, a wait or a read). The backend hands
  // every key press it has to PushKey. With wait set
  // (a blocking read or wait whose buffer is empty) it may block a while for input;
  // a poll waits at most a few milliseconds.
  virtual void FetchKeys(bool wait) = 0;
  // SleepSeconds: wait up to the given time, or until a key press (which PushKey
  // keeps in the buffer).
  virtual void Pause(float seconds) = 0;
  virtual void Beep() = 0;
  // The name the display shows for the program, in UTF-8 (a window's title).
  virtual void SetTitle(std::string_view /*utf8Title*/) {}
  // The program ends; release the window and audio.
  virtual void Shutdown() {}
  // Asked after each Present, FetchKeys and Pause.
  virtual DisplayEnd Ended() const { return DisplayEnd::None; }
};

// The backend in use; the programs start theirs through StartDisplay
// (display/display.h), the tests set their own.
void UseDisplay(std::unique_ptr<DisplayBackend> backend);
DisplayBackend& Display();
bool HasDisplay();
// Names the program on the display in use (UTF-8); a name already shown is not
// sent again.
void SetDisplayTitle(std::string_view utf8Title);
// Ends the program when the display in use has Ended, through the handler below.
void EndIfDisplayEnded();

// What ends the program once its display has ended; it does not return. The
// machine knows no program end of its own: the program's runtime
// (program/program_end.cpp) sets the handler, which ends the program with the
// status that belongs to the end.
using DisplayEndedHandler = void (*)(DisplayEnd end);
void OnDisplayEnded(DisplayEndedHandler handler);

}  // namespace pxm
