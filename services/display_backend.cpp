// The display in use, set once at start by the program's display choice.
#include "services/display_backend.h"

#include <stdexcept>

#include "services/program_end.h"

namespace pxm {
namespace {

std::unique_ptr<DisplayBackend>& Backend() {
  static std::unique_ptr<DisplayBackend> backend;
  return backend;
}

}  // namespace

void UseDisplay(std::unique_ptr<DisplayBackend> backend) { Backend() = std::move(backend); }

DisplayBackend& Display() {
  if (!Backend()) throw std::logic_error("no display started");
  return *Backend();
}

bool HasDisplay() { return Backend() != nullptr; }

void EndIfDisplayEnded() {
  switch (Display().Ended()) {
    case DisplayEnd::None: return;
    case DisplayEnd::SwitchedOff: EndProgram(kSwitchedOffStatus);
    case DisplayEnd::Failed: EndProgram(2);
  }
}

}  // namespace pxm
