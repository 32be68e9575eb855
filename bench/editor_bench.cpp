// A flood fill ("p") redraws the picture from the work file before it fills.
// Measured from the key to the frame the display is handed, on a picture whose
// work file holds 10,000 records of the editor's mix (points, lines, boxes,
// circles, texts, fills), in process on the headless display. Each iteration
// cuts the work file back to its 10,000 records from outside, so the redraw
// cannot trust the screen it kept and replays the whole file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/headless_display.h"
#include "display/key_script.h"
#include "editor/editor_state.h"
#include "editor/kept_screen.h"
#include "editor/key_loop.h"
#include "editor/status_line.h"
#include "editor/work_file.h"
#include "picture/channels.h"
#include "picture_workloads.h"
#include "services/display_backend.h"
#include "services/keyboard.h"
#include "services/keys.h"
#include "services/rounding.h"
#include "services/screen.h"
#include "services/traps.h"
#include "services/traps_testing.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 10000;

// A new folder as the current one with BILD.PXM of the editor's mix in it,
// loaded as the start-up loads it, the work file made; the cursor in the middle
// and colour 5. Returns the folder.
fs::path LoadMixedPicture(int records) {
  std::string pattern = (fs::temp_directory_path() / "pxm-bench-editor-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  fs::current_path(pattern);
  pxm::bench::WriteMixed("BILD.PXM", records);
  pxm::editor = pxm::EditorState{};
  pxm::editor.fileName = "BILD.PXM";
  // The load replays before the soft-key line is first shown.
  pxm::ShowSoftKeys(false);
  pxm::OpenChannel(1, pxm::editor.fileName, pxm::ChannelMode::Input);
  pxm::TakeHeader(pxm::ReadPictureHeader(1));
  pxm::SetScreenMode(pxm::RoundToInteger(pxm::editor.screenMode));
  pxm::ReplayFromKeptScreen();
  pxm::PrepareEditing();
  pxm::editor.cursorX = 320;
  pxm::editor.cursorY = 240;
  pxm::editor.colour = 5;
  return pattern;
}

void EndSession(const fs::path& previous, const fs::path& folder) {
  pxm::AbandonAllChannels();
  pxm::UseDisplay(nullptr);
  pxm::ResetTraps();
  pxm::ClearKeyBuffer();
  fs::current_path(previous);
  fs::remove_all(folder);
}

void ShowFrame() {
  pxm::RefreshStatus();
  pxm::Display().Present(pxm::CurrentFrame());
}

void BM_FillKeyToFrame(benchmark::State& state) {
  const fs::path previous = fs::current_path();
  const fs::path folder = LoadMixedPicture(kRecords);
  pxm::UseDisplay(pxm::MakeHeadlessDisplay({}));
  const auto workFileSize = fs::file_size("NEWLINE.DAT");

  for (auto _ : state) {
    pxm::editor.key = "p";
    pxm::DispatchKey();
    ShowFrame();
    state.PauseTiming();
    fs::resize_file("NEWLINE.DAT", workFileSize);
    state.ResumeTiming();
  }
  EndSession(previous, folder);
}
BENCHMARK(BM_FillKeyToFrame)->Unit(benchmark::kMillisecond);

}  // namespace

// The redraws at two sizes of work file, each from the key to the frame handed
// to the display: F2; "p", which redraws and then fills; the return from the
// help (F1 and a key); leaving the menu without a change (F3 and Esc); F2 with
// the kept screens forgotten first, so that it replays the whole file as every
// redraw did before they were kept; and a title change (F3, item 1, a title,
// Esc), which rewrites the header. The work file holds 1,000 or 1,000,000
// records of the editor's mix. One session stays loaded for all the figures of
// a size; before the first, one F2 has replayed the whole file, as the first F2
// of a session does (the first F1 starts from the screen the load replayed).
// Ctrl+Z takes the last record back and redraws: the first of the session
// (which reads where the records begin, after the title change has made the
// work file anew), then one after another with the record brought back by an
// untimed Ctrl+Y each time; and Ctrl+Y the same way round.
namespace {

// Keys are handed to the keyboard before each command; the display only
// receives the frames.
class FrameSink : public pxm::DisplayBackend {
 public:
  void FetchKeys(bool) override {}
  void Pause(float) override {}
  void Beep() override {}
};

void Press(std::string_view script) {
  for (const pxm::ScriptStep& step : pxm::ParseKeyScript(script)) pxm::PushKey(step.key);
}

class RedrawSession {
 public:
  static RedrawSession& For(int records) {
    if (session_ == nullptr || session_->records_ != records) {
      delete session_;
      session_ = new RedrawSession(records);
      // Ended before the channels and the screen it uses, which came to be
      // while the first session was loaded.
      static const bool ended = std::atexit([] { delete session_; }) == 0;
      (void)ended;
    }
    return *session_;
  }

  explicit RedrawSession(int records)
      : records_(records), previous_(fs::current_path()), folder_(LoadMixedPicture(records)) {
    pxm::UseDisplay(std::make_unique<FrameSink>());
    Press("{F2}");
    pxm::CheckPoint();
  }
  ~RedrawSession() { EndSession(previous_, folder_); }
  RedrawSession(const RedrawSession&) = delete;
  RedrawSession& operator=(const RedrawSession&) = delete;

 private:
  static inline RedrawSession* session_ = nullptr;
  int records_;
  fs::path previous_;
  fs::path folder_;
};

enum class Redraw { F2, Fill, HelpReturn, MenuEsc, F2Whole, TitleChange, TakeBack, BringBack };

void DispatchTyped(std::string_view key) {
  pxm::editor.key = key;
  pxm::DispatchKey();
}

void BM_RedrawKeyToFrame(benchmark::State& state, Redraw redraw, int records) {
  RedrawSession::For(records);
  for (auto _ : state) {
    switch (redraw) {
      case Redraw::F2: Press("{F2}"); break;
      case Redraw::Fill: break;
      case Redraw::HelpReturn: Press("{F1}x"); break;
      case Redraw::MenuEsc: Press("{F3}{Esc}"); break;
      case Redraw::F2Whole:
        pxm::ForgetKeptScreens();
        Press("{F2}");
        break;
      case Redraw::TitleChange: Press("{F3}1Neu{Enter}{Esc}"); break;
      case Redraw::TakeBack: DispatchTyped(pxm::key::kCtrlZ); break;
      case Redraw::BringBack:
        state.PauseTiming();
        DispatchTyped(pxm::key::kCtrlZ);
        state.ResumeTiming();
        DispatchTyped(pxm::key::kCtrlY);
        break;
    }
    if (redraw == Redraw::Fill) {
      DispatchTyped("p");
    } else {
      pxm::CheckPoint();
    }
    ShowFrame();
    if (redraw == Redraw::TakeBack) {
      state.PauseTiming();
      DispatchTyped(pxm::key::kCtrlY);
      state.ResumeTiming();
    }
  }
}

// Registered size by size, so that each session is loaded once.
const bool kRedrawBenchmarks = [] {
  // "p" comes last: each fill adds a record, so the work file grows with its
  // iterations.
  const std::pair<const char*, Redraw> kinds[] = {{"F2Whole", Redraw::F2Whole},
                                                  {"F2", Redraw::F2},
                                                  {"F1Return", Redraw::HelpReturn},
                                                  {"F3Esc", Redraw::MenuEsc},
                                                  {"TitleChange", Redraw::TitleChange},
                                                  {"CtrlZFirst", Redraw::TakeBack},
                                                  {"CtrlZ", Redraw::TakeBack},
                                                  {"CtrlY", Redraw::BringBack},
                                                  {"p", Redraw::Fill}};
  for (int records : {1000, 1000000}) {
    for (const auto& [name, redraw] : kinds) {
      auto* benchmark = benchmark::RegisterBenchmark(
                            ("BM_RedrawKeyToFrame/" + std::string(name) + "/" + std::to_string(records)).c_str(),
                            BM_RedrawKeyToFrame, redraw, records)
                            ->Unit(benchmark::kMillisecond);
      if (std::string_view(name) == "CtrlZFirst") benchmark->Iterations(1);
    }
  }
  return true;
}();

}  // namespace

// The first key of a session: a new session is loaded (untimed) before each
// figure, so the redraw finds only what the load and the work file's copy
// kept. Ctrl+Z first takes back the last record; deep take-backs follow.
namespace {

enum class FirstKey { F2, Fill, HelpReturn, MenuEsc, TakeBack };

void RunFirstKey(FirstKey first) {
  switch (first) {
    case FirstKey::F2: Press("{F2}"); break;
    case FirstKey::HelpReturn: Press("{F1}x"); break;
    case FirstKey::MenuEsc: Press("{F3}{Esc}"); break;
    case FirstKey::Fill: DispatchTyped("p"); break;
    case FirstKey::TakeBack: DispatchTyped(pxm::key::kCtrlZ); break;
  }
  pxm::CheckPoint();
  ShowFrame();
}

void BM_FirstKeyOfSession(benchmark::State& state, FirstKey first, int records) {
  const fs::path previous = fs::current_path();
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path folder = LoadMixedPicture(records);
    pxm::UseDisplay(std::make_unique<FrameSink>());
    state.ResumeTiming();
    RunFirstKey(first);
    state.PauseTiming();
    EndSession(previous, folder);
    state.ResumeTiming();
  }
}

const bool kFirstKeyBenchmarks = [] {
  const std::pair<const char*, FirstKey> kinds[] = {{"F2", FirstKey::F2},
                                                    {"p", FirstKey::Fill},
                                                    {"F1Return", FirstKey::HelpReturn},
                                                    {"F3Esc", FirstKey::MenuEsc},
                                                    {"CtrlZ", FirstKey::TakeBack}};
  for (int records : {1000, 1000000}) {
    for (const auto& [name, first] : kinds) {
      benchmark::RegisterBenchmark(
          ("BM_FirstKeyOfSession/" + std::string(name) + "/" + std::to_string(records)).c_str(), BM_FirstKeyOfSession,
          first, records)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(records > 1000 ? 1 : 20)
          ->Repetitions(5)
          ->ReportAggregatesOnly(true);
    }
  }
  return true;
}();

}  // namespace

// Take-backs in a row, from the end of a new session's work file: the time of
// the take-backs around each depth given (the median of nine, from the key to
// the frame), the slowest of them all, the packed and whole kept screens'
// bytes, and the peak memory of the process after the last take-back.
namespace {

double MedianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void BM_TakeBacksInARow(benchmark::State& state, int records, std::vector<int> depths) {
  const fs::path previous = fs::current_path();
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path folder = LoadMixedPicture(records);
    pxm::UseDisplay(std::make_unique<FrameSink>());
    const int last = depths.back();
    std::vector<std::vector<double>> around(depths.size());
    double slowest = 0;
    for (int depth = 1; depth <= last; ++depth) {
      const auto start = std::chrono::steady_clock::now();
      DispatchTyped(pxm::key::kCtrlZ);
      ShowFrame();
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      slowest = std::max(slowest, ms);
      for (std::size_t i = 0; i < depths.size(); ++i) {
        if (std::abs(depth - depths[i]) <= 4) around[i].push_back(ms);
      }
    }
    state.counters["slowest_ms"] = slowest;
    for (std::size_t i = 0; i < depths.size(); ++i) {
      state.counters["ms_at_" + std::to_string(depths[i])] = MedianOf(around[i]);
    }
    state.counters["kept_MiB"] = static_cast<double>(pxm::KeptScreenBytes()) / (1 << 20);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_RSS_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
    EndSession(previous, folder);
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_TakeBacksInARow, 1000, 1000, std::vector<int>{5, 500, 995})->Iterations(1);
BENCHMARK_CAPTURE(BM_TakeBacksInARow, 1000000, 1000000, std::vector<int>{5, 1601, 16961, 20000})->Iterations(1);

}  // namespace
