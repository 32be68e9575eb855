// The table of displays. A new backend is one file with its factory and one line
// here; the first line is the default.
#include "display/display.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#ifdef __EMSCRIPTEN__
#include "display/web/web_display.h"
#else
#include "display/headless_display.h"
#include "display/window_module.h"
#endif
#include "program/program_end.h"
#include "services/display_backend.h"

namespace pxm {
namespace {

struct BackendEntry {
  std::string_view name;
  // Null, with the reason on standard error, when the backend cannot start.
  std::unique_ptr<DisplayBackend> (*make)(std::string_view title);
};

constexpr BackendEntry kBackends[] = {
#ifdef __EMSCRIPTEN__
    // The page has no standard input for key scripts: its own display alone.
    {"web", MakeWebDisplay},
#else
    {"window", OpenWindow},
    {"headless", MakeHeadlessDisplayFromStandardInput},
#endif
};

}  // namespace

void StartDisplay(std::string_view programName) {
  const char* choice = std::getenv("PXM_DISPLAY");
  const std::string_view name = choice != nullptr && *choice != '\0' ? choice : kBackends[0].name;
  for (const BackendEntry& entry : kBackends) {
    if (entry.name == name) {
      std::unique_ptr<DisplayBackend> backend = entry.make(std::string(programName) + " – Pixmora");
      if (backend == nullptr) EndProgram(2);
      UseDisplay(std::move(backend));
      return;
    }
  }
  std::string known;
  for (const BackendEntry& entry : kBackends) known += (known.empty() ? "" : " oder ") + std::string(entry.name);
  std::fprintf(stderr, "PXM_DISPLAY=%s: unbekannte Anzeige (%s)\n", std::string(name).c_str(), known.c_str());
  EndProgram(2);
}

}  // namespace pxm
