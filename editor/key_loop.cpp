// The dispatch table. Keys are compared exactly: the letter commands act in lower
// case only, and extended keys other than the four arrows fall through to the
// last row. The table does not look at the tool: every key works with every
// tool. Most rows end with a refresh request; the tool and fill commands make
// their own and go straight back to the top of the loop.
#include "editor/key_loop.h"

#include <array>
#include <string_view>
#include <utility>

#include "editor/circle_tool.h"
#include "editor/colour_selection.h"
#include "editor/cursor_movement.h"
#include "editor/editor_state.h"
#include "editor/exit_editor.h"
#include "editor/line_tool.h"
#include "editor/pointer_move.h"
#include "editor/points_and_fill.h"
#include "editor/status_line.h"
#include "editor/undo_redo.h"
#include "editor/window_title.h"
#include "services/keyboard.h"
#include "services/keys.h"

namespace pxm {
namespace {

enum class LoopEnd { RefreshRequest, Direct };

struct KeyCommand {
  std::string_view key;
  void (*action)();
  LoopEnd end;
};

void Nothing() {}

const std::array<KeyCommand, 18> kDispatchTable{{
    {key::kLeft, MoveByArrow, LoopEnd::RefreshRequest},
    {key::kRight, MoveByArrow, LoopEnd::RefreshRequest},
    {key::kUp, MoveByArrow, LoopEnd::RefreshRequest},
    {key::kDown, MoveByArrow, LoopEnd::RefreshRequest},
    {key::kEnter, Nothing, LoopEnd::RefreshRequest},
    {key::kEsc, ExitEditor, LoopEnd::Direct},
    {"+", [] { StepColour(ColourStep::Up); }, LoopEnd::RefreshRequest},
    {"-", [] { StepColour(ColourStep::Down); }, LoopEnd::RefreshRequest},
    {"l", AdvanceLineTool, LoopEnd::Direct},
    {"e", AdvanceCircleTool, LoopEnd::Direct},
    {"p", FillAtCursor, LoopEnd::Direct},
    {"b", ToggleBox, LoopEnd::Direct},
    {"f", CycleFill, LoopEnd::Direct},
    {"c", EnterColour, LoopEnd::RefreshRequest},
    {key::kSpace, SetPointAtCursor, LoopEnd::RefreshRequest},
    {key::kTab, ToggleDrawMode, LoopEnd::RefreshRequest},
    {key::kCtrlZ, TakeBackRecord, LoopEnd::RefreshRequest},
    {key::kCtrlY, BringBackRecord, LoopEnd::RefreshRequest},
}};

}  // namespace

void DispatchKey() {
  LoopEnd end = LoopEnd::RefreshRequest;
  for (const KeyCommand& command : kDispatchTable) {
    if (editor.key == command.key) {
      command.action();
      end = command.end;
      break;
    }
  }
  // Any other key only asks for a refresh.
  if (end == LoopEnd::RefreshRequest) editor.statusDirty = 1;
}

void RunKeyLoop() {
  for (;;) {
    if (editor.statusDirty == 1) RefreshStatus();
    ShowEditorTitle();
    DrawingInput input = PollDrawingInput();
    if (input.pointer) {
      MoveCursorToPixel(input.pointer->x, input.pointer->y);
      continue;
    }
    editor.keyRaw = std::move(input.key);
    if (editor.keyRaw.empty()) continue;
    editor.key = editor.keyRaw;
    DispatchKey();
  }
}

}  // namespace pxm
