// pxnew: writes a new, empty picture file.
#include <cstdio>
#include <cstring>

#include "creator/create_picture.h"
#include "display/display.h"
#include "services/program_end.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::puts(
        "pxnew - der Pixmora Bildersteller\n"
        "Aufruf: pxnew (ohne Argumente)\n"
        "Fragt nach Dateiname (ohne Endung, bis 8 Zeichen), Titel und Beschreibung\n"
        "und schreibt NAME.PXM mit den acht Kopfzeilen in den aktuellen Ordner.\n"
        "PXM_DISPLAY=headless: Tasten von der Standardeingabe, kein Fenster.");
    return 0;
  }
  pxm::EndOnSignals();
  pxm::StartDisplay("pxnew");
  pxm::RunCreator();
}
