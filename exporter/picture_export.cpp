#include "exporter/picture_export.h"

#include <cstdio>
#include <new>
#include <optional>

#include "images/png_writer.h"
#include "picture/channels.h"
#include "picture/picture_loader.h"
#include "services/errors.h"
#include "services/screen.h"

namespace pxm {

std::string ErrorText(int code) { return "Fehler " + std::to_string(code) + " (" + ErrorName(code) + ")"; }

// The line of the picture file an error belongs to: the keyword line of the
// record that failed; in the header, the line reading past the end tried to
// read, or for any other error the line read last (the mode line).
ExportOutcome PictureFailure(int code, const RecordVariables& record) {
  if (!ChannelOpen(kPictureChannel)) return {ExportResult::kOpenFailed, code, 0};
  int line = record.recordLine;
  if (line <= 0) {
    line = ChannelLine(kPictureChannel);
    if (code != kInputPastEndOfFile && line > 1) --line;
  }
  return {ExportResult::kPictureFailed, code, line};
}

ExportOutcome CheckPictureVersion(const std::string& picturePath) {
  switch (CheckPictureFile(kPictureChannel, {picturePath})) {
    case PictureKind::Pixmora10: return {};
    case PictureKind::WrongVersion: return {ExportResult::kWrongVersion};
    case PictureKind::Foreign: return {ExportResult::kForeign};
  }
  return {ExportResult::kForeign};
}

namespace {

ExportOutcome ReplayPictureFor(const std::string& picturePath,
                               std::optional<std::chrono::steady_clock::duration> budget) {
  RecordVariables record;
  try {
    ExportOutcome checked = CheckPictureVersion(picturePath);
    if (checked.result != ExportResult::kWritten) return checked;
    if (budget) {
      ReplayPictureFileWithin(kPictureChannel, {picturePath}, record, *budget);
    } else {
      ReplayPictureFile(kPictureChannel, {picturePath}, record);
    }
    CloseAllChannels();
  } catch (const RuntimeError& error) {
    ExportOutcome failure = PictureFailure(error.code(), record);
    AbandonAllChannels();
    return failure;
  } catch (const std::bad_alloc&) {
    AbandonAllChannels();
    return {ExportResult::kOutOfMemory, kOutOfMemory};
  }
  return {};
}

}  // namespace

ExportOutcome ReplayPicture(const std::string& picturePath) { return ReplayPictureFor(picturePath, std::nullopt); }

ExportOutcome ReplayPictureWithin(const std::string& picturePath, std::chrono::steady_clock::duration budget) {
  return ReplayPictureFor(picturePath, budget);
}

ExportOutcome ExportPicturePng(const std::string& picturePath, const std::string& pngPath, int scale, FileRole role) {
  ExportOutcome replayed = ReplayPicture(picturePath);
  if (replayed.result != ExportResult::kWritten) return replayed;
  // The writer keeps a failed run from leaving a half-written file or losing an
  // older one, and refuses targets that are no plain files. Standard output is
  // written as it comes.
  const int code = pngPath == kStandardOutputName ? WritePngStream(stdout, CurrentFrame(), scale)
                                                  : WritePngFile(pngPath, CurrentFrame(), scale, role);
  if (code != 0) return {ExportResult::kWriteFailed, code};
  return {};
}

std::string OutcomeMessage(const ExportOutcome& outcome, const std::string& picturePath,
                           const std::string& outputPath) {
  switch (outcome.result) {
    case ExportResult::kWritten: return "";
    case ExportResult::kWrongVersion: return "pxrender: " + picturePath + ": Datei gefunden, aber falsche Version.\n";
    case ExportResult::kForeign: return "pxrender: " + picturePath + ": Datei gefunden, aber keine Pixmora Datei.\n";
    case ExportResult::kOpenFailed:
      return "pxrender: " + ErrorText(outcome.code) + " beim Öffnen von " + picturePath + "\n";
    case ExportResult::kPictureFailed:
      return "pxrender: " + ErrorText(outcome.code) + " in Zeile " + std::to_string(outcome.line) + " von " +
             picturePath + "\n";
    case ExportResult::kWriteFailed:
      return "pxrender: " + ErrorText(outcome.code) + " beim Schreiben von " + outputPath + "\n";
    case ExportResult::kOutOfMemory: return "pxrender: " + ErrorText(kOutOfMemory) + " bei " + picturePath + "\n";
  }
  return "";
}

}  // namespace pxm
