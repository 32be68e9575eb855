/*
 * Feeds a test's key script to the program through a scripted display, and reads the screen back
 * as trimmed text or as a complete copy. Two such copies can be compared, and Difference puts the
 * first mismatch into words for the failure message.
 */
#include "tests/support/display.h"

#include <memory>

#include "display/key_script.h"
#include "display/snapshot.h"
#include "services/screen.h"

namespace pxm::test {

ScriptedDisplay& UseScriptedDisplay(std::string_view script) {
  std::deque<KeyPress> keys;
  for (const ScriptStep& step : ParseKeyScript(script)) {
    if (step.kind == ScriptStep::Kind::Key) keys.push_back(step.key);
  }
  auto display = std::make_unique<ScriptedDisplay>(std::move(keys));
  // Taken before ownership moves to UseDisplay; the move leaves the object at its place on the
  // heap.
  ScriptedDisplay& typed = *display;
  UseDisplay(std::move(display));
  return typed;
}

std::string ScreenText() {
  std::string text = TextDump();
  while (text.size() >= 2 && text.ends_with("\n\n")) text.pop_back();
  // A dump of line ends alone shrinks to a single one above, which counts as no text.
  if (text == "\n") text.clear();
  return text;
}

ShownScreen Shown() {
  ShownScreen shown;
  const ModeGeometry& g = CurrentGeometry();
  shown.mode = g.mode;
  const auto pixels = ScreenPixels();
  shown.pixels.assign(pixels.begin(), pixels.end());
  for (int row = 1; row <= g.textRows; ++row) {
    for (int column = 1; column <= g.textColumns; ++column) {
      shown.cells.push_back(static_cast<char>(TextCellCharacter(row, column)));
    }
  }
  shown.cursorRow = TextCursorRow();
  shown.cursorColumn = TextCursorColumn();
  shown.foreground = ForegroundColour();
  shown.background = BackgroundColour();
  return shown;
}

std::string Difference(const ShownScreen& expected, const ShownScreen& actual) {
  // Comes first because equal modes have equal pixel counts, which keeps the index below valid for
  // both.
  if (expected.mode != actual.mode) return "mode " + std::to_string(actual.mode);
  // The width is the current mode's, so call this while the screen is still in the mode of the
  // copies.
  const int width = CurrentGeometry().width;
  for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
    if (expected.pixels[i] != actual.pixels[i]) {
      return "first pixel differing at (" + std::to_string(static_cast<int>(i) % width) + ", " +
             std::to_string(static_cast<int>(i) / width) + "): " + std::to_string(actual.pixels[i]) + " instead of " +
             std::to_string(expected.pixels[i]);
    }
  }
  if (expected.cells != actual.cells) return "text cells";
  // Reached by elimination, so it is also the answer for two equal screens.
  return "cursor or colours";
}

}  // namespace pxm::test
