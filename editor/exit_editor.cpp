#include "editor/exit_editor.h"

#include "editor/dialogue_screen.h"
#include "editor/editor_state.h"
#include "editor/function_keys.h"
#include "services/keyboard.h"
#include "services/program_end.h"
#include "services/screen.h"

namespace pxm {

void ExitEditor() {
  // F1 stays armed through the dialogue; the others would reach into the work file.
  DisarmCommandKeys();
  EnterDialogueScreen();
  ClearScreen();
  editor.exitAfterSave = 0;
  PrintText("Thanks for using Pixmora.");
  WaitForKey();
  ClearScreen();
  EndProgram(0);
}

}  // namespace pxm
