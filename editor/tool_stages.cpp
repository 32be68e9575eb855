/*
 * Each call moves the caller's stage variable one step round a closed cycle, so the call after
 * recording begins a new figure.
 */
#include "editor/tool_stages.h"

#include "editor/editor_state.h"

namespace pxm {

void AdvanceToolStage(float& stage, float tool, void (*begin)(), void (*record)()) {
  editor.isSaved = 0;
  editor.statusDirty = 1;
  if (stage == kStageNotBegun) {
    editor.toolMode = tool;
    editor.endX = editor.cursorX;
    editor.endY = editor.cursorY;
    begin();
    editor.nextStage = kStageShaping;
  } else if (stage == kStageShaping) {
    editor.nextStage = kStageMoving;
  } else if (stage == kStageMoving) {
    // Runs before toolMode is cleared, so record still sees the tool as active.
    record();
    editor.toolMode = kNoTool;
    editor.nextStage = kStageNotBegun;
  }
  stage = editor.nextStage;
}

}  // namespace pxm
