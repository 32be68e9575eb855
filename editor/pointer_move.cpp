#include "editor/pointer_move.h"

#include <cmath>
#include <string_view>

#include "editor/editor_state.h"
#include "editor/key_loop.h"
#include "editor/status_line.h"
#include "services/keys.h"
#include "services/rounding.h"

namespace pxm {
namespace {

// One pass of the key loop with the arrow key: the refresh asked for by the
// pass before, then the arrow's command. The moved value is read back, so a
// step the arrow refuses (a line pushed past the coordinate range) ends the walk.
bool Step(std::string_view arrow, const float& moved) {
  if (editor.statusDirty == 1) RefreshStatus();
  const float before = moved;
  editor.key = arrow;
  DispatchKey();
  return moved != before;
}

// Steps with the arrow that counts down or up until the moved value has come
// as near the target as whole steps take it.
void Walk(const float& moved, float target, std::string_view down, std::string_view up) {
  for (int steps = RoundToInteger(target - moved); steps != 0; steps += steps < 0 ? 1 : -1) {
    if (!Step(steps < 0 ? down : up, moved)) return;
  }
}

// The radius whose circle passes through the pixel: the circle is drawn with
// its radius along x and, in mode 13, five sixths of it along y.
float RadiusThrough(int x, int y) {
  const float dx = static_cast<float>(x) - editor.endX;
  float dy = static_cast<float>(y) - editor.endY;
  if (RoundToInteger(editor.screenMode) == 13) dy = dy * 6 / 5;
  return std::round(std::sqrt(dx * dx + dy * dy));
}

}  // namespace

void MoveCursorToPixel(int x, int y) {
  // Single steps whatever QuickMove says, and its switch still shown as it is.
  const float quickMoveLength = editor.quickMoveLength;
  editor.quickMoveLength = 1;
  const auto target = [](int value) { return static_cast<float>(value); };
  if (editor.toolMode == kCircleTool && editor.circleStage == kStageShaping) {
    // Up makes the circle larger.
    Walk(editor.radius, RadiusThrough(x, y), key::kDown, key::kUp);
  } else if (editor.toolMode == kCircleTool) {
    Walk(editor.endX, target(x), key::kLeft, key::kRight);
    Walk(editor.endY, target(y), key::kUp, key::kDown);
  } else {
    Walk(editor.cursorX, target(x), key::kLeft, key::kRight);
    Walk(editor.cursorY, target(y), key::kUp, key::kDown);
  }
  editor.quickMoveLength = quickMoveLength;
  editor.statusDirty = 1;
}

}  // namespace pxm
