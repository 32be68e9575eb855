#include "editor/error_report.h"

#include <cstdio>
#include <string>

#include "editor/dialogue_screen.h"
#include "editor/editor_state.h"
#include "editor/own_files.h"
#include "picture/channels.h"
#include "picture/fields.h"
#include "program/program_end.h"
#include "program/version.h"
#include "services/codepage.h"
#include "services/errors.h"
#include "services/keyboard.h"
#include "services/screen.h"
#include "services/traps.h"

namespace pxm {
namespace {

// Long enough to read in a window; a key ends it early.
constexpr float kStartFailureSeconds = 5;

// The reason below what the screen shows: the message, and what it means for
// the picture. Errors of the screen itself (the report failing to print) leave
// it to standard error.
void ShowWhy(const std::string& message, int code) {
  try {
    PrintText("");
    PrintText(Cp437FromUtf8(message));
    PrintText(code == kFileAlreadyOpen ? std::string("Ein anderer Editor arbeitet in diesem Ordner.")
                                       : "Das Bild lässt sich nicht bearbeiten."_cp);
    SleepSeconds(kStartFailureSeconds);
  } catch (const RuntimeError&) {
  }
}

std::string Described(int code) { return "Fehler " + std::to_string(code) + ": " + ErrorName(code); }

}  // namespace

void EndWithStartFailure(const std::string& message, int status) {
  try {
    EnterDialogueScreen();
    ClearScreen();
  } catch (const RuntimeError&) {
  }
  ShowWhy(message, 0);
  EndProgram(status);
}

void ErrorReport(int code, ReportMoment moment) {
  // No function-key command may run while the report runs; presses of armed keys
  // are still taken by their traps and so do not end the wait below.
  TrapHold noHandlers{AllTraps{}};
  std::fprintf(stderr, "pxedit: Fehler %d: %s\n", code, ErrorName(code));
  try {
    // The channels open at the error stay as they are; the report takes the
    // lowest free one.
    editor.errorFileNumber = static_cast<float>(LowestFreeChannel());
    const int channel = static_cast<int>(editor.errorFileNumber);
    OpenChannel(channel, kErrorReportName, ChannelMode::Output, NameFrom::kProgram);
    WriteNumberLine(channel, static_cast<float>(code));
    // The editor has no numbered lines.
    WriteNumberLine(channel, 0);
    editor.programName = "Pixmora";
    WriteTextLine(channel, editor.programName);
    editor.programVersion = PIXMORA_VERSION;
    WriteTextLine(channel, editor.programVersion);
    CloseChannel(channel);

    // On the screen as it is: after "Suche Datei..." the first line follows on the
    // same row. A graphics screen does not scroll, so a line that would start
    // below its last row starts at the top instead, where it can be read.
    for (const char* line : {"Fehler aufgetreten.", "Fehler wurde in der Kestrix-Datei gespeichert.",
                             "Benutzen Sie Kestrix, um ihn zu analysieren."}) {
      if (TextCursorPastBottom()) LocateText(1, 1);
      PrintText(line);
    }
    if (moment == ReportMoment::kGivenPictureStart) {
      ShowWhy(Described(code), code);
    } else {
      while (PollKey().empty()) {
      }
    }
    PrintText("");
    ClearScreen();
  } catch (const RuntimeError& error) {
    std::fprintf(stderr, "pxedit: Fehlerbericht nicht möglich, Fehler %d: %s\n", error.code(), ErrorName(error.code()));
    // Nothing else would tell the user why the editor ends.
    ShowWhy(Described(code), code);
    EndProgram(kErrorReportFailedStatus);
  } catch (...) {
    std::fprintf(stderr, "pxedit: Fehlerbericht nicht möglich\n");
    EndProgram(kErrorReportFailedStatus);
  }
  EndProgram(kErrorReportStatus);
}

}  // namespace pxm
