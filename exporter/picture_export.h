// One picture replayed and written as a PNG, and what became of it: the single
// run of pxrender and each picture of a batch take this one path and report a
// failure in the same words.
#pragma once

#include <chrono>
#include <string>

#include "files/file_replacement.h"
#include "picture/renderer.h"
#include "services/frame.h"

namespace pxm {

// The channel every picture is read through.
inline constexpr int kPictureChannel = 1;

enum class ExportResult : int {
  kWritten,
  kWrongVersion,   // the first line names another version
  kForeign,        // the first line is no picture's
  kOpenFailed,     // code: the picture could not be opened
  kPictureFailed,  // code and line: reading or drawing failed there
  kWriteFailed,    // code: the output could not be written
  kOutOfMemory,
};

struct ExportOutcome {
  ExportResult result = ExportResult::kWritten;
  int code = 0;
  int line = 0;
};

// Checks the picture's first line and replays it onto the screen; every channel
// is closed again, whatever happened.
ExportOutcome ReplayPicture(const std::string& picturePath);
// ReplayPicture that draws no longer than budget: past it the screen shows what
// was drawn so far, as a picture replayed to the end would.
ExportOutcome ReplayPictureWithin(const std::string& picturePath, std::chrono::steady_clock::duration budget);

// ReplayPicture, then the screen written to pngPath (kStandardOutputName: to
// standard output).
ExportOutcome ExportPicturePng(const std::string& picturePath, const std::string& pngPath, int scale,
                               FileRole role = FileRole::kOutput);

// The check of the first line alone; kWritten when it is a picture of this
// version.
ExportOutcome CheckPictureVersion(const std::string& picturePath);

// The outcome of a failed picture as the line pxrender writes to standard error
// (UTF-8, ending in a line end); "" for a written one.
std::string OutcomeMessage(const ExportOutcome& outcome, const std::string& picturePath, const std::string& outputPath);

// "Fehler 53 (Datei nicht gefunden)".
std::string ErrorText(int code);

// The outcome of a RuntimeError raised while reading the picture on the channel.
ExportOutcome PictureFailure(int code, const RecordVariables& record);

}  // namespace pxm
