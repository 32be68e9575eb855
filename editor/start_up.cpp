#include "editor/start_up.h"

#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>
#include <utility>

#include "editor/dialogue_screen.h"
#include "editor/editor_state.h"
#include "editor/exit_editor.h"
#include "editor/kept_screen.h"
#include "editor/window_title.h"
#include "files/link_rule.h"
#include "picture/channels.h"
#include "picture/fields.h"
#include "picture/header.h"
#include "picture/picture_loader.h"
#include "picture/picture_name.h"
#include "picture/renderer.h"
#include "program/banner.h"
#include "program/version.h"
#include "services/codepage.h"
#include "services/errors.h"
#include "services/keyboard.h"
#include "services/screen.h"

namespace pxm {

std::optional<std::string> EnterPictureFolder(std::string_view path, std::string& failure) {
  auto fail = [&failure](std::string message) {
    std::cerr << "pxedit: " << message << "\n";
    failure = std::move(message);
    return std::nullopt;
  };
  const std::size_t slash = path.rfind('/');
  const std::string folder(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1));
  const std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  if (name.empty()) return fail(std::string(path) + ": kein Dateiname");
  // The editor keeps names in code page 437 and hands them back in UTF-8, so a
  // name is taken only when it comes back as the very same bytes.
  std::string fileName = Cp437FromUtf8(name);
  if (Utf8FromCp437(fileName) != name) {
    return fail(std::string(path) + ": der Name hat Zeichen, die Pixmora nicht schreiben kann");
  }
  if (folder.empty()) return fileName;
  // The folder is entered by the links the rule for the user's names follows,
  // so another user's link on the way in a shared folder leads nowhere, and
  // through the folder the rule was applied to, held open, so no rename on the
  // way since can lead the editor elsewhere.
  HeldPath entered;
  int code = FollowUserLinks(folder, entered);
  if (code == 0 && ::chdir(entered.path().c_str()) != 0) {
    // A folder that is missing is a path not found, as for any file in it.
    code = errno == ENOENT ? kPathNotFound : ErrorCodeFromErrno(errno);
  }
  if (code != 0) {
    return fail(folder + ": Fehler " + std::to_string(code) + ": " + ErrorName(code));
  }
  return fileName;
}

void ShowBanner() {
  PrintBanner("Pixmora Editor (pxedit) " PIXMORA_VERSION,
              "Öffnet ein Pixmora-Bild (.PXM), zeigt seinen Titel und baut es auf."_cp);
  WaitForKey();
  EnterDialogueScreen();
  ClearScreen();
}

void AskPictureName() { editor.fileName = AskPictureFileName(); }

void CheckPictureHeader(StartPace pace) {
  PrintText("Suche Datei...", LineEnd::Without);
  switch (CheckPictureFile(1, PictureInCurrentFolder(editor.fileName), editor.lineBuffer)) {
    case PictureKind::Pixmora10:
      PrintText("Datei gefunden. Pixmora 1.0 Datei.");
      ShowEditorTitle();
      if (pace == StartPace::kAsking) WaitForKey();
      return;
    case PictureKind::WrongVersion: PrintText("Datei gefunden, aber falsche Version."); break;
    case PictureKind::Foreign: PrintText("Datei gefunden, aber keine Pixmora Datei."); break;
  }
  WaitForKey();
  ExitEditor();
}

void LoadPicture(StartPace pace) {
  if (pace == StartPace::kAsking) {
    ClearScreen();
    PrintText("Taste betätigen, um Bild zu laden..."_cp);
    WaitForKey();
  }
  ClearScreen();
  PrintText("Lade Bild...");
  TakeHeader(OpenPicture(1, PictureInCurrentFolder(editor.fileName)));
  PrintText("Titel: " + editor.title);
  if (pace == StartPace::kAsking) {
    PrintText("Drücken Sie eine Taste, um das Bild aufzubauen."_cp);
    WaitForKey();
  }
  ClearScreen();
  EnterPictureMode(editor.screenMode);
  // The screen is kept, so that the first redraw need not replay it again.
  ReplayFromKeptScreen();
}

}  // namespace pxm
