// Key scripts: the keys the headless display types, written as UTF-8 text. Each
// character is one press (others as their code page 437 code; characters without
// one are skipped), line ends are ignored, named keys stand in braces ({Enter},
// {F1}, {Ctrl+Z}, {Right 25} for 25 presses, {{} and {}} for the braces themselves), and
// {snap NAME} asks for a snapshot at the next request for a key, {click X Y} is
// a pointer press on the screen pixel X, Y and {close} a request to close the
// display, as a window's close button makes.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "services/keys.h"

namespace pxm {

struct ScriptStep {
  enum class Kind { Key, Snap, Pointer, Close };
  Kind kind = Kind::Key;
  KeyPress key;          // Kind::Key
  std::string snapName;  // Kind::Snap
  int x = 0, y = 0;      // Kind::Pointer
};

// A script that cannot be read: an unknown name in braces, an unclosed brace, a
// bad repeat count or broken UTF-8. The message names the fault.
class KeyScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<ScriptStep> ParseKeyScript(std::string_view utf8);

}  // namespace pxm
