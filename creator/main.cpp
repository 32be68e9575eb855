// pxnew: writes a new, empty picture file.
#include "creator/create_picture.h"
#include "display/display.h"
#include "program/command_line.h"
#include "program/program_end.h"

namespace {

constexpr char kHelp[] =
    "pxnew - der Pixmora Bildersteller\n"
    "Aufruf: pxnew [--help | --version]\n"
    "Fragt nach Dateiname (ohne Endung, bis 8 Zeichen), Titel und Beschreibung\n"
    "und schreibt NAME.PXM mit den acht Kopfzeilen in den aktuellen Ordner.\n"
    "PXM_DISPLAY=headless: Tasten von der Standardeingabe, kein Fenster.\n"
    "  --help      zeigt diese Hilfe.\n"
    "  --version   zeigt die Version.\n";

}  // namespace

int main(int argc, char** argv) {
  // A status of 0 or more ends the program before any display is started; a negative one lets the
  // dialogue begin.
  if (int status = pxm::HandleArgumentsOfDialogueProgram(argc, argv, "pxnew", kHelp); status >= 0) {
    return status;
  }
  pxm::EndOnSignals();
  pxm::StartDisplay("pxnew");
  // Does not return: it leaves through EndProgram, with 0 once the picture is written, so no
  // return follows.
  pxm::RunCreator();
}
