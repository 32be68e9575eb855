// A display for in-process tests of the keyboard and the traps: it types keys
// written as a key script, one per request as the headless display does, and
// notes how it was asked. A wait after the last key throws KeysRanOut, so a test
// whose program reads too far fails instead of hanging.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "services/display_backend.h"
#include "display/key_script.h"
#include "services/keyboard.h"
#include "services/screen.h"
#include "display/snapshot.h"
#include "services/traps.h"

namespace pxm::test {

struct KeysRanOut {};

class ScriptedDisplay : public DisplayBackend {
 public:
  explicit ScriptedDisplay(std::string_view script) {
    for (const ScriptStep& step : ParseKeyScript(script)) {
      if (step.kind == ScriptStep::Kind::Key) keys_.push_back(step.key);
    }
  }

  void FetchKeys(bool wait) override {
    ++fetches;
    if (onFetch) onFetch();
    if (quietFetches > 0) {
      --quietFetches;
      return;
    }
    if (!KeyBufferEmpty()) return;
    if (keys_.empty()) {
      // Polls may find nothing a while; a wait, or endless polling, is a test fault.
      if (wait || ++emptyPolls > 1000) throw KeysRanOut{};
      return;
    }
    PushKey(keys_.front());
    keys_.pop_front();
  }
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

// Mode 0 with an empty key buffer and no traps; Type() installs the keys.
class ScriptedKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTraps();
    ClearKeyBuffer();
    ShowSoftKeys(false);
    SetScreenMode(0);
  }
  void TearDown() override {
    UseDisplay(nullptr);
    ResetTraps();
    ClearKeyBuffer();
  }

  ScriptedDisplay& Type(std::string_view script) {
    auto display = std::make_unique<ScriptedDisplay>(script);
    ScriptedDisplay& typed = *display;
    UseDisplay(std::move(display));
    return typed;
  }
};

// The text screen as dumped, without the empty rows at its end.
inline std::string ScreenText() {
  std::string text = TextDump();
  while (text.size() >= 2 && text.ends_with("\n\n")) text.pop_back();
  if (text == "\n") text.clear();
  return text;
}

}  // namespace pxm::test
