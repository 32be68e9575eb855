#include "tests/support/display.h"

#include <memory>

#include "display/key_script.h"
#include "services/screen.h"
#include "display/snapshot.h"

namespace pxm::test {

ScriptedDisplay& UseScriptedDisplay(std::string_view script) {
  std::deque<KeyPress> keys;
  for (const ScriptStep& step : ParseKeyScript(script)) {
    if (step.kind == ScriptStep::Kind::Key) keys.push_back(step.key);
  }
  auto display = std::make_unique<ScriptedDisplay>(std::move(keys));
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
