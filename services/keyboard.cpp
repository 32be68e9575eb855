// The key buffer and the reads that take single keys from it.
//
// Keys reach the buffer only through PushKey, called by the display backend when
// a read asks it for input; presses of armed function keys are turned into
// pending traps there. Reads that wait (ReadKeys, the line entries) ask the
// backend to block and run no check point until they have what they wait for;
// polls ask it without blocking and are a check point each.
#include "services/keyboard.h"

#include <deque>
#include <stdexcept>

#include "services/display_backend.h"
#include "services/traps.h"

namespace pxm {
namespace {

std::deque<KeyPress>& Buffer() {
  static std::deque<KeyPress> buffer;
  return buffer;
}

// Appends the characters of one key press: an extended key is NUL plus its scan code.
void AppendKey(std::string& text, const KeyPress& key) {
  if (key.extended) text.push_back('\0');
  text.push_back(static_cast<char>(key.code));
}

// The display shows the screen as it is whenever the program turns to it.
void FetchFromDisplay(bool wait) {
  Display().Present(CurrentFrame());
  Display().FetchKeys(wait);
}

}  // namespace

void PushKey(const KeyPress& key) {
  int functionKey = FunctionKeyNumber(key);
  if (functionKey != 0 && FunctionKeyArmed(functionKey)) {
    MarkTrapPending(functionKey);
    return;
  }
  Buffer().push_back(key);
}

bool KeyBufferEmpty() { return Buffer().empty(); }

void ClearKeyBuffer() { Buffer().clear(); }

std::string PollKey() {
  if (Buffer().empty() && HasDisplay()) FetchFromDisplay(false);
  CheckPoint();
  std::string key;
  if (!Buffer().empty()) {
    AppendKey(key, Buffer().front());
    Buffer().pop_front();
  }
  return key;
}

KeyPress NextKeyPress() {
  while (Buffer().empty()) {
    if (!HasDisplay()) throw std::logic_error("a key was awaited with no display started");
    FetchFromDisplay(true);
  }
  KeyPress key = Buffer().front();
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
      Buffer().push_front(KeyPress{false, key.code});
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
  Display().Present(CurrentFrame());
  Display().Pause(seconds);
}

void Beep() {
  if (HasDisplay()) Display().Beep();
}

}  // namespace pxm
