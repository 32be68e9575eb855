// The scripted display typing a key script, and a fixture for the tests of the
// keyboard and the traps.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/machine.h"
#include "tests/support/scripted_display.h"

namespace pxm::test {

// Installs a scripted display of the key script's keys (its steps that are no
// key left out); it lives until the next display is installed.
ScriptedDisplay& UseScriptedDisplay(std::string_view script);

// Mode 0 with an empty key buffer and no traps; Type() installs the keys.
class ScriptedKeyboard : public ::testing::Test {
 protected:
  void SetUp() override { ResetMachine(); }
  void TearDown() override { ResetMachine(); }
  ScriptedDisplay& Type(std::string_view script) { return UseScriptedDisplay(script); }
};

// The text screen as dumped, without the empty rows at its end.
std::string ScreenText();

// What a replay can change on the screen, read through the screen's own accessors.
struct ShownScreen {
  int mode = 0;
  std::vector<std::uint8_t> pixels;
  std::string cells;
  int cursorRow = 0;
  int cursorColumn = 0;
  int foreground = 0;
  int background = 0;
  bool operator==(const ShownScreen&) const = default;
};
ShownScreen Shown();
// Where two screens differ first: the mode, the first pixel, the text cells or
// the cursor and colours.
std::string Difference(const ShownScreen& expected, const ShownScreen& actual);

}  // namespace pxm::test
