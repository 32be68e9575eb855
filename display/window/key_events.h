// The window's key events turned into the program's key presses (services/keys.h).
//
// The special keys (arrows, Home, End, PgUp, PgDn, Ins, Del, F1-F10, Enter, Esc,
// Tab, Backspace) come from key events; every character comes from text input
// converted to code page 437, so the keyboard layout decides what a key types (a
// German layout swaps y and z and has its own umlaut keys). A held key's repeats
// are dropped while the key buffer still holds keys, so letting go stops the
// cursor at once instead of working off a backlog.
#pragma once

#include <SDL.h>

namespace pxm {

class KeyEvents {
 public:
  // Each hands the key presses the event stands for to PushKey, and is true when
  // there was one.
  bool KeyDown(const SDL_KeyboardEvent& event);
  bool TextInput(const SDL_TextInputEvent& event);

 private:
  // A held key's repeat was dropped; the text input that follows it goes too.
  bool dropRepeatText_ = false;
};

}  // namespace pxm
