// The saves against the disk: F5 copies the work file over the picture, a new
// title rewrites the work file through TEST.DAT. Beside them, in the same run and
// on the same disk, a plain copy of the same file (read, write, fsync, rename:
// what `cp` and a sync of the copy cost), the floor any safe save stands on.
// Work files of 1,000 and 1,000,000 records of the editor's mix.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_folder.h"
#include "display/headless_display.h"
#include "editor/editor_state.h"
#include "editor/function_keys.h"
#include "editor/rewrite_header.h"
#include "editor/work_file.h"
#include "picture/channels.h"
#include "picture_workloads.h"
#include "services/display_backend.h"

namespace {

namespace fs = std::filesystem;

// A folder with BILD.PXM of the given records and the editor ready on it, left
// with its work file open for appending.
class EditorOnPicture {
 public:
  explicit EditorOnPicture(int records) {
    pxm::bench::WriteMixed("BILD.PXM", records);
    pxm::UseDisplay(pxm::MakeHeadlessDisplay({}));
    pxm::editor = pxm::EditorState{};
    pxm::editor.fileName = "BILD.PXM";
    pxm::PrepareEditing();
  }
  ~EditorOnPicture() {
    pxm::AbandonAllChannels();
    pxm::ReleaseWorkFileLock();
    pxm::UseDisplay(nullptr);
  }
  EditorOnPicture(const EditorOnPicture&) = delete;
  EditorOnPicture& operator=(const EditorOnPicture&) = delete;

 private:
  // Made first, gone last: the editor's files live in it.
  pxm::bench::BenchFolder folder_{"save"};
};

void BM_QuickSave(benchmark::State& state) {
  EditorOnPicture session(static_cast<int>(state.range(0)));
  for (auto _ : state) pxm::QuickSave();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size("NEWLINE.DAT")));
}
BENCHMARK(BM_QuickSave)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The rewrite alone: TEST.DAT written with the new header, then copied back over
// the work file.
void BM_RewriteHeader(benchmark::State& state) {
  EditorOnPicture session(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    pxm::editor.title = "Neuer Titel";
    pxm::RewriteHeader();
  }
}
BENCHMARK(BM_RewriteHeader)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// What `cp NEWLINE.DAT BILD.PXM` and a sync of the copy cost, done as safely as a
// save: into a new file that takes the name once it is on the disk.
void BM_CopyAndSync(benchmark::State& state) {
  EditorOnPicture session(static_cast<int>(state.range(0)));
  auto buffer = std::make_unique<char[]>(128 * 1024);
  for (auto _ : state) {
    int from = ::open("NEWLINE.DAT", O_RDONLY | O_CLOEXEC);
    int to = ::open("BILD.tmp", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (from < 0 || to < 0) std::abort();
    for (ssize_t got; (got = ::read(from, buffer.get(), 128 * 1024)) > 0;) {
      if (::write(to, buffer.get(), static_cast<std::size_t>(got)) != got) std::abort();
    }
    if (::fsync(to) != 0 || ::close(to) != 0 || ::close(from) != 0) std::abort();
    if (std::rename("BILD.tmp", "BILD.PXM") != 0) std::abort();
  }
}
BENCHMARK(BM_CopyAndSync)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
