#include "display/window/key_events.h"

#include <cstdint>
#include <string>

#include "services/codepage.h"
#include "services/keyboard.h"
#include "services/keys.h"

namespace pxm {
namespace {

// The key press an SDL key event stands for, if it is one of the special keys.
// Characters are not taken from here but from text input.
bool SpecialKey(const SDL_Keysym& keysym, KeyPress& key) {
  auto extended = [&key](std::uint8_t scanCode) {
    key = {true, scanCode};
    return true;
  };
  auto plain = [&key](std::uint8_t code) {
    key = {false, code};
    return true;
  };
  switch (keysym.sym) {
    case SDLK_UP: return extended(scan::kUp);
    case SDLK_DOWN: return extended(scan::kDown);
    case SDLK_LEFT: return extended(scan::kLeft);
    case SDLK_RIGHT: return extended(scan::kRight);
    case SDLK_HOME: return extended(scan::kHome);
    case SDLK_END: return extended(scan::kEnd);
    case SDLK_PAGEUP: return extended(scan::kPgUp);
    case SDLK_PAGEDOWN: return extended(scan::kPgDn);
    case SDLK_INSERT: return extended(scan::kIns);
    case SDLK_DELETE: return extended(scan::kDel);
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return plain(ascii::kEnter);
    case SDLK_ESCAPE: return plain(ascii::kEsc);
    case SDLK_TAB: return plain(ascii::kTab);
    case SDLK_BACKSPACE: return plain(ascii::kBackspace);
    default: break;
  }
  if (keysym.sym >= SDLK_F1 && keysym.sym <= SDLK_F10) {
    return extended(static_cast<std::uint8_t>(scan::kF1 + (keysym.sym - SDLK_F1)));
  }
  // With Num Lock off the keypad is a second set of cursor keys; with it on, its
  // digits arrive as text input. The keypad is the same on every layout, so its
  // physical keys are safe to read here.
  if ((keysym.mod & KMOD_NUM) == 0) {
    switch (keysym.scancode) {
      case SDL_SCANCODE_KP_8: return extended(scan::kUp);
      case SDL_SCANCODE_KP_2: return extended(scan::kDown);
      case SDL_SCANCODE_KP_4: return extended(scan::kLeft);
      case SDL_SCANCODE_KP_6: return extended(scan::kRight);
      case SDL_SCANCODE_KP_7: return extended(scan::kHome);
      case SDL_SCANCODE_KP_1: return extended(scan::kEnd);
      case SDL_SCANCODE_KP_9: return extended(scan::kPgUp);
      case SDL_SCANCODE_KP_3: return extended(scan::kPgDn);
      case SDL_SCANCODE_KP_0: return extended(scan::kIns);
      case SDL_SCANCODE_KP_PERIOD: return extended(scan::kDel);
      default: break;
    }
  }
  // Ctrl with a letter gives its control code (Ctrl+A is 1), as on the PC keyboard.
  // Text input sends nothing for these, and the letter is the layout's own keysym.
  const bool ctrl = (keysym.mod & KMOD_CTRL) != 0;
  const bool alt = (keysym.mod & (KMOD_ALT | KMOD_MODE)) != 0;
  if (ctrl && !alt && keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) {
    return plain(static_cast<std::uint8_t>(keysym.sym - SDLK_a + 1));
  }
  return false;
}

}  // namespace

bool KeyEvents::KeyDown(const SDL_KeyboardEvent& event) {
  // A repeat arriving while the program has not yet taken the keys before it
  // would only pile up behind them.
  dropRepeatText_ = event.repeat != 0 && !KeyBufferEmpty();
  if (dropRepeatText_) return false;
  KeyPress key;
  if (!SpecialKey(event.keysym, key)) return false;
  PushKey(key);
  return true;
}

bool KeyEvents::TextInput(const SDL_TextInputEvent& event) {
  if (dropRepeatText_) {
    dropRepeatText_ = false;
    return false;
  }
  const std::string text = Cp437FromUtf8(event.text);
  for (char c : text) PushKey(KeyPress{false, static_cast<std::uint8_t>(c)});
  return !text.empty();
}

}  // namespace pxm
