// The one scripted display of the in-process tests: it types keys written as a
// key script, one per request as the headless display does, and notes how it
// was asked. A wait after the last key throws KeysRanOut, so a test whose
// program reads too far fails instead of hanging.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "services/display_backend.h"
#include "services/keys.h"
#include "tests/support/machine.h"

namespace pxm::test {

struct KeysRanOut {};

class ScriptedDisplay : public DisplayBackend {
 public:
  explicit ScriptedDisplay(std::string_view script);

  void FetchKeys(bool wait) override;
  void Pause(float) override { ++pauses; }
  void Beep() override { ++beeps; }

  bool KeysLeft() const { return !keys_.empty(); }

  int fetches = 0;
  int pauses = 0;
  int beeps = 0;
  int emptyPolls = 0;
  int quietFetches = 0;  // this many requests find no key before the keys come
  std::function<void()> onFetch;

 private:
  std::deque<KeyPress> keys_;
};

// Installs a scripted display of the script's keys; it lives until the next
// display is installed.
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
