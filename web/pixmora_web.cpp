// The page's one program: the editor or the creator, as the page asks, in the
// folder the page keeps in the browser's storage.
#include <emscripten.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "creator/create_picture.h"
#include "display/display.h"
#include "editor/error_report.h"
#include "editor/run_editor.h"
#include "editor/start_up.h"
#include "exporter/picture_export.h"
#include "exporter/timelapse.h"
#include "program/command_line.h"
#include "program/program_end.h"

// pxrender's PNG of a picture at the mode's own size, for the page's "PNG"
// button: 0 when written, else 1 with pxrender's message on standard error.
extern "C" EMSCRIPTEN_KEEPALIVE int PixmoraExportPng(const char* picture, const char* png) {
  const pxm::ExportOutcome outcome = pxm::ExportPicturePng(picture, png, pxm::kNativeSize);
  if (outcome.result == pxm::ExportResult::kWritten) return 0;
  std::fputs(pxm::OutcomeMessage(outcome, picture, png).c_str(), stderr);
  return 1;
}

// pxrender's timelapse of a picture with its default options, for the page's
// "GIF timelapse" button: the page has one thread, so the frames are coded one
// after the other, which gives the same bytes.
extern "C" EMSCRIPTEN_KEEPALIVE int PixmoraExportTimelapse(const char* picture, const char* gif) {
  const pxm::ExportOutcome outcome = pxm::ExportTimelapse(picture, gif, pxm::TimelapseOptions{});
  if (outcome.result == pxm::ExportResult::kWritten) return 0;
  std::fputs(pxm::OutcomeMessage(outcome, picture, gif).c_str(), stderr);
  return 1;
}

// "pxnew", "pxedit", or "pxedit PICTURE", which opens the picture by its own
// name as the native editor does.
int main(int argc, char** argv) {
  const std::string_view program = argc > 1 ? argv[1] : "pxedit";
  if (program == "pxnew") {
    pxm::StartDisplay("pxnew");
    pxm::RunCreator();
  }
  // The display first: a refused name ends the program through it, so the page
  // hears of the end.
  pxm::StartDisplay("pxedit");
  std::optional<std::string> fileName;
  if (argc > 2) {
    std::string failure;
    fileName = pxm::EnterPictureFolder(argv[2], failure);
    if (!fileName) pxm::EndWithStartFailure(failure, pxm::kUsageStatus);
  }
  pxm::RunEditor(fileName);
}
