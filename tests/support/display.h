// The scripted display typing a key script, and a fixture for the tests of the
// keyboard and the traps.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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

}  // namespace pxm::test
