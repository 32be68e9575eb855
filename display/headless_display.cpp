#include "display/headless_display.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <iterator>
#include <string>

#include "display/snapshot.h"
#include "services/keyboard.h"

namespace pxm {
namespace {

class HeadlessDisplay : public DisplayBackend {
 public:
  explicit HeadlessDisplay(std::vector<ScriptStep> script) : steps_(script.begin(), script.end()) {}

  // The snapshots standing before the next key of the script are due now: the
  // program has turned to the display for a key or a pause.
  void Present(const Frame& frame) override {
    while (!steps_.empty() && steps_.front().kind == ScriptStep::Kind::Snap) {
      std::string name = std::move(steps_.front().snapName);
      steps_.pop_front();
      if (!WriteSnapshot(name, frame)) {
        std::fprintf(stderr, "Schnappschuss %s konnte nicht geschrieben werden\n", name.c_str());
        ended_ = DisplayEnd::Failed;
        return;
      }
    }
  }

  void FetchKeys(bool /*wait*/) override {
    if (!KeyBufferEmpty()) return;
    // A script used up while the program still asks for keys: the program stops
    // at once, like a power cut, and leaves its files as written so far.
    if (steps_.empty()) {
      ended_ = DisplayEnd::SwitchedOff;
      return;
    }
    const ScriptStep step = steps_.front();
    steps_.pop_front();
    switch (step.kind) {
      case ScriptStep::Kind::Key: PushKey(step.key); break;
      case ScriptStep::Kind::Pointer: PushPointer(step.x, step.y); break;
      // Refused, the close switches the machine off, as the window's does.
      case ScriptStep::Kind::Close:
        if (!PushCloseRequest()) ended_ = DisplayEnd::SwitchedOff;
        break;
      case ScriptStep::Kind::Snap: break;
    }
  }

  void Pause(float /*seconds*/) override {}

  void Beep() override {
    std::fputs("BEEP\n", stderr);
    std::fflush(stderr);
  }

  DisplayEnd Ended() const override { return ended_; }

  // However the program ends, the screen it ends on, when PXM_SNAPSHOT names it.
  void Shutdown() override {
    const char* name = std::getenv("PXM_SNAPSHOT");
    if (name && *name && !WriteSnapshot(name)) {
      std::fprintf(stderr, "Schnappschuss %s konnte nicht geschrieben werden\n", name);
    }
  }

 private:
  std::deque<ScriptStep> steps_;
  DisplayEnd ended_ = DisplayEnd::None;
};

}  // namespace

std::unique_ptr<DisplayBackend> MakeHeadlessDisplay(std::vector<ScriptStep> script) {
  return std::make_unique<HeadlessDisplay>(std::move(script));
}

std::unique_ptr<DisplayBackend> MakeHeadlessDisplayFromStandardInput(std::string_view /*title*/) {
  std::string script(std::istreambuf_iterator<char>(std::cin), {});
  try {
    return MakeHeadlessDisplay(ParseKeyScript(script));
  } catch (const KeyScriptError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return nullptr;
  }
}

}  // namespace pxm
