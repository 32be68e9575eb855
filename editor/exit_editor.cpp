#include "editor/exit_editor.h"

#include <string_view>

#include "editor/dialogue_screen.h"
#include "editor/editor_state.h"
#include "editor/function_keys.h"
#include "editor/save_picture.h"
#include "program/program_end.h"
#include "services/keyboard.h"
#include "services/screen.h"

namespace pxm {
namespace {

[[noreturn]] void SayAndEnd(std::string_view message) {
  PrintText(message);
  WaitForKey();
  ClearScreen();
  EndProgram(0);
}

}  // namespace

void ExitEditor() {
  // Any answer but the three starts the dialogue again on a cleared screen; the
  // answers are compared exactly, so "J", "N" and "U" are other answers, and an
  // extended key, two characters, shows the question twice. F1 stays armed
  // throughout; its help is served once the answer is read, and the dialogue
  // then goes on with that answer on the graphics screen.
  for (;;) {
    DisarmCommandKeys();
    EnterDialogueScreen();
    ClearScreen();
    editor.exitAfterSave = 0;
    if (editor.isSaved != 0) SayAndEnd("Thanks for using Pixmora.");
    PrintText("Speichern? (j/n/u)  u = Speichern unter...");
    editor.exitAnswer = ReadKeys(1);
    if (editor.exitAnswer == "j") {
      editor.exitAfterSave = 1;
      SavePicture();
    }
    if (editor.exitAnswer == "u") {
      editor.exitAfterSave = 1;
      SavePictureAs();
    }
    if (editor.exitAnswer == "n") SayAndEnd("Nicht gespeichert.");
  }
}

}  // namespace pxm
