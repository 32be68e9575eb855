/*
 * Ties F1 to F7 to their commands through one table, which gives the labels, the arming order and
 * the functions to call. BindFunctionKeys sets everything up; the disarm and arm pair then
 * switches only F2 to F7, leaving the bindings alone. The toggles and the quick save change the
 * shared editor state and ask for a new status line.
 */
#include "editor/function_keys.h"

#include <array>
#include <string_view>

#include "editor/editor_state.h"
#include "editor/help_screen.h"
#include "editor/redraw.h"
#include "editor/save_picture.h"
#include "editor/settings_menu.h"
#include "editor/status_line.h"
#include "editor/work_file.h"
#include "picture/channels.h"
#include "services/screen.h"
#include "services/traps.h"

namespace pxm {
namespace {

struct FunctionKey {
  int number;
  std::string_view label;
  void (*command)();
};

// In the order the keys are armed: F3 comes after F5.
constexpr std::array<FunctionKey, 7> kArmingOrder{{
    {1, " HELP", ShowHelp},
    {2, " SCR", RedrawPicture},
    {4, " STAT", ToggleStatusLine},
    {5, " SAVE", QuickSave},
    {3, " MENU", SettingsMenu},
    {6, " SBN", CleanStatusRefresh},
    {7, " QMV", ToggleQuickMove},
}};

constexpr std::array<int, 6> kCommandKeys{2, 3, 4, 5, 6, 7};

// Gives nullptr for a number that is not in the table; 1 to 7 are all there.
void (*CommandOf(int number))() {
  for (const FunctionKey& key : kArmingOrder) {
    if (key.number == number) return key.command;
  }
  return nullptr;
}

}  // namespace

void BindFunctionKeys() {
  for (const FunctionKey& key : kArmingOrder) {
    SetSoftKeyLabel(key.number, key.label);
    EnableFunctionKey(key.number, true);
  }
  for (int number = 1; number <= 7; ++number) OnFunctionKey(number, CommandOf(number));
  ShowSoftKeys(true);
}

void DisarmCommandKeys() {
  for (int number : kCommandKeys) EnableFunctionKey(number, false);
  ShowSoftKeys(false);
}

void ArmCommandKeys() {
  for (int number : kCommandKeys) EnableFunctionKey(number, true);
  ShowSoftKeys(true);
}

void ToggleStatusLine() {
  // Both tests read the old value; any other value leaves the scratch as it was.
  if (editor.statusLineOn == 0) editor.toggleTemp = 1;
  if (editor.statusLineOn == 1) editor.toggleTemp = 0;
  editor.statusLineOn = editor.toggleTemp;
  BlankStatusRow();
  RefreshStatus();
}

// Channel 1 is closed for the copy and reopened for appending, so later records follow those
// already in the work file. isSaved is set only once the copy has returned, since ExitEditor asks
// about saving only while it is 0.
void QuickSave() {
  WorkFileBusy busy;
  CloseChannel(1);
  CopyWorkFileTo(editor.fileName);
  editor.isSaved = 1;
  RequestStatusRefresh();
  OpenChannel(1, editor.workFileName, ChannelMode::Append, NameFrom::kProgram);
}

void ToggleQuickMove() {
  // The scratch keeps the second test on the old value: from 0 it becomes 1 while quickMoveOn is
  // still 0, so the flag ends at 1.
  if (editor.quickMoveOn == 0) editor.toggleTemp2 = 1;
  if (editor.quickMoveOn == 1) editor.toggleTemp2 = 0;
  editor.quickMoveOn = editor.toggleTemp2;
  RequestStatusRefresh();
}

}  // namespace pxm
