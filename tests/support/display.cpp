#include "tests/support/display.h"

#include <memory>

#include "display/key_script.h"
#include "services/keyboard.h"
#include "services/screen.h"
#include "services/snapshot.h"

namespace pxm::test {

ScriptedDisplay::ScriptedDisplay(std::string_view script) {
  for (const ScriptStep& step : ParseKeyScript(script)) {
    if (step.kind == ScriptStep::Kind::Key) keys_.push_back(step.key);
  }
}

void ScriptedDisplay::FetchKeys(bool wait) {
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

ScriptedDisplay& UseScriptedDisplay(std::string_view script) {
  auto display = std::make_unique<ScriptedDisplay>(script);
  ScriptedDisplay& typed = *display;
  UseDisplay(std::move(display));
  return typed;
}

std::string ScreenText() {
  std::string text = TextDump();
  while (text.size() >= 2 && text.ends_with("\n\n")) text.pop_back();
  if (text == "\n") text.clear();
  return text;
}

}  // namespace pxm::test
