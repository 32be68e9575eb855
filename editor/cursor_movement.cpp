// Which values an arrow key moves depends on the tool: the whole line while it is
// moved (A), the circle's centre while it is moved (B), the radius while a circle
// is sized (C), otherwise the cursor (D). The previous values are copied first in
// every case, so the next refresh erases the marker or preview where it was.
//
// Limits: a move that would take any moved point beyond the drawing operations'
// 16-bit coordinate range is not made at all, so a moved figure keeps its shape
// and no key can drive a value the screen refuses; the radius stops at 0 and at
// 32767, whichever way the step points.
#include "editor/cursor_movement.h"

#include <algorithm>
#include <string_view>

#include "editor/editor_state.h"
#include "editor/points_and_fill.h"
#include "services/keys.h"

namespace pxm {
namespace {

bool InRange(float value) { return value >= kLowestCoordinate && value <= kHighestCoordinate; }

// Moves each of the given values by delta, or none of them when one would leave
// the coordinate range.
void MoveTogether(float delta, float& first, float* second = nullptr) {
  const float newFirst = first + delta;
  const float newSecond = second ? *second + delta : 0;
  if (!InRange(newFirst) || (second && !InRange(newSecond))) return;
  first = newFirst;
  if (second) *second = newSecond;
}

void ChangeRadius(float delta) {
  editor.previousRadius = editor.radius;
  editor.radius = std::clamp(editor.radius + delta, 0.0f, kLargestRadius);
}

}  // namespace

void MoveByArrow() {
  editor.previousCursorX = editor.cursorX;
  editor.previousCursorY = editor.cursorY;
  editor.previousEndX = editor.endX;
  editor.previousEndY = editor.endY;

  const float step = editor.quickMoveOn == 1 ? editor.quickMoveLength : 1;
  const std::string_view pressed = editor.key;
  // Left and Up count down, Right and Down up; x moves with Left and Right.
  const bool horizontal = pressed == key::kLeft || pressed == key::kRight;
  const float delta = (pressed == key::kLeft || pressed == key::kUp) ? -step : step;

  if (editor.toolMode == kLineTool && editor.lineStage == kStageMoving) {
    if (horizontal) {
      MoveTogether(delta, editor.cursorX, &editor.endX);
    } else {
      MoveTogether(delta, editor.cursorY, &editor.endY);
    }
  } else if (editor.toolMode == kCircleTool && editor.circleStage == kStageMoving) {
    MoveTogether(delta, horizontal ? editor.endX : editor.endY);
  } else if (editor.toolMode == kCircleTool) {
    // Up makes the circle larger.
    if (!horizontal) ChangeRadius(-delta);
  } else {
    MoveTogether(delta, horizontal ? editor.cursorX : editor.cursorY);
  }

  if (editor.drawModeOn == 1) SetPointAtCursor();
}

}  // namespace pxm
