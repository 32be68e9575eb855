// The folder a fuzz target keeps its files in. It goes where PXM_FUZZ_TMP says
// (the fuzz script's work folder, removed after the run even when a crash skips
// the exit handlers), else into memory where there is one: the targets rewrite
// their files for every input, and on a disk every close or sync of a truncated
// file would cost milliseconds.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace pxm::fuzz {

inline std::string& FuzzFolderPath() {
  static std::string path;
  return path;
}

// Made once, on the first call; removed with what is in it when the target ends.
inline const std::string& FuzzFolder(const char* prefix) {
  std::string& path = FuzzFolderPath();
  if (!path.empty()) return path;
  struct stat shm {};
  const char* base = std::getenv("PXM_FUZZ_TMP");
  if (base == nullptr || *base == '\0') {
    base = stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) ? "/dev/shm" : "/tmp";
  }
  std::string pattern = std::string(base) + "/" + prefix + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror(prefix);
    std::abort();
  }
  path = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(FuzzFolderPath(), ignored);
  });
  return path;
}

}  // namespace pxm::fuzz
