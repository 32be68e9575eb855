// The menu is shown anew after every key but Esc, so it always shows the values
// in memory. Header items only set headerChanged; the work file is rewritten
// once, when the menu is left. F1 stays armed: its help is served after the next
// key or entry is read and stored, redraws the picture from the work file and
// arms F2 to F7 again, and the menu then goes on on the graphics screen.
#include "editor/settings_menu.h"

#include <string>

#include "editor/dialogue_screen.h"
#include "editor/editor_state.h"
#include "editor/function_keys.h"
#include "editor/redraw.h"
#include "editor/rewrite_header.h"
#include "editor/save_picture.h"
#include "picture/number_field.h"
#include "services/codepage.h"
#include "services/keyboard.h"
#include "services/keys.h"
#include "services/screen.h"
#include "services/traps.h"

namespace pxm {
namespace {

// 42 box-drawing strokes, code 196.
const std::string kRule(42, static_cast<char>(196));

void ShowMenu() {
  // A command held off during a save-as runs here, at the start of the step.
  CheckPoint();
  ClearScreen();
  PrintText("Tarnwick Pixmora Editor Menü"_cp);
  PrintText(kRule);
  PrintText("Datei ist: " + editor.fileName);
  PrintText("1 Titel: " + editor.title);
  PrintText("2 Beschreibung:");
  PrintText(editor.description);
  PrintText("3 Bildschirmmodus: " + ShownNumber(editor.screenMode));
  PrintText("4 Speichern unter...");
  editor.menuScratch = editor.autoRedraw == 1 ? "ja" : "nein";
  PrintText("5 Sttusbar-AutoRedraw: " + editor.menuScratch);
  PrintText(std::string("6 QuickMove-Länge: "_cp) + ShownNumber(editor.quickMoveLength));
  PrintText("");
  PrintText("Bitte wählen!        -        ESC = Zurück"_cp);
}

void ChooseScreenMode() {
  PrintText("1 Modus 12 (hohe Auflösung - 16 Farben)"_cp);
  PrintText("2 Modus 13 (niedrige Auflösung - 256 Farben)"_cp);
  editor.menuScratch = ReadKeys(1);
  if (editor.menuScratch == "1") {
    editor.screenMode = 12;
    editor.headerChanged = 1;
  }
  if (editor.menuScratch == "2") {
    editor.screenMode = 13;
    editor.headerChanged = 1;
  }
}

void ActOnChoice() {
  const std::string& choice = editor.menuChoice;
  // The entries are stored before a help pressed during them is served: its
  // redraw reads the work file's header back over them.
  if (choice == "1") {
    ReadLineInto("Titel: ", editor.title);
    editor.headerChanged = 1;
  } else if (choice == "2") {
    PrintText("Beschreibung:");
    ReadLineInto("", editor.description);
    editor.headerChanged = 1;
  } else if (choice == "3") {
    ChooseScreenMode();
  } else if (choice == "4") {
    SavePictureAs();
  } else if (choice == "5") {
    editor.toggleTemp = ReadField("1=ja, 0=nein : ", QuestionMark::Without, FieldKind::Number).number;
    if (editor.toggleTemp == 1 || editor.toggleTemp == 0) editor.autoRedraw = editor.toggleTemp;
  } else if (choice == "6") {
    editor.quickMoveLength = ReadField("QuickMove-Pixelzahl: ", QuestionMark::Without, FieldKind::Number).number;
  }
}

}  // namespace

void SettingsMenu() {
  DisarmCommandKeys();
  EnterDialogueScreen();
  editor.headerChanged = 0;
  for (;;) {
    ShowMenu();
    editor.menuChoice = ReadKeys(1);
    if (editor.menuChoice == key::kEsc) break;
    ActOnChoice();
  }
  if (editor.headerChanged == 1) RewriteHeader();
  RedrawPicture();
  ArmCommandKeys();
}

}  // namespace pxm
