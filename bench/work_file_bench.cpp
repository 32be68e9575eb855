// What the start of the editor costs for its work file on a picture of 10,000
// records: the copy of the picture as it always was (Unguarded), and the start as
// the editor makes it, with the lock taken and the work file it finds kept as
// NEWLINE.BAK. The copy and its sync vary by more than the lock and the backup
// cost, so these two are also measured alone. The argument is the number of
// records drawn into the old work file since it was made.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_folder.h"
#include "editor/editor_state.h"
#include "editor/work_file.h"
#include "files/file_backup.h"
#include "files/file_lock.h"
#include "picture/channels.h"
#include "picture/record_writer.h"
#include "picture_workloads.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 10000;

// The picture and the editor's state for a start, in a folder of their own.
class StartFolder {
 public:
  StartFolder() {
    pxm::bench::WriteMixed("BILD.PXM", kRecords);
    pxm::editor = pxm::EditorState{};
    pxm::editor.fileName = "BILD.PXM";
    pxm::editor.workFileName = "NEWLINE.DAT";
  }
  ~StartFolder() {
    pxm::AbandonAllChannels();
    pxm::ReleaseWorkFileLock();
  }
  StartFolder(const StartFolder&) = delete;
  StartFolder& operator=(const StartFolder&) = delete;

 private:
  pxm::bench::BenchFolder folder_{"work"};
};

// Records drawn since the work file was made: appended, not yet synced.
void DrawInto(int records) {
  pxm::OpenChannel(1, "NEWLINE.DAT", pxm::ChannelMode::Append, pxm::NameFrom::kProgram);
  for (int i = 0; i < records; ++i) pxm::WriteRecord(1, pxm::PointRecord{static_cast<float>(i % 640), 7, 3});
  pxm::CloseChannel(1);
}

void BM_StartWorkFileUnguarded(benchmark::State& state) {
  StartFolder folder;
  for (auto _ : state) {
    pxm::CopyFileLines({"BILD.PXM", pxm::NameFrom::kUser}, {"NEWLINE.DAT", pxm::NameFrom::kProgram});
    pxm::OpenChannel(1, "NEWLINE.DAT", pxm::ChannelMode::Append, pxm::NameFrom::kProgram);
    state.PauseTiming();
    pxm::CloseChannel(1);
    DrawInto(static_cast<int>(state.range(0)));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartWorkFileUnguarded)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_StartWorkFileLockedWithBackup(benchmark::State& state) {
  StartFolder folder;
  for (auto _ : state) {
    pxm::CopyOverWorkFile({"BILD.PXM", pxm::NameFrom::kUser}, pxm::OldWorkFile::kKeep);
    pxm::OpenChannel(1, "NEWLINE.DAT", pxm::ChannelMode::Append, pxm::NameFrom::kProgram);
    state.PauseTiming();
    pxm::CloseChannel(1);
    DrawInto(static_cast<int>(state.range(0)));
    // Every start is a new process that takes the lock anew.
    pxm::ReleaseWorkFileLock();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartWorkFileLockedWithBackup)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

// What the start adds: the lock taken on the work file it finds, the work file
// synced and linked as NEWLINE.BAK.
void BM_WorkFileLockAndBackup(benchmark::State& state) {
  StartFolder folder;
  pxm::CopyFileLines({"BILD.PXM", pxm::NameFrom::kUser}, {"NEWLINE.DAT", pxm::NameFrom::kProgram});
  for (auto _ : state) {
    state.PauseTiming();
    // The last turn's backup is a second name of the work file, which is never
    // written through; a real start has put a new work file in its place.
    fs::remove("NEWLINE.BAK");
    DrawInto(static_cast<int>(state.range(0)));
    state.ResumeTiming();
    pxm::FileLock lock;
    if (lock.Take("NEWLINE.DAT") != 0 || pxm::KeepAsBackup("NEWLINE.DAT", "NEWLINE.BAK") != 0) {
      state.SkipWithError("lock or backup failed");
      break;
    }
  }
}
BENCHMARK(BM_WorkFileLockAndBackup)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
