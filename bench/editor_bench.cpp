// The editor's slowest key: a flood fill ("p") redraws the whole picture from the
// work file before it fills. Measured from the key to the frame the display is
// handed, on a picture whose work file holds 10,000 records of the editor's mix
// (points, lines, boxes, circles, texts, fills), in process on the headless
// display. Each iteration puts the work file back to its 10,000 records.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/editor_state.h"
#include "editor/key_loop.h"
#include "editor/status_line.h"
#include "editor/work_file.h"
#include "picture/channels.h"
#include "picture/renderer.h"
#include "picture_workloads.h"
#include "services/display_backend.h"
#include "display/headless_display.h"
#include "services/rounding.h"
#include "services/screen.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 10000;

void BM_FillKeyToFrame(benchmark::State& state) {
  const fs::path previous = fs::current_path();
  std::string pattern = (fs::temp_directory_path() / "pxm-bench-editor-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  fs::current_path(pattern);
  pxm::bench::WriteMixed("BILD.PXM", kRecords);

  pxm::UseDisplay(pxm::MakeHeadlessDisplay({}));
  pxm::editor = pxm::EditorState{};
  pxm::editor.fileName = "BILD.PXM";
  pxm::OpenChannel(1, pxm::editor.fileName, pxm::ChannelMode::Input);
  pxm::ReadHeaderIntoState(1);
  pxm::SetScreenMode(pxm::RoundToInteger(pxm::editor.screenMode));
  pxm::RenderRecords(1, pxm::editor.record);
  pxm::PrepareEditing();
  pxm::editor.cursorX = 320;
  pxm::editor.cursorY = 240;
  pxm::editor.colour = 5;
  const auto workFileSize = fs::file_size("NEWLINE.DAT");

  for (auto _ : state) {
    pxm::editor.key = "p";
    pxm::DispatchKey();
    pxm::RefreshStatus();
    pxm::Display().Present(pxm::CurrentFrame());
    state.PauseTiming();
    fs::resize_file("NEWLINE.DAT", workFileSize);
    state.ResumeTiming();
  }

  pxm::AbandonAllChannels();
  pxm::UseDisplay(nullptr);
  fs::current_path(previous);
  fs::remove_all(pattern);
}
BENCHMARK(BM_FillKeyToFrame)->Unit(benchmark::kMillisecond);

}  // namespace
