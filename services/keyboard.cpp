// The key buffer and the reads that take single keys from it.
//
// Keys reach the buffer only through PushKey, called by the display backend when
// a read asks it for input. A press of an armed function key with nothing ahead
// of it makes its handler pending at once. Behind keys typed ahead of it (a
// window hands over every waiting key at once) it keeps its place instead, as a
// trap press that never reaches a reader, and becomes pending when the reads get
// to it: the keys are served in the order they were typed. Reads that wait
// (ReadKeys, the line entries) ask the backend to block and run no check point
// until they have what they wait for; polls ask it without blocking and are a
// check point each.
#include "services/keyboard.h"

#include <deque>
#include <stdexcept>

#include "services/display_backend.h"
#include "services/frame.h"
#include "services/traps.h"

namespace pxm {
namespace {

struct BufferedKey {
  KeyPress key;
  int trap = 0;  // the function key whose armed trap took the press, or 0
};

std::deque<BufferedKey>& Buffer() {
  static std::deque<BufferedKey> buffer;
  return buffer;
}

// Trap presses at the front of the buffer make their handlers pending. A poll
// takes one at a time, so the same key pressed twice runs its handler twice.
void TakeTrapPresses(bool one) {
  while (!Buffer().empty() && Buffer().front().trap != 0) {
    MarkTrapPending(Buffer().front().trap);
    Buffer().pop_front();
    if (one) return;
  }
}

// Appends the characters of one key press: an extended key is NUL plus its scan code.
void AppendKey(std::string& text, const KeyPress& key) {
  if (key.extended) text.push_back('\0');
  text.push_back(static_cast<char>(key.code));
}

// The screen is presented as it is whenever the program turns to the display,
// and a display that can go on no longer ends the program here.
void FetchFromDisplay(bool wait) {
  PresentScreen();
  EndIfDisplayEnded();
  Display().FetchKeys(wait);
  EndIfDisplayEnded();
}

}  // namespace

void PushKey(const KeyPress& key) {
  int functionKey = FunctionKeyNumber(key);
  const bool trapped = functionKey != 0 && FunctionKeyArmed(functionKey);
  // With nothing ahead of it the press is pending at once; behind other keys, or
  // behind a press of its own key not yet served, it waits for its turn.
  if (trapped && Buffer().empty() && !TrapPending(functionKey)) {
    MarkTrapPending(functionKey);
    return;
  }
  Buffer().push_back({key, trapped ? functionKey : 0});
}

bool KeyBufferEmpty() { return Buffer().empty(); }

void ClearKeyBuffer() { Buffer().clear(); }

std::string PollKey() {
  if (Buffer().empty() && HasDisplay()) FetchFromDisplay(false);
  std::string key;
  if (!Buffer().empty() && Buffer().front().trap != 0) {
    // The trap's turn: its handler runs at this check point, and the keys after
    // it wait for the next poll.
    TakeTrapPresses(true);
    CheckPoint();
    return key;
  }
  CheckPoint();
  if (!Buffer().empty() && Buffer().front().trap == 0) {
    AppendKey(key, Buffer().front().key);
    Buffer().pop_front();
  }
  return key;
}

KeyPress NextKeyPress() {
  // Trap presses on the way stay pending until the read is complete.
  TakeTrapPresses(false);
  while (Buffer().empty()) {
    if (!HasDisplay()) throw std::logic_error("a key was awaited with no display started");
    FetchFromDisplay(true);
    TakeTrapPresses(false);
  }
  KeyPress key = Buffer().front().key;
  Buffer().pop_front();
  return key;
}

std::string ReadKeys(int n) {
  std::string keys;
  while (static_cast<int>(keys.size()) < n) {
    KeyPress key = NextKeyPress();
    if (key.extended && static_cast<int>(keys.size()) + 2 > n) {
      // Only the NUL fits: the scan code is the next character anyone reads.
      keys.push_back('\0');
      Buffer().push_front({KeyPress{false, key.code}, 0});
      break;
    }
    AppendKey(keys, key);
  }
  CheckPoint();
  return keys;
}

void WaitForKey() {
  while (PollKey().empty()) {
    if (!HasDisplay()) throw std::logic_error("a key was awaited with no display started");
  }
}

void SleepSeconds(float seconds) {
  if (!HasDisplay()) return;
  PresentScreen();
  EndIfDisplayEnded();
  Display().Pause(seconds);
  EndIfDisplayEnded();
}

void Beep() {
  if (HasDisplay()) Display().Beep();
}

}  // namespace pxm
