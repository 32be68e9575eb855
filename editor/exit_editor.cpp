#include "editor/exit_editor.h"

#include "editor/editor_state.h"
#include "services/keyboard.h"
#include "services/program_end.h"
#include "services/screen.h"
#include "services/traps.h"

namespace pxm {

void ExitEditor() {
  // F1 stays armed through the dialogue; the others would reach into the work file.
  for (int key : {2, 3, 4, 5, 6, 7}) EnableFunctionKey(key, false);
  ShowSoftKeys(false);
  SetScreenMode(0);
  SetTextSize(80, 25);
  SetColour(7, 0);
  ClearScreen();
  editor.exitAfterSave = 0;
  PrintText("Thanks for using Pixmora.");
  WaitForKey();
  ClearScreen();
  EndProgram(0);
}

}  // namespace pxm
