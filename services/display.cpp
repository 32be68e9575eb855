// The display in use, chosen once at start from PXM_DISPLAY.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "services/display_backend.h"
#include "services/headless_display.h"
#include "services/program_end.h"
#include "services/window_factory.h"

namespace pxm {
namespace {

std::unique_ptr<DisplayBackend>& Backend() {
  static std::unique_ptr<DisplayBackend> backend;
  return backend;
}

}  // namespace

void StartDisplay(std::string_view programName) {
  const char* choice = std::getenv("PXM_DISPLAY");
  std::string name = choice ? choice : "";
  if (name == "headless") {
    // The whole key script is read at once, so that a fault in it ends the
    // program before it has done anything.
    std::string script(std::istreambuf_iterator<char>(std::cin), {});
    try {
      UseDisplay(MakeHeadlessDisplay(ParseKeyScript(script)));
    } catch (const KeyScriptError& error) {
      std::fprintf(stderr, "%s\n", error.what());
      EndProgram(2);
    }
  } else if (name.empty() || name == "window") {
    UseDisplay(MakeSdlWindow(std::string(programName) + " – Pixmora"));
  } else {
    std::fprintf(stderr, "PXM_DISPLAY=%s: unbekannte Anzeige (headless oder window)\n", name.c_str());
    EndProgram(2);
  }
}

void UseDisplay(std::unique_ptr<DisplayBackend> backend) { Backend() = std::move(backend); }

DisplayBackend& Display() {
  if (!Backend()) throw std::logic_error("no display started");
  return *Backend();
}

bool HasDisplay() { return Backend() != nullptr; }

}  // namespace pxm
