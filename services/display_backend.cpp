// The display in use, set once at start by the program's display choice.
#include "services/display_backend.h"

#include <stdexcept>
#include <string>

#include "services/program_end.h"

namespace pxm {
namespace {

std::unique_ptr<DisplayBackend>& Backend() {
  static std::unique_ptr<DisplayBackend> backend;
  return backend;
}

// The title the display in use was last given.
std::string& ShownTitle() {
  static std::string title;
  return title;
}

}  // namespace

void UseDisplay(std::unique_ptr<DisplayBackend> backend) {
  Backend() = std::move(backend);
  ShownTitle().clear();
}

DisplayBackend& Display() {
  if (!Backend()) throw std::logic_error("no display started");
  return *Backend();
}

bool HasDisplay() { return Backend() != nullptr; }

void SetDisplayTitle(std::string_view utf8Title) {
  if (!HasDisplay() || ShownTitle() == utf8Title) return;
  ShownTitle() = utf8Title;
  Display().SetTitle(utf8Title);
}

void EndIfDisplayEnded() {
  switch (Display().Ended()) {
    case DisplayEnd::None: return;
    case DisplayEnd::SwitchedOff: EndProgram(kSwitchedOffStatus);
    case DisplayEnd::Failed: EndProgram(2);
  }
}

}  // namespace pxm
