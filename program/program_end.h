// Every way a program ends goes through EndProgram: a normal end, a refused
// entry, the error report, a closed window, a used-up key script. It runs the
// registered end hooks (the file channels drop half-written replacements), closes
// the display (the headless one writes the PXM_SNAPSHOT pair if asked) and exits
// with the status.
#pragma once

#include <signal.h>

#include <functional>

namespace pxm {

// Hooks run at the end with the exit status, last registered first.
void AddEndHook(std::function<void(int status)> hook);

[[noreturn]] void EndProgram(int status);

// The status of a program cut off from outside, like a machine switched off: the
// headless key script ran out, or the window was closed. Files keep what was
// written to them; half-written replacements are dropped.
constexpr int kSwitchedOffStatus = 3;

// SIGTERM, SIGINT and SIGHUP end the program as if it were switched off, with
// kSwitchedOffStatus, after removing the temporary files of replacements in
// progress; the files being replaced stay as they were. SIGXFSZ is ignored, so a
// file-size limit fails the write instead. The mains call it first.
void EndOnSignals();

// That switch-off, at once: the undo registered below runs (the replacements in
// progress are dropped) and the process exits with kSwitchedOffStatus, running
// neither the hooks, nor the display's end, nor any destructor. Safe in a signal
// handler, and where the display itself is lost (its connection to the window
// system broke).
[[noreturn]] void EndSwitchedOffAtOnce();

// What a switch-off undoes before the process exits: one function, safe in a
// signal handler. The file replacements register theirs when the first one
// begins; a later call replaces an earlier one.
void OnSwitchOff(void (*undo)());

// Holds SIGTERM, SIGINT and SIGHUP off while it lives: for the moments in which a
// file is between two names, so a program ended by one never leaves it half-way.
class EndSignalsHeld {
 public:
  EndSignalsHeld();
  ~EndSignalsHeld();
  EndSignalsHeld(const EndSignalsHeld&) = delete;
  EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace pxm
