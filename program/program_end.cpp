#include "program/program_end.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "services/display_backend.h"

namespace pxm {
namespace {

std::vector<std::function<void(int)>>& Hooks() {
  static std::vector<std::function<void(int)>> hooks;
  return hooks;
}

bool& Ending() {
  static bool ending = false;
  return ending;
}

std::atomic<void (*)()> switchOffUndo{nullptr};

void EndBySignal(int) { EndSwitchedOffAtOnce(); }

void EndForDisplay(DisplayEnd end) { EndProgram(end == DisplayEnd::SwitchedOff ? kSwitchedOffStatus : 2); }

// The machine has the program ended when its display has ended. It is armed
// before main wherever the program's end is linked in, as it is in every program,
// test and benchmark.
[[maybe_unused]] const bool displayEndArmed = (OnDisplayEnded(EndForDisplay), true);

}  // namespace

// Only calls that are safe in a signal handler: the hooks and the display's end
// are not, and a switched-off machine runs neither.
void EndSwitchedOffAtOnce() {
  if (void (*undo)() = switchOffUndo.load()) undo();
  ::_exit(kSwitchedOffStatus);
}

void OnSwitchOff(void (*undo)()) { switchOffUndo.store(undo); }

void EndOnSignals() {
  struct sigaction action {};
  action.sa_handler = EndBySignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&action.sa_mask, signal);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
  // A write past the file-size limit would kill the program by SIGXFSZ in the
  // middle of a record; ignored, the write fails with EFBIG and ends in the
  // program's error like a full disk.
  ::signal(SIGXFSZ, SIG_IGN);
}

EndSignalsHeld::EndSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&held, signal);
  ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

EndSignalsHeld::~EndSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void AddEndHook(std::function<void(int status)> hook) { Hooks().push_back(std::move(hook)); }

void EndProgram(int status) {
  // An end asked for while the program is already ending (from a hook, the
  // snapshot or the display) must not run the end a second time.
  if (Ending()) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  Ending() = true;
  while (!Hooks().empty()) {
    std::function<void(int)> hook = std::move(Hooks().back());
    Hooks().pop_back();
    try {
      hook(status);
    } catch (...) {
      // The end goes on: one failing hook must not keep the others from running.
    }
  }
  if (HasDisplay()) {
    Display().Shutdown();
    UseDisplay(nullptr);
  }
  std::fflush(nullptr);
  std::exit(status);
}

}  // namespace pxm
