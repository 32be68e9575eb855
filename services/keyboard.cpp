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
//
// Pointer presses keep their place among the keys. The key loop's poll hands one
// at the front over; every other read drops it, so a click in a dialogue does
// nothing. A request to close the display is taken only during the key loop's
// own fetch with nothing typed ahead, as the Esc that key loop knows.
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
  int trap = 0;                         // the function key whose armed trap took the press, or 0
  std::optional<PointerPress> pointer;  // a pointer press instead of a key
};

// True only while the key loop's poll asks the display for input.
bool closeAsks = false;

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

void DropPointerPresses() {
  while (!Buffer().empty() && Buffer().front().pointer) Buffer().pop_front();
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
  Buffer().push_back({key, trapped ? functionKey : 0, std::nullopt});
}

bool KeyBufferEmpty() { return Buffer().empty(); }

void PushPointer(int x, int y) { Buffer().push_back({KeyPress{}, 0, PointerPress{x, y}}); }

bool PushCloseRequest() {
  if (!closeAsks || !Buffer().empty()) return false;
  for (int functionKey = 1; functionKey <= 10; ++functionKey) {
    if (TrapPending(functionKey)) return false;
  }
  Buffer().push_back({KeyPress{false, ascii::kEsc}, 0, std::nullopt});
  return true;
}

void ClearKeyBuffer() { Buffer().clear(); }

namespace {

// PollKey, and for the key loop (drawing set) also a pointer press and a close
// request taken as Esc.
DrawingInput Poll(bool drawing) {
  if (!drawing) DropPointerPresses();
  if (Buffer().empty() && HasDisplay()) {
    struct CloseAsksWhileFetching {
      explicit CloseAsksWhileFetching(bool asks) { closeAsks = asks; }
      ~CloseAsksWhileFetching() { closeAsks = false; }
    } asks(drawing);
    FetchFromDisplay(false);
  }
  if (!drawing) DropPointerPresses();
  DrawingInput input;
  if (!Buffer().empty() && Buffer().front().trap != 0) {
    // The trap's turn: its handler runs at this check point, and the keys after
    // it wait for the next poll.
    TakeTrapPresses(true);
    CheckPoint();
    return input;
  }
  CheckPoint();
  if (!Buffer().empty() && Buffer().front().trap == 0) {
    if (Buffer().front().pointer) {
      if (drawing) input.pointer = Buffer().front().pointer;
    } else {
      AppendKey(input.key, Buffer().front().key);
    }
    Buffer().pop_front();
  }
  return input;
}

}  // namespace

std::string PollKey() { return Poll(false).key; }

DrawingInput PollDrawingInput() { return Poll(true); }

KeyPress NextKeyPress() {
  // Trap presses on the way stay pending until the read is complete; pointer
  // presses go.
  for (;;) {
    TakeTrapPresses(false);
    if (!Buffer().empty() && Buffer().front().pointer) {
      Buffer().pop_front();
      continue;
    }
    if (!Buffer().empty()) break;
    if (!HasDisplay()) throw std::logic_error("a key was awaited with no display started");
    FetchFromDisplay(true);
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
      Buffer().push_front({KeyPress{false, key.code}, 0, std::nullopt});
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
