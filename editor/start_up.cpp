#include "editor/start_up.h"

#include <string>

#include "editor/dialogue_screen.h"
#include "editor/editor_state.h"
#include "editor/exit_editor.h"
#include "editor/kept_screen.h"
#include "picture/channels.h"
#include "picture/picture_loader.h"
#include "picture/fields.h"
#include "picture/header.h"
#include "picture/picture_name.h"
#include "picture/renderer.h"
#include "services/banner.h"
#include "services/codepage.h"
#include "services/keyboard.h"
#include "services/screen.h"

namespace pxm {

void ShowBanner() {
  PrintBanner("Pixmora Editor (pxedit) " PIXMORA_VERSION, "Öffnet ein Pixmora-Bild (.PXM), zeigt seinen Titel und baut es auf."_cp);
  WaitForKey();
  EnterDialogueScreen();
  ClearScreen();
}

void AskPictureName() { editor.fileName = AskPictureFileName(); }

void CheckPictureHeader() {
  PrintText("Suche Datei...", LineEnd::Without);
  switch (CheckPictureFile(1, PictureInCurrentFolder(editor.fileName), editor.lineBuffer)) {
    case PictureKind::Pixmora10:
      PrintText("Datei gefunden. Pixmora 1.0 Datei.");
      WaitForKey();
      return;
    case PictureKind::WrongVersion:
      PrintText("Datei gefunden, aber falsche Version.");
      break;
    case PictureKind::Foreign:
      PrintText("Datei gefunden, aber keine Pixmora Datei.");
      break;
  }
  WaitForKey();
  ExitEditor();
}

void LoadPicture() {
  ClearScreen();
  PrintText("Taste betätigen, um Bild zu laden..."_cp);
  WaitForKey();
  ClearScreen();
  PrintText("Lade Bild...");
  TakeHeader(OpenPicture(1, PictureInCurrentFolder(editor.fileName)));
  PrintText("Titel: " + editor.title);
  PrintText("Drücken Sie eine Taste, um das Bild aufzubauen."_cp);
  WaitForKey();
  ClearScreen();
  EnterPictureMode(editor.screenMode);
  // The screen is kept, so that the first redraw need not replay it again.
  ReplayFromKeptScreen();
}

}  // namespace pxm
