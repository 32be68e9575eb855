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

// The largest values pxrender takes for --scale, --frames and --seconds.
constexpr int kMaxScale = 8;
constexpr int kMaxFrames = 100000;
constexpr double kMaxSeconds = 3600;

// pxrender's PNG of a picture, at the mode's own size (scale 0) or at 4:3 with
// each pixel scale wide, for the page's "PNG" button: 0 when written, else 1
// with pxrender's message on standard error.
extern "C" EMSCRIPTEN_KEEPALIVE int PixmoraExportPng(const char* picture, const char* png, int scale) {
  if (scale < 0 || scale > kMaxScale) {
    std::fputs("Der Maßstab muss zwischen 1 und 8 liegen.\n", stderr);
    return 1;
  }
  const pxm::ExportOutcome outcome = pxm::ExportPicturePng(picture, png, scale);
  if (outcome.result == pxm::ExportResult::kWritten) return 0;
  std::fputs(pxm::OutcomeMessage(outcome, picture, png).c_str(), stderr);
  return 1;
}

// pxrender's timelapse of a picture with the given frames, seconds and scale,
// for the page's "GIF timelapse" button: the page codes the frames one after the
// other, which gives the same bytes.
extern "C" EMSCRIPTEN_KEEPALIVE int PixmoraExportTimelapse(const char* picture, const char* gif, int frames,
                                                           double seconds, int scale) {
  if (frames < 1 || frames > kMaxFrames || !(seconds > 0 && seconds <= kMaxSeconds) || scale < 0 || scale > kMaxScale) {
    std::fputs("Bilder: 1 bis 100000, Sekunden: mehr als 0 bis 3600, Maßstab: 1 bis 8.\n", stderr);
    return 1;
  }
  pxm::TimelapseOptions options;
  options.frames = frames;
  options.seconds = seconds;
  options.scale = scale;
  const pxm::ExportOutcome outcome = pxm::ExportTimelapse(picture, gif, options);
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
