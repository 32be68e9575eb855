#include "creator/create_picture.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "files/file_lock.h"
#include "picture/channels.h"
#include "picture/picture_name.h"
#include "picture/record_writer.h"
#include "program/banner.h"
#include "program/program_end.h"
#include "program/version.h"
#include "services/codepage.h"
#include "services/errors.h"
#include "services/keyboard.h"
#include "services/screen.h"

namespace pxm {
namespace {

struct CreatorEntries {
  std::string fileName;
  std::string title;
  std::string description;
};

std::string ClockText(const std::tm& now, const char* format) {
  char text[16];
  std::size_t length = std::strftime(text, sizeof text, format, &now);
  return std::string(text, length);
}

void WritePictureFile(const CreatorEntries& entries) {
  // Date and time come from one reading of the clock, so a file written at
  // midnight cannot get the old day with the new time.
  std::time_t seconds = std::time(nullptr);
  std::tm now{};
  localtime_r(&seconds, &now);

  NewPictureHeader header;
  header.createdName = entries.fileName;
  header.creationDate = ClockText(now, "%m-%d-%Y");
  header.creationTime = ClockText(now, "%H:%M:%S");
  header.title = entries.title;
  header.description = entries.description;
  // A picture a running editor has open is not replaced under its hands.
  if (int code = RefuseIfHeld(CurrentFolderPath(entries.fileName))) RaiseError(code);
  OpenChannel(1, entries.fileName, ChannelMode::Output);
  WriteHeader(1, header);
  CloseChannel(1);
}

// The creator handles no error itself: the program ends at once, naming the
// error, and the picture a failed write would have replaced stays as it was.
[[noreturn]] void EndWithFileError(int code, const std::string& fileName) {
  AbandonAllChannels();
  std::fprintf(stderr, "pxnew: Fehler %d: %s (%s)\n", code, ErrorName(code), Utf8FromCp437(fileName).c_str());
  try {
    PrintText("");
    PrintText("Fehler " + std::to_string(code) + ": " + Cp437FromUtf8(ErrorName(code)));
    PrintText("Die Datei wurde nicht geschrieben.");
    // Long enough to read in a window; a key ends it early.
    SleepSeconds(5);
  } catch (const RuntimeError&) {
    // The message is already on standard error.
  }
  EndProgram(kCreatorFileErrorStatus);
}

}  // namespace

void RunCreator() {
  CreatorEntries entries;
  try {
    PrintBanner("Pixmora Bildersteller (pxnew) " PIXMORA_VERSION, "Erstellt eine neue, leere Bilddatei.");
    WaitForKey();
    SetColour(7, 0);
    ClearScreen();

    entries.fileName = AskPictureFileName();

    PrintText("Geben Sie der Datei einen Titel:");
    entries.title = ReadField("", QuestionMark::With, FieldKind::Text).text;
    PrintText("Und jetzt eine kurze Beschreibung:");
    entries.description = ReadLine("");

    PrintText("Datei " + entries.fileName + " wird erstellt...", LineEnd::Without);
    WritePictureFile(entries);
    PrintText(" fertig.");
    SleepSeconds(1);
  } catch (const RuntimeError& error) {
    EndWithFileError(error.code(), entries.fileName);
  }
  EndProgram(0);
}

}  // namespace pxm
