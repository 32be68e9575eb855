// The module is looked for beside the program, where both the installed
// programs (PREFIX/bin and PREFIX/lib/.../pixmora) and the built ones (the
// build folder's program folders and its lib/.../pixmora) have it, and then
// where the install put it. It is loaded once and never unloaded: the window it
// makes lives until the program ends.
#include "display/window_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <type_traits>

#include "display/window/sdl_window.h"

namespace pxm {
namespace {

namespace fs = std::filesystem;

using OpenFunction = std::add_pointer_t<decltype(PixmoraOpenWindow)>;

std::string ModuleBesideProgram() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return "";
  return (program.parent_path().parent_path() / PIXMORA_WINDOW_MODULE).string();
}

OpenFunction LoadOpen() {
  std::string tried;
  for (const std::string& path : {ModuleBesideProgram(), std::string(PIXMORA_WINDOW_MODULE_INSTALLED)}) {
    if (path.empty() || ::access(path.c_str(), R_OK) != 0) continue;
    if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      if (void* open = ::dlsym(module, "PixmoraOpenWindow")) return reinterpret_cast<OpenFunction>(open);
    }
    tried = ::dlerror();
    break;
  }
  if (tried.empty()) tried = std::string(PIXMORA_WINDOW_MODULE_INSTALLED) + " fehlt";
  std::fprintf(stderr, "Das Fenster lässt sich nicht laden (%s). Ohne Fenster: PXM_DISPLAY=headless\n", tried.c_str());
  return nullptr;
}

}  // namespace

std::unique_ptr<DisplayBackend> OpenWindow(std::string_view title) {
  OpenFunction open = LoadOpen();
  if (open == nullptr) return nullptr;
  return std::unique_ptr<DisplayBackend>(open(std::string(title).c_str()));
}

}  // namespace pxm
