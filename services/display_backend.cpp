// The display in use, set once at start by the program's display choice.
#include "services/display_backend.h"

#include <stdexcept>
#include <string>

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

DisplayEndedHandler displayEnded = nullptr;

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

void OnDisplayEnded(DisplayEndedHandler handler) { displayEnded = handler; }

void EndIfDisplayEnded() {
  const DisplayEnd end = Display().Ended();
  if (end == DisplayEnd::None) return;
  if (displayEnded != nullptr) displayEnded(end);
  // Only a program without the runtime gets here, and a key read must not go on
  // on a display that has ended.
  throw std::logic_error("the display ended with no program runtime to end the program");
}

}  // namespace pxm
