#include "services/headless_display.h"

#include <cstdio>
#include <deque>

#include "services/keyboard.h"
#include "services/program_end.h"
#include "services/snapshot.h"

namespace pxm {
namespace {

constexpr int kSnapshotFailed = 2;

class HeadlessDisplay : public DisplayBackend {
 public:
  explicit HeadlessDisplay(std::vector<ScriptStep> script) : steps_(script.begin(), script.end()) {}

  void FetchKeys(bool /*wait*/) override {
    WriteDueSnapshots();
    if (!KeyBufferEmpty()) return;
    // A script used up while the program still asks for keys: the program stops
    // at once, like a power cut, and leaves its files as written so far.
    if (steps_.empty()) EndProgram(kSwitchedOffStatus);
    KeyPress key = steps_.front().key;
    steps_.pop_front();
    PushKey(key);
  }

  void Pause(float /*seconds*/) override { WriteDueSnapshots(); }

  void Beep() override {
    std::fputs("BEEP\n", stderr);
    std::fflush(stderr);
  }

 private:
  // The snapshots standing before the next key of the script are due now.
  void WriteDueSnapshots() {
    while (!steps_.empty() && steps_.front().kind == ScriptStep::Kind::Snap) {
      std::string name = std::move(steps_.front().snapName);
      steps_.pop_front();
      if (!WriteSnapshot(name)) {
        std::fprintf(stderr, "Schnappschuss %s konnte nicht geschrieben werden\n", name.c_str());
        EndProgram(kSnapshotFailed);
      }
    }
  }

  std::deque<ScriptStep> steps_;
};

}  // namespace

std::unique_ptr<DisplayBackend> MakeHeadlessDisplay(std::vector<ScriptStep> script) {
  return std::make_unique<HeadlessDisplay>(std::move(script));
}

}  // namespace pxm
