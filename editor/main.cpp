// pxedit: opens a picture file, checks it and draws it.
#include <cstdio>
#include <cstring>

#include "editor/run_editor.h"
#include "display/display.h"
#include "services/program_end.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::puts(
        "pxedit - der Pixmora Editor\n"
        "Aufruf: pxedit (ohne Argumente)\n"
        "Fragt nach dem Namen eines Bildes im aktuellen Ordner (ohne Endung .PXM),\n"
        "zeigt seinen Titel und baut es auf. Fehler werden in error.dat festgehalten.\n"
        "PXM_DISPLAY=headless: Tasten von der Standardeingabe, kein Fenster.");
    return 0;
  }
  pxm::EndOnSignals();
  pxm::StartDisplay("pxedit");
  pxm::RunEditor();
}
