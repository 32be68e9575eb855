// The one scripted display, for the in-process tests and the key fuzz target: it
// types the keys it was given, one per request as the headless display does,
// and notes how it was asked. A wait after the last key, or too many polls that
// find none, throws KeysRanOut, so a program that reads too far ends instead of
// hanging. Inline, because the fuzz targets, built without the tests, share it.
#pragma once

#include <deque>
#include <functional>
#include <utility>

#include "services/display_backend.h"
#include "services/keyboard.h"
#include "services/keys.h"

namespace pxm::test {

struct KeysRanOut {};

class ScriptedDisplay : public DisplayBackend {
 public:
  // After the last key, this many polls find nothing before the display gives
  // up: enough for the handlers still pending to run first.
  explicit ScriptedDisplay(std::deque<KeyPress> keys, int emptyPollLimit = 1000)
      : keys_(std::move(keys)), emptyPollLimit_(emptyPollLimit) {}

  void FetchKeys(bool wait) override {
    ++fetches;
    if (onFetch) onFetch();
    if (quietFetches > 0) {
      --quietFetches;
      return;
    }
    if (!KeyBufferEmpty()) return;
    if (keys_.empty()) {
      if (wait || ++emptyPolls > emptyPollLimit_) throw KeysRanOut{};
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
  int emptyPollLimit_;
};

}  // namespace pxm::test
