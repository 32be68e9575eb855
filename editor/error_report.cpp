#include "editor/error_report.h"

#include <cstdio>

#include "editor/editor_state.h"
#include "picture/channels.h"
#include "picture/fields.h"
#include "program/program_end.h"
#include "program/version.h"
#include "services/errors.h"
#include "services/keyboard.h"
#include "services/screen.h"
#include "services/traps.h"

namespace pxm {

void ErrorReport(int code) {
  // No function-key command may run while the report runs; presses of armed keys
  // are still taken by their traps and so do not end the wait below.
  TrapHold noHandlers{AllTraps{}};
  std::fprintf(stderr, "pxedit: Fehler %d: %s\n", code, ErrorName(code));
  try {
    // The channels open at the error stay as they are; the report takes the
    // lowest free one.
    editor.errorFileNumber = static_cast<float>(LowestFreeChannel());
    const int channel = static_cast<int>(editor.errorFileNumber);
    OpenChannel(channel, "error.dat", ChannelMode::Output, NameFrom::kProgram);
    WriteNumberLine(channel, static_cast<float>(code));
    // The editor has no numbered lines.
    WriteNumberLine(channel, 0);
    editor.programName = "Pixmora";
    WriteTextLine(channel, editor.programName);
    editor.programVersion = PIXMORA_VERSION;
    WriteTextLine(channel, editor.programVersion);
    CloseChannel(channel);

    // On the screen as it is: after "Suche Datei..." the first line follows on the
    // same row.
    PrintText("Fehler aufgetreten.");
    PrintText("Fehler wurde in der Kestrix-Datei gespeichert.");
    PrintText("Benutzen Sie Kestrix, um ihn zu analysieren.");
    while (PollKey().empty()) {
    }
    PrintText("");
    ClearScreen();
  } catch (const RuntimeError& error) {
    std::fprintf(stderr, "pxedit: Fehlerbericht nicht möglich, Fehler %d: %s\n", error.code(), ErrorName(error.code()));
    EndProgram(kErrorReportFailedStatus);
  } catch (...) {
    std::fprintf(stderr, "pxedit: Fehlerbericht nicht möglich\n");
    EndProgram(kErrorReportFailedStatus);
  }
  EndProgram(kErrorReportStatus);
}

}  // namespace pxm
