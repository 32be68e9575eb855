// pxedit: opens a picture file, checks it and lets the user draw on it.
#include <optional>
#include <string>

#include "display/display.h"
#include "editor/error_report.h"
#include "editor/run_editor.h"
#include "editor/start_up.h"
#include "program/command_line.h"
#include "program/program_end.h"

namespace {

// The adjacent literals join into one string, so each line needs its own \n. The keys, file names
// and options told here are implemented elsewhere and have to be changed together with this text.
constexpr char kHelp[] =
    "pxedit - der Pixmora Editor\n"
    "Aufruf: pxedit [BILD.PXM | --help | --version]\n"
    "Fragt nach dem Namen eines Bildes im aktuellen Ordner (ohne Endung .PXM),\n"
    "zeigt seinen Titel und baut es auf; dann wird mit den Pfeiltasten gezeichnet\n"
    "(F1 zeigt die Tasten). Jede Zeichnung kommt sofort in die Arbeitsdatei\n"
    "NEWLINE.DAT; F5 speichert sie ins Bild. Fehler werden in error.dat festgehalten.\n"
    "Mit BILD.PXM (ein Pfad, auch klein geschrieben oder mit anderer Endung) wird\n"
    "dieses Bild sofort geöffnet, ohne Namensabfrage, und im Ordner des Bildes\n"
    "gearbeitet: Arbeitsdatei und Speichern dort, unter dem Namen der Datei.\n"
    "Pixmoras Zusatz: Strg+Z (Ctrl+Z) nimmt die letzte Zeichnung zurück,\n"
    "Strg+Y (Ctrl+Y) holt sie wieder; ein Klick ins Bild führt den Cursor dorthin.\n"
    "Das Schließen des Fensters fragt wie Esc, ob gespeichert werden soll.\n"
    "PXM_DISPLAY=headless: Tasten von der Standardeingabe, kein Fenster.\n"
    "  --help      zeigt diese Hilfe.\n"
    "  --version   zeigt die Version.\n";

}  // namespace

int main(int argc, char** argv) {
  std::string picture;
  // A status of zero or more ends the program at once, before any window opens; a negative one
  // means to go on, with picture filled if a path was given.
  if (int status = pxm::HandleArgumentsOfDialogueProgram(argc, argv, "pxedit", kHelp, &picture); status >= 0) {
    return status;
  }
  // Stays empty in two cases, no picture named or its folder not entered, so the check below looks
  // at picture as well.
  std::optional<std::string> fileName;
  std::string failure;
  // A failure here is only kept in the string, because the window that shows it does not exist
  // until StartDisplay has run.
  if (!picture.empty()) fileName = pxm::EnterPictureFolder(picture, failure);
  pxm::EndOnSignals();
  pxm::StartDisplay("pxedit");
  // Said on standard error already; the window says it too.
  if (!picture.empty() && !fileName) pxm::EndWithStartFailure(failure, pxm::kUsageStatus);
  pxm::RunEditor(fileName);
}
